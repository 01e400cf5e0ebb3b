// File ids of real files in a temp folder (inode numbers natively and under Wine, file reference
// numbers on NTFS) and their volume's serial number: what stays the entry and what does not.
#include "platform/file_identity.h"
#include "platform/files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each test works in a temp folder of its own. Files are written by their host path, while the
// functions under test get the Windows form of the same path.
struct FileIdentity : testing::Test {
    TempFolder folder;
    std::u16string Win(const std::string& name) const { return WindowsPath(folder.host() / name); }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its id is asked for. Binary mode keeps the text as given.
        std::ofstream(folder.host() / name, std::ios::binary) << text;
    }
    // A failed query is recorded as a test failure but does not stop the test, and 0 is returned;
    // hence the tests also check that an id is not 0.
    std::uint64_t Id(const std::string& name) const {
        std::uint64_t id = 0;
        EXPECT_EQ(platform::FileIdOf(Win(name), id), 0u) << name;
        return id;
    }
};

TEST_F(FileIdentity, AFileKeepsItsIdAndTwoFilesHaveTwo) {
    Write("a.txt", "a");
    Write("b.txt", "b");
    const std::uint64_t a = Id("a.txt");
    EXPECT_NE(a, 0u);
    EXPECT_EQ(Id("a.txt"), a);
    EXPECT_NE(Id("b.txt"), a);
}

TEST_F(FileIdentity, RenamingKeepsTheIdAndReplacingChangesIt) {
    Write("a.txt", "a");
    const std::uint64_t original = Id("a.txt");
    fs::rename(folder.host() / "a.txt", folder.host() / "renamed.txt");
    EXPECT_EQ(Id("renamed.txt"), original);
    // A value set beforehand shows that a failed query leaves the caller's id untouched.
    std::uint64_t id = 12345;
    EXPECT_EQ(platform::FileIdOf(Win("a.txt"), id), platform::kErrorFileNotFound);
    EXPECT_EQ(id, 12345u);

    // Another file put where the first one was, made while the first still exists so that the
    // file system cannot hand it the same number.
    Write("new.txt", "n");
    // The first file still exists as renamed.txt here, so its number is in use and a.txt must show
    // a different one.
    fs::rename(folder.host() / "new.txt", folder.host() / "a.txt");
    EXPECT_NE(Id("a.txt"), original);
}

TEST_F(FileIdentity, AFolderHasAnIdWithOrWithoutItsFinalBackslash) {
    fs::create_directory(folder.host() / "sub");
    Write("sub/x.txt", "x");
    const std::uint64_t sub = Id("sub");
    EXPECT_NE(sub, 0u);
    EXPECT_EQ(Id("sub") , sub);
    std::uint64_t withSlash = 0;
    ASSERT_EQ(platform::FileIdOf(Win("sub") + u"\\", withSlash), 0u);
    EXPECT_EQ(withSlash, sub);
    EXPECT_NE(Id("sub/x.txt"), sub);
}

TEST_F(FileIdentity, AMissingFolderOnTheWayFails) {
    std::uint64_t id = 0;
    // Only failure is asked for, not a particular error code, unlike the missing file in an
    // existing folder.
    EXPECT_NE(platform::FileIdOf(Win("none") + u"\\x.txt", id), 0u);
}

TEST_F(FileIdentity, TheTestReaderAnswersUntilRestored) {
    Write("a.txt", "a");
    const std::uint64_t real = Id("a.txt");
    // The replacement answers 77 and 78 for any path and reports success. Reading an id and
    // holding an identity must both go through it.
    auto previous = platform::SetFileIdForTests([](const std::u16string&, platform::FileIdentity& identity) {
        identity = {77, 78};
        return std::uint32_t(0);
    });
    EXPECT_EQ(Id("a.txt"), 77u);
    platform::FileIdentity identity;
    platform::FileHold hold;
    EXPECT_EQ(platform::HoldFileIdentity(Win("a.txt"), identity, hold), 0u);
    EXPECT_EQ(identity.volumeSerial, 78u);
    EXPECT_FALSE(hold.holds()); // nothing of the system's to hold
    platform::SetFileIdForTests(std::move(previous));
    // The same id as before the replacement shows that the system's own reader is back in use.
    EXPECT_EQ(Id("a.txt"), real);
}

TEST_F(FileIdentity, TheHeldIdentityIsThePlainOneAndOneVolumeHasOneSerial) {
    Write("a.txt", "a");
    fs::create_directory(folder.host() / "sub");
    Write("sub/b.txt", "b");
    platform::FileIdentity a, b, sub, held;
    ASSERT_EQ(platform::FileIdentityOf(Win("a.txt"), a), 0u);
    ASSERT_EQ(platform::FileIdentityOf(Win("sub/b.txt"), b), 0u);
    ASSERT_EQ(platform::FileIdentityOf(Win("sub") + u"\\", sub), 0u);
    EXPECT_EQ(a.volumeSerial, b.volumeSerial);
    EXPECT_EQ(a.volumeSerial, sub.volumeSerial);
    // "sub" is held without its final backslash although its plain identity was read with one, so
    // this also compares the two forms of a folder's path.
    for (const auto& [name, plain] : {std::pair{"a.txt", a}, std::pair{"sub", sub}}) {
        platform::FileHold hold;
        ASSERT_EQ(platform::HoldFileIdentity(Win(name), held, hold), 0u) << name;
        EXPECT_TRUE(hold.holds());
        EXPECT_EQ(held.id, plain.id);
        EXPECT_EQ(held.volumeSerial, plain.volumeSerial);
    }
    platform::FileHold hold;
    // The calls in the loop have filled `held`, so a known value is set first; the failed call
    // must leave it and must hold nothing.
    held.id = 5;
    EXPECT_EQ(platform::HoldFileIdentity(Win("none.txt"), held, hold), platform::kErrorFileNotFound);
    EXPECT_FALSE(hold.holds());
    EXPECT_EQ(held.id, 5u);
}

} // namespace
