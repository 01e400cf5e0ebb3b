// The POSIX stand-in for the Windows file calls: the error codes the real calls would give.
#include "platform/files.h"
#include "platform/module_path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The tests drive platform::File, ReplaceFile, RemoveFile, GetPathKind and ModuleFileName with
// Windows-style paths, and check the outcome on the host side through std::filesystem. Calls
// return an error code, with 0 for success, and hand sizes and counts back through reference
// arguments. Each file test works in its own TempFolder, apart from the one that writes to a
// device. The first test reuses one File for every failing open, so its last check shows that none
// of them left it open.
TEST(FilesNative, OpenErrorsAsWindowsReportsThem) {
    TempFolder dir;
    platform::File f;
    EXPECT_EQ(f.open(dir.windows() + u"missing.db", platform::OpenMode::OpenExisting,
                     platform::Sharing::ReadWriteDelete),
              platform::kErrorFileNotFound);
    // CreateAlways would make the file but not its folders, so a missing parent is "path not
    // found", unlike the missing last name above.
    EXPECT_EQ(f.open(dir.windows() + u"no\\such\\folder.db", platform::OpenMode::CreateAlways,
                     platform::Sharing::Read),
              platform::kErrorPathNotFound);
    fs::create_directory(dir.host() / "sub");
    EXPECT_EQ(f.open(dir.windows() + u"sub", platform::OpenMode::OpenExisting,
                     platform::Sharing::ReadWriteDelete),
              platform::kErrorAccessDenied);
    WriteBytes(dir.host() / "there.db", {1, 2, 3});
    EXPECT_EQ(
        f.open(dir.windows() + u"there.db", platform::OpenMode::CreateNew, platform::Sharing::Read),
        platform::kErrorFileExists);
    // The length 8 counts "bad", the null and "name" (3 + 1 + 4). Without it the string would end
    // at the null and the name would be plain "bad".
    EXPECT_EQ(f.open(dir.windows() + std::u16string(u"bad\0name", 8),
                     platform::OpenMode::CreateAlways, platform::Sharing::Read),
              platform::kErrorInvalidName);
    EXPECT_FALSE(f.isOpen());
}

TEST(FilesNative, FullDeviceGivesDiskFull) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    platform::File f;
    // The device must be opened as existing. On Linux, writes to /dev/full fail for lack of space,
    // so no real disk has to be filled.
    ASSERT_EQ(f.open(u"\\dev\\full", platform::OpenMode::OpenExisting,
                     platform::Sharing::ReadWriteDelete),
              0u);
    const char data[72] = {};
    // Starts at 1 so that the 0 checked below can only come from the failed write.
    std::uint32_t done = 1;
    EXPECT_EQ(f.write(data, sizeof data, done), platform::kErrorDiskFull);
    EXPECT_EQ(done, 0u);
}

TEST(FilesNative, ReadsWritesSizesAndPositions) {
    TempFolder dir;
    const std::u16string path = dir.windows() + u"data.db";
    platform::File f;
    ASSERT_EQ(f.open(path, platform::OpenMode::CreateAlways, platform::Sharing::Read), 0u);
    std::uint32_t done = 0;
    ASSERT_EQ(f.write("abcdef", 6, done), 0u);
    EXPECT_EQ(done, 6u);
    std::uint64_t size = 0, at = 0;
    EXPECT_EQ(f.size(size), 0u);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(f.position(at), 0u);
    EXPECT_EQ(at, 6u);
    EXPECT_EQ(f.close(), 0u);

    // The same File is opened again after close, and reading starts at the beginning, not at
    // position 6 where the write ended.
    ASSERT_EQ(f.open(path, platform::OpenMode::OpenExisting, platform::Sharing::ReadWriteDelete),
              0u);
    char buffer[16];
    EXPECT_EQ(f.read(buffer, sizeof buffer, done), 0u);
    EXPECT_EQ(done, 6u); // short at the end, no error
    EXPECT_EQ(std::string(buffer, done), "abcdef");
    // A read at the end of the file succeeds with a count of 0, so callers must look at the count,
    // not the error code, to stop.
    EXPECT_EQ(f.read(buffer, sizeof buffer, done), 0u);
    EXPECT_EQ(done, 0u);
}

TEST(FilesNative, ReplaceTakesTheNewFileInOneStep) {
    TempFolder dir;
    WriteBytes(dir.host() / "old.db", {1});
    WriteBytes(dir.host() / "new.tmp", {2, 2});
    EXPECT_EQ(platform::ReplaceFile(dir.windows() + u"new.tmp", dir.windows() + u"old.db"), 0u);
    EXPECT_EQ(ReadBytes(dir.host() / "old.db"), (std::vector<std::uint8_t>{2, 2}));
    EXPECT_FALSE(fs::exists(dir.host() / "new.tmp"));
    // old.db exists here, so the error is about the missing source.
    EXPECT_EQ(platform::ReplaceFile(dir.windows() + u"gone.tmp", dir.windows() + u"old.db"),
              platform::kErrorFileNotFound);
    fs::create_directory(dir.host() / "folder");
    WriteBytes(dir.host() / "x.tmp", {3});
    EXPECT_EQ(platform::ReplaceFile(dir.windows() + u"x.tmp", dir.windows() + u"folder"),
              platform::kErrorAccessDenied);
    // Succeeds only because the refused replace above left x.tmp in place; the second removal then
    // finds nothing.
    EXPECT_EQ(platform::RemoveFile(dir.windows() + u"x.tmp"), 0u);
    EXPECT_EQ(platform::RemoveFile(dir.windows() + u"x.tmp"), platform::kErrorFileNotFound);
}

TEST(FilesNative, PathKinds) {
    TempFolder dir;
    // An empty file must still count as a file.
    WriteBytes(dir.host() / "f.db", {});
    EXPECT_EQ(platform::GetPathKind(dir.windows() + u"f.db"), platform::PathKind::File);
    EXPECT_EQ(platform::GetPathKind(dir.windows()), platform::PathKind::Folder);
    EXPECT_EQ(platform::GetPathKind(dir.windows() + u"none"), platform::PathKind::Missing);
}

TEST(FilesNative, NonAsciiPathsAreUtf8OnDisk) {
    TempFolder dir;
    platform::File f;
    ASSERT_EQ(f.open(dir.windows() + u"索引😀.db", platform::OpenMode::CreateAlways,
                     platform::Sharing::Read),
              0u);
    f.close();
    // The emoji is two UTF-16 units but one four-byte UTF-8 sequence, so the pair has to be
    // converted together for this name to match.
    EXPECT_TRUE(fs::exists(dir.host() / fs::u8path(u8"索引😀.db")));
}

TEST(ModulePathNative, IsThisExecutableInWindowsFormUnlessSet) {
    const std::u16string own = platform::ModuleFileName();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front(), u'\\');
    EXPECT_EQ(own.find(u'/'), std::u16string::npos);
    // Turning the name back into a host path must give the running binary, with links resolved on
    // the expected side.
    EXPECT_EQ(HostPath(own), fs::canonical("/proc/self/exe"));
    platform::SetModuleFileNameForTests(u"D:\\Tools\\qlxq.exe");
    EXPECT_EQ(platform::ModuleFileName(), u"D:\\Tools\\qlxq.exe");
    // An empty name drops the override. The setting outlives the test, so later code in this
    // process would otherwise see the D: path.
    platform::SetModuleFileNameForTests(u"");
    EXPECT_EQ(platform::ModuleFileName(), own);
}

} // namespace
