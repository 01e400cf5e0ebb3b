// Inputs the fuzz targets (tests/fuzz) found faults with, replayed as ordinary tests.
#include "platform/ini.h"
#include "platform/sim/sim_volume.h"
#include "scan/uMFTSearchFile.h"
#include "search/search_names.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// enum_walk: an enumeration call that succeeds reporting no bytes at all. The simulated volume
// copied from the empty buffer's null data, which the sanitizers stop at. Such a buffer has no
// header to go on from, so the scan ends there as failed.
TEST(FuzzRegressions, EnumerationBufferOfNoBytes) {
    auto state = std::make_shared<sim::SimVolumeState>();
    state->buffers = {{}};
    sim::SimVolumeInstall install(u'Q', state);
    Tfileinfos1 files, dirs;
    files.append(u"left over", 1, 2);
    EXPECT_FALSE(MFTEnumFiles(u'Q', files, dirs));
    EXPECT_EQ(files.size(), 0u);
    EXPECT_EQ(dirs.size(), 0u);
    EXPECT_EQ(state->closed, 1);
}

// ini: a section whose last line is the file's last and has no line end. The new key was
// appended to that line, so both the new key and the one on that line read wrong afterwards.
// The path is in Windows form, as the executable's folder gives it; the native stand-in wrote
// such a path as one odd file name in the working folder.
TEST(FuzzRegressions, KeyAddedAfterALastLineWithoutLineEnd) {
    TempFolder folder;
    const std::u16string path = folder.windows() + u"set.ini";
    WriteBytes(folder.host() / "set.ini", {'[', 's', 'e', 't', ']', '\r', '\n', 'm', '=', '1'});
    ASSERT_TRUE(platform::TryWriteIniString(path, u"set", u"p", u"C:\\"));
    EXPECT_EQ(platform::ReadIniString(path, u"set", u"m", u"?"), u"1");
    EXPECT_EQ(platform::ReadIniString(path, u"set", u"p", u"?"), u"C:\\");
    EXPECT_EQ(FolderEntries(folder.host()), std::vector<std::string>{"set.ini"});
}

// search_names: the first folder's name was replaced by a longer one, which the list stores anew
// after the old one. The store walk took the "a" of the old name's bytes for a match in the
// first element, whose own name has none.
TEST(FuzzRegressions, OldBytesBeforeTheFirstNameAreNoMatch) {
    Tfileinfos1 files, dirs, results;
    files.append(u"\x87" u"0 `5 \xe0\\a\xe9" u"ea txtb`$\x19" u"aaaa", 3, 4);
    files.append(u"txtb`$\x4e2d.`p````", 7, 8);
    dirs.append(u"placeholder", 1, 2);
    dirs.set(0, {std::u16string(21, u'\xe9'), 8, 9});
    std::vector<std::uint64_t> matched;
    SearchNames(u"a", files, dirs, true, results,
                [&](const NameView&) { matched.push_back(results.fileReferenceNumber(results.size() - 1)); });
    EXPECT_EQ(matched, std::vector<std::uint64_t>{3});
    ASSERT_EQ(results.size(), 1u);
}

} // namespace
