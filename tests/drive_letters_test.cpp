/*
 * Runs the drive-letter helpers against drive queries that the tests supply. The fixture's mask
 * and types describe the machine, and its query records each root it is asked about, so a test can
 * check the questions as well as the letters. The queries read the fixture's members at the time
 * of the call, so a test sets these first and then calls the helpers. A parameterised suite on the
 * same fixture checks the mask alone.
 */
#include "platform/drives.h"
#include "syshelpers/drive_letters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::DriveQueries;

// Bit 0 stands for A, so Bit('C') is 1 << 2 = 4. The letter must be upper case.
constexpr std::uint32_t Bit(char letter) { return std::uint32_t{1} << (letter - 'A'); }

// Answers the drive queries as a machine with the given drives would, and records the roots the
// helpers ask about.
struct Machine : testing::Test {
    std::uint32_t mask = 0;
    std::map<std::u16string, std::uint32_t> types; // roots not listed: kDriveUnknown
    std::vector<std::u16string> asked;
    DriveQueries previous;

    void SetUp() override {
        // The queries capture `this`, so TearDown has to put the previous ones back before the
        // fixture is destroyed.
        previous = platform::SetDriveQueriesForTests(
            {[this] { return mask; },
             [this](const std::u16string& root) {
                 asked.push_back(root);
                 // A lookup with find leaves the map as the test filled it; indexing would add an
                 // entry of type 0 for an unlisted root.
                 auto it = types.find(root);
                 return it == types.end() ? platform::kDriveUnknown : it->second;
             }});
    }
    void TearDown() override { platform::SetDriveQueriesForTests(std::move(previous)); }
};

TEST_F(Machine, FloppyFixedCdFixedAndNetworkDrives) {
    mask = Bit('A') | Bit('C') | Bit('D') | Bit('E') | Bit('Z');
    types = {{u"A:\\", platform::kDriveRemovable},
             {u"C:\\", platform::kDriveFixed},
             {u"D:\\", platform::kDriveCdrom},
             {u"E:\\", platform::kDriveFixed},
             {u"Z:\\", platform::kDriveRemote}};
    EXPECT_EQ(GetLogicalDriveLetters(), u"ACDEZ");
    // Starts the record afresh, so that the roots compared below are those of the fixed-drive call
    // alone.
    asked.clear();
    EXPECT_EQ(GetFixedDriveLetters(), u"CE");
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"A:\\", u"C:\\", u"D:\\", u"E:\\", u"Z:\\"}));
}

TEST_F(Machine, NoDrivesOrAFailedQueryGiveNoLettersAndAskNoTypes) {
    mask = 0;
    EXPECT_EQ(GetLogicalDriveLetters(), u"");
    EXPECT_EQ(GetFixedDriveLetters(), u"");
    EXPECT_TRUE(asked.empty());
}

// Every type but a fixed disk is left out, including values no system returns today.
TEST_F(Machine, OnlyFixedDisksAreFixed) {
    const std::uint32_t typeOf[] = {platform::kDriveUnknown, platform::kDriveNoRootDir,
                                    platform::kDriveRemovable, platform::kDriveFixed,
                                    platform::kDriveRemote, platform::kDriveCdrom,
                                    platform::kDriveRamdisk, 7, 0xFFFF'FFFF};
    std::u16string expected;
    for (std::size_t i = 0; i < std::size(typeOf); ++i) {
        // The types get the letters J to R in turn, nine in all.
        const char16_t letter = char16_t(u'J' + i);
        mask |= Bit(char(letter));
        types[std::u16string{letter, u':', u'\\'}] = typeOf[i];
        if (typeOf[i] == platform::kDriveFixed) expected += letter;
    }
    EXPECT_EQ(GetFixedDriveLetters(), expected);
    // Guards the loop itself: kDriveFixed is at index 3, and J + 3 is M, so the comparison above
    // cannot pass on two empty texts.
    EXPECT_EQ(expected, u"M");
    EXPECT_EQ(asked.size(), std::size(typeOf));
}

struct MaskCase {
    const char* name;
    std::uint32_t mask;
    const char16_t* letters;
};

// Machine already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DriveMask : public Machine, public testing::WithParamInterface<MaskCase> {};

TEST_P(DriveMask, GivesTheLettersOfBitsZeroToTwentyFive) {
    mask = GetParam().mask;
    EXPECT_EQ(GetLogicalDriveLetters(), GetParam().letters);
}

// 0x0200'001C has bits 2, 3, 4 and 25 set, hence "CDEZ"; 0x0155'5555 has every even bit from 0 to
// 24, hence every second letter from A to Y.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriveMask,
    testing::Values(MaskCase{"Empty", 0, u""}, MaskCase{"OnlyA", 0x1, u"A"},
                    MaskCase{"OnlyZ", 1u << 25, u"Z"},
                    MaskCase{"OnlyBitsAboveZ", 0xFC00'0000, u""},
                    MaskCase{"ZAndEveryBitAboveIt", 0xFE00'0000, u"Z"},
                    MaskCase{"CAndBit31", (1u << 2) | (1u << 31), u"C"},
                    MaskCase{"AllTwentySix", 0x03FF'FFFF, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                    MaskCase{"AllThirtyTwo", 0xFFFF'FFFF, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                    MaskCase{"Alternate", 0x0155'5555, u"ACEGIKMOQSUWY"},
                    MaskCase{"CdeAndZ", 0x0200'001C, u"CDEZ"}),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

} // namespace
