// The folder watch's reading of the system's notification records, and what it makes of them: the
// folders to list again.
#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::FolderNotification;
using platform::FolderWatchReport;

namespace {

// Checks the way from raw notification bytes to folder paths: FolderNotificationBuffer packs
// records, ParseFolderNotifications reads them back or refuses them, AddChangedFolders derives the
// folders, and ReportOfRead yields a Changed or Overflow report. The tests share this list and
// rely on its order and contents, so a change here also changes the expected folders in the last
// test. It mixes odd and even name lengths, non-ASCII text and an empty name at the end.
const std::vector<FolderNotification> kNotes = {
    {platform::kFileActionAdded, u"a.txt"},
    {platform::kFileActionRemoved, u"文件夹\\报告.doc"},
    {platform::kFileActionRenamedOldName, u"x\\y\\old"},
    {platform::kFileActionRenamedNewName, u"x\\y\\new name"},
    {platform::kFileActionAdded, u""},
};

TEST(FolderNotifications, ABufferReadsBackAsItsRecordsInOrder) {
    const std::vector<std::uint8_t> bytes = platform::FolderNotificationBuffer(kNotes);
    // Records start on 4-byte boundaries. The first takes 12 fixed bytes and 5 * 2 for "a.txt", 22
    // in all, so the next can start at 24 at the earliest.
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<FolderNotification> read;
    ASSERT_TRUE(platform::ParseFolderNotifications(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, kNotes);
}

TEST(FolderNotifications, EveryCutOfABufferIsRefusedWithoutReadingPastIt) {
    const std::vector<std::uint8_t> whole = platform::FolderNotificationBuffer(kNotes);
    // Starts at 1; a read of zero bytes is covered by the ReportOfRead test. The last record has
    // an empty name, so even the longest cut takes a byte from its fixed part.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        // A copy of exactly the cut length, so that a read past it is a fault the sanitizers see.
        const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        std::vector<FolderNotification> read;
        EXPECT_FALSE(platform::ParseFolderNotifications(bytes.data(), bytes.size(), read)) << cut;
        // Records ahead of the cut may already have been read when the parse fails, so the list
        // need not be empty, only incomplete.
        EXPECT_LT(read.size(), kNotes.size()) << cut;
    }
}

TEST(FolderNotifications, RecordsThatDoNotFitTheirBufferAreRefused) {
    struct Case {
        const char* what;
        std::size_t at; // byte to change in the first record
        std::uint32_t value;
    };
    // Byte 0 holds the offset of the next record and byte 8 the name's length in bytes. A length
    // of 3 splits a UTF-16 unit; an offset of 12 lands on the name's first byte, and 22 is just
    // past the name but not a multiple of 4.
    const Case cases[] = {
        {"a name longer than the buffer", 8, 0x10000},
        {"an odd name length", 8, 3},
        {"a next record that overlaps this one's name", 0, 12},
        {"a next record not on a 4-byte boundary", 0, 22},
        {"a next record past the end", 0, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = platform::FolderNotificationBuffer(kNotes);
        // Writes the value with its low byte first: 0x10000 becomes 00 00 01 00.
        for (int k = 0; k < 4; ++k) bytes[c.at + std::size_t(k)] = std::uint8_t(c.value >> (8 * k));
        std::vector<FolderNotification> read;
        EXPECT_FALSE(platform::ParseFolderNotifications(bytes.data(), bytes.size(), read)) << c.what;
    }
}

TEST(FolderNotifications, EachNotificationNamesItsFolderAndTheEntryUnlessTheEntryIsGone) {
    struct Case {
        FolderNotification note;
        std::vector<std::u16string> folders;
    };
    // A notification does not say whether its entry is a file or a folder, so even a.txt is also
    // named as a folder. Names with a ".." or an empty part, and the empty name, give only the
    // root.
    const Case cases[] = {
        {{platform::kFileActionAdded, u"a.txt"}, {u"R:\\", u"R:\\a.txt\\"}},
        {{platform::kFileActionAdded, u"d\\e\\new"}, {u"R:\\d\\e\\", u"R:\\d\\e\\new\\"}},
        {{platform::kFileActionRenamedNewName, u"PROGRA~1\\x"}, {u"R:\\PROGRA~1\\", u"R:\\PROGRA~1\\x\\"}},
        {{platform::kFileActionModified, u"d\\f"}, {u"R:\\d\\", u"R:\\d\\f\\"}},
        {{platform::kFileActionRemoved, u"d\\e\\gone"}, {u"R:\\d\\e\\"}},
        {{platform::kFileActionRenamedOldName, u"d\\old"}, {u"R:\\d\\"}},
        {{platform::kFileActionAdded, u"d\\..\\x"}, {u"R:\\"}},
        {{platform::kFileActionAdded, u"d\\\\x"}, {u"R:\\"}},
        {{platform::kFileActionAdded, u""}, {u"R:\\"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> folders;
        platform::AddChangedFolders(u"R:\\", {c.note}, folders);
        EXPECT_EQ(folders, c.folders) << std::string(c.note.name.begin(), c.note.name.end());
    }
    // Each folder once, in the order first named.
    std::vector<std::u16string> folders;
    platform::AddChangedFolders(u"R:\\",
                                {{platform::kFileActionRemoved, u"d\\a"},
                                 {platform::kFileActionRemoved, u"d"},
                                 {platform::kFileActionAdded, u"d\\b"}},
                                folders);
    EXPECT_EQ(folders, (std::vector<std::u16string>{u"R:\\d\\", u"R:\\", u"R:\\d\\b\\"}));
}

TEST(FolderNotifications, AReadWithNoBytesOrAnUnreadableBufferIsAnOverflow) {
    const std::vector<std::uint8_t> whole = platform::FolderNotificationBuffer(kNotes);
    EXPECT_EQ(platform::ReportOfRead(u"R:\\", whole.data(), 0).kind, FolderWatchReport::Kind::Overflow);
    // Two bytes short cuts into the last record, and the whole read becomes an overflow although
    // the earlier records are intact.
    EXPECT_EQ(platform::ReportOfRead(u"R:\\", whole.data(), whole.size() - 2).kind,
              FolderWatchReport::Kind::Overflow);
    // The callback can rewrite a note before its folders are derived: "x\y\new name" becomes "z"
    // and yields R:\z\.
    const FolderWatchReport ok = platform::ReportOfRead(u"R:\\", whole.data(), whole.size(),
                                                        [](FolderNotification& n) {
                                                            if (n.name == u"x\\y\\new name") n.name = u"z";
                                                        });
    EXPECT_EQ(ok.kind, FolderWatchReport::Kind::Changed);
    EXPECT_EQ(ok.folders, (std::vector<std::u16string>{u"R:\\", u"R:\\a.txt\\", u"R:\\文件夹\\", u"R:\\x\\y\\",
                                                        u"R:\\z\\"}));
}

} // namespace
