// The journal reader against the real volume calls, and the byte layouts it reads checked against
// the system's headers. Wine opens "\\.\C:" but fails FSCTL_QUERY_USN_JOURNAL with
// ERROR_NOT_SUPPORTED, so here the reader's "no journal" path runs against the real calls; a real
// journal cannot be read under Wine.
#include "platform/files.h"
#include "platform/volume_device.h"
#include "scan/usn_journal.h"
#include "win32/wine_detect.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstddef>

namespace {

// The versioned layouts the reader reads by offset. MinGW 10 has only the pre-Windows-8 names
// (USN_RECORD = V2, READ_USN_JOURNAL_DATA = V0, USN_JOURNAL_DATA = V0); V3 is declared here.
struct FileId128 {
    BYTE Identifier[16];
};
struct UsnRecordV3 {
    DWORD RecordLength;
    WORD MajorVersion;
    WORD MinorVersion;
    FileId128 FileReferenceNumber;
    FileId128 ParentFileReferenceNumber;
    USN Usn;
    LARGE_INTEGER TimeStamp;
    DWORD Reason;
    DWORD SourceInfo;
    DWORD SecurityId;
    DWORD FileAttributes;
    WORD FileNameLength;
    WORD FileNameOffset;
    WCHAR FileName[1];
};

static_assert(platform::kFsctlReadUsnJournal == FSCTL_READ_USN_JOURNAL);
static_assert(platform::kFsctlQueryUsnJournal == FSCTL_QUERY_USN_JOURNAL);
static_assert(platform::kErrorJournalEntryDeleted == ERROR_JOURNAL_ENTRY_DELETED);
static_assert(platform::kErrorJournalNotActive == ERROR_JOURNAL_NOT_ACTIVE);
static_assert(platform::kErrorJournalDeleteInProgress == ERROR_JOURNAL_DELETE_IN_PROGRESS);
static_assert(platform::kErrorNotSupported == ERROR_NOT_SUPPORTED);
static_assert(platform::kErrorInvalidFunction == ERROR_INVALID_FUNCTION);
static_assert(platform::kErrorAccessDenied == ERROR_ACCESS_DENIED);

static_assert(sizeof(USN_JOURNAL_DATA) == 56);
static_assert(offsetof(USN_JOURNAL_DATA, UsnJournalID) == 0);
static_assert(offsetof(USN_JOURNAL_DATA, FirstUsn) == 8);
static_assert(offsetof(USN_JOURNAL_DATA, NextUsn) == 16);

static_assert(sizeof(READ_USN_JOURNAL_DATA) == 40);
static_assert(offsetof(READ_USN_JOURNAL_DATA, StartUsn) == 0);
static_assert(offsetof(READ_USN_JOURNAL_DATA, ReasonMask) == 8);
static_assert(offsetof(READ_USN_JOURNAL_DATA, ReturnOnlyOnClose) == 12);
static_assert(offsetof(READ_USN_JOURNAL_DATA, Timeout) == 16);
static_assert(offsetof(READ_USN_JOURNAL_DATA, BytesToWaitFor) == 24);
static_assert(offsetof(READ_USN_JOURNAL_DATA, UsnJournalID) == 32);

static_assert(offsetof(USN_RECORD, FileReferenceNumber) == 8);
static_assert(offsetof(USN_RECORD, ParentFileReferenceNumber) == 16);
static_assert(offsetof(USN_RECORD, Usn) == 24);
static_assert(offsetof(USN_RECORD, Reason) == 40);
static_assert(offsetof(USN_RECORD, FileAttributes) == 52);
static_assert(offsetof(USN_RECORD, FileNameLength) == 56);
static_assert(offsetof(USN_RECORD, FileNameOffset) == 58);
static_assert(offsetof(USN_RECORD, FileName) == 60);

static_assert(offsetof(UsnRecordV3, ParentFileReferenceNumber) == 24);
static_assert(offsetof(UsnRecordV3, Usn) == 40);
static_assert(offsetof(UsnRecordV3, Reason) == 56);
static_assert(offsetof(UsnRecordV3, FileAttributes) == 68);
static_assert(offsetof(UsnRecordV3, FileNameLength) == 72);
static_assert(offsetof(UsnRecordV3, FileNameOffset) == 74);
static_assert(offsetof(UsnRecordV3, FileName) == 76);

struct WineJournal : testing::Test {
    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "the expectations are Wine's answers";
    }
};

TEST_F(WineJournal, QueryReportsNoJournalWithTheSystemsCode) {
    const JournalState state = QueryJournal(u'C');
    EXPECT_FALSE(state.usable());
    EXPECT_EQ(state.problem, JournalProblem::NotSupported);
    EXPECT_EQ(state.error, std::uint32_t(ERROR_NOT_SUPPORTED));
}

TEST_F(WineJournal, ReadIsUnusableAndLeavesTheCallersRecordsAndPosition) {
    std::vector<JournalRecord> out{JournalRecord{1, 2, 3, 4, 5, u"mine"}};
    std::int64_t next = 77;
    const JournalRead read = ReadJournal(u'C', 1, 0, out, next);
    EXPECT_EQ(read.outcome, JournalOutcome::Unusable);
    EXPECT_EQ(read.problem, JournalProblem::NotSupported);
    EXPECT_EQ(read.error, std::uint32_t(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(next, 77);
}

// The read control itself, past the reader's query: Wine refuses it too, with a code of its own
// rather than success, so the reader could never take an empty reply for a journal's end.
TEST_F(WineJournal, TheReadControlFailsRatherThanReplyingEmpty) {
    std::unique_ptr<platform::VolumeDevice> volume = platform::OpenVolume(u"\\\\.\\C:");
    ASSERT_TRUE(volume);
    READ_USN_JOURNAL_DATA input = {};
    input.ReasonMask = 0xFFFFFFFF;
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint32_t returned = 77;
    const std::uint32_t error =
        volume->deviceControl(platform::kFsctlReadUsnJournal, &input, sizeof input, buffer.data(),
                              std::uint32_t(buffer.size()), returned);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(returned, 0u);
}

TEST(Win32Journal, ALetterWithNoVolumeCannotBeOpened) {
    const DWORD mask = GetLogicalDrives();
    char16_t free = 0;
    for (int i = 25; i >= 3 && !free; --i)
        if (!(mask & (1u << i))) free = char16_t(u'A' + i);
    if (!free) GTEST_SKIP() << "every letter is taken";
    EXPECT_EQ(QueryJournal(free).problem, JournalProblem::VolumeNotOpened);
    std::vector<JournalRecord> out;
    std::int64_t next = 0;
    EXPECT_EQ(ReadJournal(free, 1, 0, out, next).problem, JournalProblem::VolumeNotOpened);
}

} // namespace
