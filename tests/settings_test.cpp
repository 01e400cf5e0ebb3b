// The settings logic over the INI layer: natively against the stand-in, under Wine against the
// real private-profile functions. The same expectations hold for both.
#include "mainwindow/settings.h"
#include "platform/ini.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class IniFolder : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qlxq-settings-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "set.ini").u16string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& text) {
        std::ofstream(fs::path(path_), std::ios::binary) << text;
    }
    std::string Read() const {
        std::ifstream in(fs::path(path_), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::u16string Get(const std::u16string& section, const std::u16string& key) const {
        return platform::ReadIniString(path_, section, key, u"<missing>");
    }

    fs::path dir_;
    std::u16string path_;
};

// Blank lines and line ends differ between the two writers; the lines that carry data must not.
std::vector<std::string> DataLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST_F(IniFolder, MissingFileReadsAsTheDefaults) {
    Settings s = LoadSettings(path_);
    EXPECT_EQ(s.drive, u"D:\\");
    EXPECT_TRUE(s.newIndex);
    EXPECT_FALSE(s.doNotSave);
}

TEST_F(IniFolder, MissingSectionOrKeysReadAsTheDefaults) {
    Write("[other]\r\np=E:\\\r\nm=2\r\nn=1\r\n[set]\r\nx=1\r\n");
    Settings s = LoadSettings(path_);
    EXPECT_EQ(s.drive, u"D:\\");
    EXPECT_TRUE(s.newIndex);
    EXPECT_FALSE(s.doNotSave);
}

struct FlagCase {
    const char* value;
    bool one;
};
class FlagValues : public IniFolder, public testing::WithParamInterface<FlagCase> {};

// Only the exact text "1" sets a flag; everything else is the other choice.
TEST_P(FlagValues, OnlyExactlyOneCounts) {
    const FlagCase& c = GetParam();
    Write(std::string("[set]\r\np=C:\\\r\nm=") + c.value + "\r\nn=" + c.value + "\r\n");
    Settings s = LoadSettings(path_);
    EXPECT_EQ(s.newIndex, c.one) << "m=" << c.value;
    EXPECT_EQ(s.doNotSave, c.one) << "n=" << c.value;
    EXPECT_EQ(s.drive, u"C:\\");
}

INSTANTIATE_TEST_SUITE_P(Table, FlagValues,
                         testing::Values(FlagCase{"1", true}, FlagCase{"2", false},
                                         FlagCase{"x", false}, FlagCase{"0", false},
                                         FlagCase{"true", false}, FlagCase{"yes", false},
                                         FlagCase{"", false}, FlagCase{"11", false},
                                         FlagCase{"1.0", false}, FlagCase{"01", false}));

TEST_F(IniFolder, SaveWritesTheThreeKeysIntoSectionSet) {
    SaveSettings(path_, Settings{u"C:\\", true, false});
    EXPECT_EQ(Get(u"set", u"p"), u"C:\\");
    EXPECT_EQ(Get(u"set", u"m"), u"1");
    EXPECT_EQ(Get(u"set", u"n"), u"0");
    EXPECT_EQ(DataLines(Read()), (std::vector<std::string>{"[set]", "p=C:\\", "m=1", "n=0"}));

    SaveSettings(path_, Settings{u"e", false, true});
    EXPECT_EQ(DataLines(Read()), (std::vector<std::string>{"[set]", "p=e", "m=2", "n=1"}));
}

TEST_F(IniFolder, AnEmptyDriveTextIsWrittenAsAnEmptyValue) {
    Write("[set]\r\np=D:\\\r\n");
    SaveSettings(path_, Settings{u"", true, false});
    EXPECT_EQ(Get(u"set", u"p"), u"");
    EXPECT_EQ(DataLines(Read())[1], "p=");
    // An empty value reads back as empty, not as the default.
    EXPECT_EQ(LoadSettings(path_).drive, u"");
}

TEST_F(IniFolder, SaveKeepsOtherKeysAndSections) {
    Write("; written by hand\r\n[first]\r\na=1\r\n\r\n[set]\r\nm=1\r\nkeep=yes\r\np=C:\\\r\n\r\n"
          "[last]\r\nz=9\r\n");
    SaveSettings(path_, Settings{u"E:\\", false, true});
    EXPECT_EQ(Get(u"first", u"a"), u"1");
    EXPECT_EQ(Get(u"set", u"keep"), u"yes");
    EXPECT_EQ(Get(u"last", u"z"), u"9");
    EXPECT_EQ(Get(u"set", u"p"), u"E:\\");
    EXPECT_EQ(Get(u"set", u"m"), u"2");
    EXPECT_EQ(Get(u"set", u"n"), u"1");
    const std::vector<std::string> lines = DataLines(Read());
    // The hand-written lines are still there, in their order, and each key is there once.
    const std::vector<std::string> kept = {"; written by hand", "[first]", "a=1", "[set]",
                                           "keep=yes", "[last]", "z=9"};
    std::size_t at = 0;
    for (const std::string& line : lines)
        if (at < kept.size() && line == kept[at]) ++at;
    EXPECT_EQ(at, kept.size()) << Read();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "p=E:\\"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "m=2"), 1);
    EXPECT_EQ(lines.size(), kept.size() + 3u) << Read();
    // The new key went into section "set", before the next section.
    auto n = std::find(lines.begin(), lines.end(), "n=1");
    auto last = std::find(lines.begin(), lines.end(), "[last]");
    EXPECT_LT(n, last);
}

