// The identity check's own calls against the real file system: a held entry cannot be renamed,
// moved or deleted until it is let go, and a path is read exactly as written, so "x." and "x "
// are never taken for their sibling "x".
#include "platform/file_identity.h"
#include "platform/win32/wide_text_win32.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

namespace {

std::wstring Exact(const std::u16string& path) {
    return L"\\\\?\\" + std::wstring(platform::W(path));
}

struct HeldEntry : testing::Test {
    TempFolder folder;
    std::u16string file, sub;
    void SetUp() override {
        file = folder.windows() + u"报告.txt";
        sub = folder.windows() + u"sub";
        std::ofstream(folder.host() / u"报告.txt") << "report";
        ASSERT_TRUE(CreateDirectoryW(platform::W(sub), nullptr));
    }
    // The system's error for renaming `path`; 0 when it was renamed (and then it is put back).
    DWORD RenameError(const std::u16string& path) {
        const std::u16string moved = path + u" moved";
        if (MoveFileW(platform::W(path), platform::W(moved))) {
            MoveFileW(platform::W(moved), platform::W(path));
            return 0;
        }
        return GetLastError();
    }
};

TEST_F(HeldEntry, CannotBeRenamedOrDeletedUntilLetGo) {
    for (const std::u16string& path : {file, sub}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        platform::FileIdentity held, plain;
        platform::FileHold hold;
        ASSERT_EQ(platform::HoldFileIdentity(path, held, hold), 0u);
        ASSERT_TRUE(hold.holds());
        ASSERT_EQ(platform::FileIdentityOf(path, plain), 0u);
        EXPECT_EQ(held.id, plain.id);
        EXPECT_EQ(held.volumeSerial, plain.volumeSerial);

        EXPECT_EQ(RenameError(path), DWORD(ERROR_SHARING_VIOLATION));
        if (path == file) {
            EXPECT_FALSE(DeleteFileW(platform::W(path)));
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        }
        // Whoever only reads it is not in the way.
        EXPECT_TRUE(std::ifstream(platform::W(file)).good());

        hold.Release();
        EXPECT_FALSE(hold.holds());
        EXPECT_EQ(RenameError(path), 0u);
    }
}

TEST_F(HeldEntry, GoesWithItsOwnerAndMovesWithIt) {
    platform::FileIdentity identity;
    {
        platform::FileHold hold;
        ASSERT_EQ(platform::HoldFileIdentity(file, identity, hold), 0u);
        platform::FileHold moved = std::move(hold);
        EXPECT_FALSE(hold.holds());
        EXPECT_TRUE(moved.holds());
        EXPECT_EQ(RenameError(file), DWORD(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(RenameError(file), 0u);
}

TEST_F(HeldEntry, AFailedHoldLeavesNothingHeld) {
    platform::FileIdentity identity;
    identity.id = 77;
    platform::FileHold hold;
    EXPECT_EQ(platform::HoldFileIdentity(folder.windows() + u"none.txt", identity, hold),
              DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(hold.holds());
    EXPECT_EQ(identity.id, 77u);
}

// Folders and files whose names end in a dot or a space, beside the one without: the ordinary form
// of the path would drop the ending and name the sibling.
TEST_F(HeldEntry, ANameEndingInADotOrASpaceIsItselfNotItsSibling) {
    const std::u16string x = folder.windows() + u"x";
    ASSERT_TRUE(CreateDirectoryW(platform::W(x), nullptr));
    platform::FileIdentity plain;
    ASSERT_EQ(platform::FileIdentityOf(x, plain), 0u);
    for (const char16_t* ending : {u".", u" "}) {
        SCOPED_TRACE(ending[0] == u'.' ? "dot" : "space");
        platform::FileIdentity identity;
        platform::FileHold hold;
        // Not there yet: nothing is found, rather than "x".
        EXPECT_EQ(platform::FileIdentityOf(x + ending, identity), DWORD(ERROR_FILE_NOT_FOUND));
        EXPECT_NE(platform::HoldFileIdentity(x + ending, identity, hold), 0u);
        EXPECT_FALSE(hold.holds());
        // Made: it is found as itself.
        ASSERT_TRUE(CreateDirectoryW(Exact(x + ending).c_str(), nullptr)) << GetLastError();
        ASSERT_EQ(platform::FileIdentityOf(x + ending, identity), 0u);
        EXPECT_NE(identity.id, plain.id);
        platform::FileIdentity held;
        ASSERT_EQ(platform::HoldFileIdentity(x + ending + u"\\", held, hold), 0u);
        EXPECT_EQ(held.id, identity.id);
        hold.Release();
        RemoveDirectoryW(Exact(x + ending).c_str());
    }
}

// The serial number is the volume's: the same for the drive's root and for what lies on it.
TEST_F(HeldEntry, TheVolumeSerialIsTheRootsToo) {
    platform::FileIdentity root, entry;
    ASSERT_EQ(platform::FileIdentityOf(file.substr(0, 3), root), 0u);
    ASSERT_EQ(platform::FileIdentityOf(file, entry), 0u);
    EXPECT_EQ(entry.volumeSerial, root.volumeSerial);
    RecordProperty("volume_serial", std::to_string(root.volumeSerial));
}

} // namespace
