// The native stand-ins: a POSIX system has no drive letters and no shell associations.
#include "platform/drives.h"
#include "platform/shell.h"
#include "syshelpers/drive_letters.h"
#include "syshelpers/shell_open.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(NativeDrives, NoDriveExistsAndNoRootHasAVolume) {
    EXPECT_EQ(platform::LogicalDriveMask(), 0u);
    EXPECT_EQ(platform::DriveType(u"C:\\"), platform::kDriveNoRootDir);
    EXPECT_EQ(GetLogicalDriveLetters(), u"");
    EXPECT_EQ(GetFixedDriveLetters(), u"");
}

TEST(NativeShell, EveryRequestIsRefusedAsHavingNoAssociation) {
    EXPECT_EQ(platform::ShellExecuteDefault({u"/bin/sh", u"", u"/bin/"}),
              platform::kShellNoAssociation);
    EXPECT_FALSE(ShellOpen(u"https://example.com/", u""));
}

// The superuser stands for an elevated process; whoever else runs the tests is not one.
TEST(NativeShell, TheSuperuserIsElevated) {
    EXPECT_EQ(platform::ProcessElevation(), ::geteuid() == 0 ? platform::Elevation::Yes : platform::Elevation::No);
}

// A test's answers replace the stand-in's and are taken back afterwards.
TEST(NativeDrives, TestAnswersReplaceTheStandInUntilRestored) {
    platform::DriveQueries previous = platform::SetDriveQueriesForTests(
        {[] { return 0x4u; }, [](const std::u16string&) { return platform::kDriveFixed; }});
    EXPECT_EQ(GetFixedDriveLetters(), u"C");
    platform::SetDriveQueriesForTests(std::move(previous));
    EXPECT_EQ(GetFixedDriveLetters(), u"");
}