TEST_F(IniFolder, AFailedWriteRaisesTheWritersErrorWithTheFullPath) {
    const std::u16string missing = (dir_ / "no-such-folder" / "set.ini").u16string();
    try {
        SaveSettings(missing, Settings{u"C:\\", true, false});
        FAIL() << "no error";
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(e.message(), u"Unable to write to " + missing);
    }
    EXPECT_FALSE(fs::exists(fs::path(missing)));
}

struct WriteLog {
    std::vector<std::u16string> keys;
    std::u16string failAt;
};

TEST(SaveSettingsOrder, StopsAtTheFailingKey) {
    for (const std::u16string failAt : {u"p", u"m", u"n", u""}) {
        WriteLog log{{}, failAt};
        platform::IniCalls calls;
        calls.write = [&log](const std::u16string&, const std::u16string&, const std::u16string& key,
                             const std::u16string&) {
            log.keys.push_back(key);
            return key != log.failAt;
        };
        const platform::IniCalls previous = platform::SetIniCallsForTests(std::move(calls));
        bool threw = false;
        try {
            SaveSettings(u"X:\\dir\\set.ini", Settings{u"C:\\", true, false});
        } catch (const SettingsWriteError& e) {
            threw = true;
            EXPECT_EQ(e.message(), u"Unable to write to X:\\dir\\set.ini");
        }
        std::vector<std::u16string> expected = {u"p", u"m", u"n"};
        if (!failAt.empty()) {
            expected.resize(std::find(expected.begin(), expected.end(), failAt) - expected.begin() + 1);
        }
        platform::SetIniCallsForTests(previous);
        EXPECT_EQ(log.keys, expected) << platform::ToUtf8(failAt);
        EXPECT_EQ(threw, !failAt.empty());
    }
}

TEST(SettingsPathTest, IsTheExecutablesFolderAndSetIni) {
    EXPECT_EQ(SettingsPath(u"C:\\Program Files\\qlxq\\"), u"C:\\Program Files\\qlxq\\set.ini");
    EXPECT_EQ(SettingsPath(u"D:"), u"D:set.ini");
}

struct DriveCase {
    const char* name;
    std::u16string letters;
    std::u16string stored;
    std::vector<std::u16string> entries;
    std::u16string text;
};
class DriveBoxCases : public testing::TestWithParam<DriveCase> {};

TEST_P(DriveBoxCases, ListsTheFixedDrivesAndPicksOne) {
    const DriveCase& c = GetParam();
    DriveBox box = FillDriveBox(c.letters, c.stored);
    EXPECT_EQ(box.entries, c.entries);
    EXPECT_EQ(box.text(), c.text);
    if (c.text.empty()) {
        EXPECT_EQ(box.selected, DriveBox::kNone);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriveBoxCases,
    testing::Values(
        DriveCase{"first_start_three_drives", u"CDE", u"D:\\", {u"C:\\", u"D:\\", u"E:\\"}, u"D:\\"},
        DriveCase{"stored_drive_survives", u"CDE", u"E:\\", {u"C:\\", u"D:\\", u"E:\\"}, u"E:\\"},
        DriveCase{"stored_first_drive_survives", u"CDE", u"C:\\", {u"C:\\", u"D:\\", u"E:\\"}, u"C:\\"},
        DriveCase{"typed_text_is_not_restored", u"CDE", u"e", {u"C:\\", u"D:\\", u"E:\\"}, u"D:\\"},
        DriveCase{"empty_stored_text", u"CDE", u"", {u"C:\\", u"D:\\", u"E:\\"}, u"D:\\"},
        DriveCase{"letters_compare_exactly", u"CDE", u"e:\\", {u"C:\\", u"D:\\", u"E:\\"}, u"D:\\"},
        DriveCase{"one_drive_default_setting", u"C", u"D:\\", {u"C:\\"}, u""},
        DriveCase{"one_drive_stored", u"C", u"C:\\", {u"C:\\"}, u"C:\\"},
        DriveCase{"no_fixed_drive", u"", u"C:\\", {}, u""},
        DriveCase{"removed_drive", u"CZ", u"D:\\", {u"C:\\", u"Z:\\"}, u"Z:\\"}),
    [](const testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

} // namespace
