// The real volume layer. Wine opens "\\.\C:" but answers every volume control with
// ERROR_NOT_SUPPORTED, so here the scan's failure path runs against the real calls.
#include "platform/volume_device.h"
#include "scan/uMFTSearchFile.h"
#include "win32/wine_detect.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

// Handles are given out from the lowest (Wine) or most recently freed (Windows) slot, so a handle
// opened and closed right after a scan lands in the slot of the scan's volume handle exactly when
// the scan closed it.
HANDLE NextHandleSlot() {
    HANDLE h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    return h;
}

// A free drive letter, or 0 when all 26 are taken.
char16_t FreeDriveLetter() {
    const DWORD mask = GetLogicalDrives();
    for (int i = 25; i >= 3; --i)
        if (!(mask & (1u << i))) return char16_t(u'A' + i);
    return 0;
}

struct WineVolume : testing::Test {
    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "the expectations are Wine's answers";
    }
};

TEST_F(WineVolume, SystemDriveOpensAndItsPartitionQueryFails) {
    std::unique_ptr<platform::VolumeDevice> volume = platform::OpenVolume(u"\\\\.\\C:");
    ASSERT_TRUE(volume);
    std::uint8_t partition[32];
    std::uint32_t returned = 77;
    SetLastError(0);
    EXPECT_FALSE(volume->control(platform::kIoctlDiskGetPartitionInfo, nullptr, 0, partition,
                                 sizeof partition, returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(returned, 0u);
}

// The error code of each failed control is the system's, taken at once: the scan tells the end of
// the table from any other failure by it.
TEST_F(WineVolume, EachFailedControlReportsTheSystemsCode) {
    std::unique_ptr<platform::VolumeDevice> volume = platform::OpenVolume(u"\\\\.\\C:");
    ASSERT_TRUE(volume);
    std::uint8_t partition[32];
    std::uint8_t journal[56];
    std::uint8_t enumData[24] = {};
    std::vector<std::uint8_t> buffer(512000);
    std::uint32_t returned = 77;
    SetLastError(0);
    EXPECT_EQ(volume->deviceControl(platform::kIoctlDiskGetPartitionInfo, nullptr, 0, partition,
                                    sizeof partition, returned),
              std::uint32_t(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(returned, 0u);
    returned = 77;
    EXPECT_EQ(volume->deviceControl(platform::kFsctlQueryUsnJournal, nullptr, 0, journal,
                                    sizeof journal, returned),
              std::uint32_t(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(returned, 0u);
    const std::uint32_t enumError =
        volume->deviceControl(platform::kFsctlEnumUsnData, enumData, sizeof enumData,
                              buffer.data(), std::uint32_t(buffer.size()), returned);
    EXPECT_NE(enumError, 0u);
    EXPECT_NE(enumError, platform::kErrorHandleEof) << "Wine cannot enumerate a table at all";
    EXPECT_EQ(volume->control(platform::kFsctlEnumUsnData, enumData, sizeof enumData,
                              buffer.data(), std::uint32_t(buffer.size()), returned),
              false);
}

TEST(Win32Volume, ALetterWithNoVolumeDoesNotOpen) {
    const char16_t letter = FreeDriveLetter();
    ASSERT_NE(letter, 0);
    EXPECT_FALSE(platform::OpenVolume(std::u16string(u"\\\\.\\") + letter + u':'));
}

TEST_F(WineVolume, ScanOfCFailsWithBothListsEmptiedAndTheHandleClosed) {
    Tfileinfos1 files, dirs;
    files.append(u"stale.txt", 0x11, 0x5);
    dirs.append(u"stale", 0x5, 0x5);
    dirs.append(u"旧文件夹", 0x6, 0x5);

    const HANDLE free = NextHandleSlot();
    EXPECT_FALSE(MFTEnumFiles(u'C', files, dirs));
    EXPECT_EQ(files.size(), 0u);
    EXPECT_EQ(dirs.size(), 0u);
    EXPECT_EQ(NextHandleSlot(), free) << "the volume handle was left open";

    // The slot test does see a handle left open.
    HANDLE held = CreateFileW(L"\\\\.\\C:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(NextHandleSlot(), free);
    CloseHandle(held);
}

int g_delivered = 0;
void CountEntry(const TFileInfo&) { ++g_delivered; }

TEST_F(WineVolume, StreamingScanOfCFailsWithoutDeliveringAndClosesTheHandle) {
    g_delivered = 0;
    const HANDLE free = NextHandleSlot();
    EXPECT_FALSE(MFTEnumFilesCallback(u'C', CountEntry));
    EXPECT_EQ(g_delivered, 0);
    EXPECT_EQ(NextHandleSlot(), free) << "the volume handle was left open";
}

TEST(Win32Volume, ScanOfALetterWithNoVolumeFailsWithBothListsEmptied) {
    const char16_t letter = FreeDriveLetter();
    ASSERT_NE(letter, 0);
    Tfileinfos1 files, dirs;
    files.append(u"stale.txt", 0x11, 0x5);
    dirs.append(u"stale", 0x5, 0x5);
    EXPECT_FALSE(MFTEnumFiles(letter, files, dirs));
    EXPECT_EQ(files.size(), 0u);
    EXPECT_EQ(dirs.size(), 0u);
}

} // namespace
