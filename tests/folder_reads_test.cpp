// How many folders the walk reads at once, by the kind of drive.
#include "platform/drives.h"
#include "platform/folder_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::SeekPenalty;

// Only fixed and RAM disks are read several folders at a time, and a fixed disk loses that when a
// seek penalty is reported; an unknown penalty does not count against it. A remote drive gets 1
// even without a penalty.
TEST(FoldersReadAtOnce, OneAtATimeWhereSeveralAreNotFaster) {
    struct Case {
        std::uint32_t driveType;
        SeekPenalty penalty;
        unsigned atOnce;
    };
    const unsigned many = platform::kFoldersReadAtOnce;
    for (const Case& c : {Case{platform::kDriveFixed, SeekPenalty::No, many},
                          Case{platform::kDriveFixed, SeekPenalty::Unknown, many},
                          Case{platform::kDriveFixed, SeekPenalty::Yes, 1},
                          Case{platform::kDriveRamdisk, SeekPenalty::Unknown, many},
                          Case{platform::kDriveRemote, SeekPenalty::No, 1},
                          Case{platform::kDriveRemote, SeekPenalty::Unknown, 1},
                          Case{platform::kDriveRemovable, SeekPenalty::No, 1},
                          Case{platform::kDriveCdrom, SeekPenalty::Unknown, 1},
                          Case{platform::kDriveUnknown, SeekPenalty::Yes, 1}}) {
        EXPECT_EQ(platform::FoldersReadAtOnceFor(c.driveType, c.penalty), c.atOnce)
            << c.driveType << " " << int(c.penalty);
    }
    // If the constant were 1, the table could not tell the two outcomes apart.
    EXPECT_GT(many, 1u);
}

// The drive asked about is the one that holds the walk's root, whatever form the root has.
TEST(FoldersReadAtOnce, AsksAboutTheVolumeThatHoldsTheRoot) {
    std::vector<std::u16string> asked;
    platform::DriveQueries queries;
    // rfind with position 0 is a prefix test: a root that starts with two backslashes is answered
    // as remote, any other as removable. Both kinds give 1, as expected for each root below.
    queries.driveType = [&](const std::u16string& root) {
        asked.push_back(root);
        return root.rfind(u"\\\\", 0) == 0 ? platform::kDriveRemote : platform::kDriveRemovable;
    };
    const platform::DriveQueries previous = platform::SetDriveQueriesForTests(queries);
    for (const std::u16string root :
         {u"E:\\", u"E:\\photos\\2026\\", u"\\\\?\\E:\\photos\\", u"\\\\server\\share\\",
          u"\\\\server\\share\\deep\\er\\", u"\\\\?\\UNC\\server\\share\\deep\\"}) {
        EXPECT_EQ(platform::FoldersReadAtOnce(root), 1u);
    }
    // The query refers to the local `asked`, so it must be taken out before this function returns.
    platform::SetDriveQueriesForTests(previous);
    // The `\\?\` prefix and the deeper folders are gone: `\\?\E:\photos\` is asked as `E:\`, and
    // `\\?\UNC\server\share\deep\` as `\\server\share\`.
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"E:\\", u"E:\\", u"E:\\", u"\\\\server\\share\\",
                                                  u"\\\\server\\share\\", u"\\\\server\\share\\"}));
}

TEST(FoldersReadAtOnce, ATestsAnswerHoldsUntilItIsTakenBack) {
    // The setter returns the value it replaces, so the last line both checks that 7 was still set
    // and puts the earlier value back.
    const unsigned before = platform::SetFoldersReadAtOnce(7);
    EXPECT_EQ(platform::FoldersReadAtOnce(u"C:\\"), 7u);
    EXPECT_EQ(platform::SetFoldersReadAtOnce(before), 7u);
}

} // namespace
