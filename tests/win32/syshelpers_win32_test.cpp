// The drive and shell helpers against the real calls.
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/win32/token_elevation_win32.h"
#include "platform/win32/wide_text_win32.h"
#include "syshelpers/drive_letters.h"
#include "syshelpers/shell_open.h"
#include "win32/wine_detect.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <fstream>
#include <string>

namespace {

std::u16string Root(char16_t letter) { return std::u16string{letter, u':', u'\\'}; }

TEST(SystemDrives, LettersAreTheDriveMaskInOrderAndFixedOnesAreASubset) {
    const std::u16string logical = GetLogicalDriveLetters();
    const std::u16string fixed = GetFixedDriveLetters();
    ASSERT_FALSE(logical.empty());
    for (std::size_t i = 0; i < logical.size(); ++i) {
        EXPECT_TRUE(logical[i] >= u'A' && logical[i] <= u'Z');
        if (i > 0) {
            EXPECT_LT(logical[i - 1], logical[i]);
        }
        EXPECT_TRUE(GetLogicalDrives() & (1u << (logical[i] - u'A')));
    }
    EXPECT_EQ(logical.size(), std::size_t(__builtin_popcount(GetLogicalDrives() & 0x03FF'FFFF)));
    for (char16_t letter : fixed) EXPECT_NE(logical.find(letter), std::u16string::npos);
    EXPECT_NE(fixed.find(u'C'), std::u16string::npos);
    if (RunningUnderWine()) {
        EXPECT_NE(fixed.find(u'Z'), std::u16string::npos); // the Unix root
    }
}

// A drive defined while the test runs appears among the logical drives; under Wine such a drive
// has no root directory, so it is not fixed.
TEST(SystemDrives, ADefinedDriveAppearsAndIsFixedOnlyWhenItsTypeIsFixed) {
    const std::u16string before = GetLogicalDriveLetters();
    char16_t letter = 0;
    for (char16_t c = u'Y'; c > u'D' && !letter; --c)
        if (before.find(c) == std::u16string::npos) letter = c;
    ASSERT_NE(letter, 0);
    const std::u16string device{letter, u':'};
    ASSERT_TRUE(DefineDosDeviceW(0, platform::W(device), L"C:\\windows"));
    const std::u16string logical = GetLogicalDriveLetters();
    const std::u16string fixed = GetFixedDriveLetters();
    const UINT type = GetDriveTypeW(platform::W(Root(letter)));
    DefineDosDeviceW(DDD_REMOVE_DEFINITION, platform::W(device), nullptr);

    std::u16string expected = before;
    expected.insert(std::upper_bound(expected.begin(), expected.end(), letter), letter);
    EXPECT_EQ(logical, expected);
    EXPECT_EQ(fixed.find(letter) != std::u16string::npos, type == DRIVE_FIXED);
    if (RunningUnderWine()) {
        EXPECT_EQ(fixed.find(letter), std::u16string::npos);
    }
    EXPECT_EQ(GetLogicalDriveLetters(), before);
}

// A batch file that records, in its working folder, the first parameter it was given.
class ShellOpenReal : public testing::Test {
  protected:
    std::u16string folder; // ends in "\"
    std::u16string script;
    std::u16string marker;

    platform::ElevationQuery previousElevation;

    // The program runs unelevated unless a test says otherwise: ShellOpen is ShellExecuteW then.
    void SetUp() override {
        previousElevation = platform::SetElevationForTests([] { return platform::Elevation::No; });
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        folder = platform::U(temp) + u"qlxq 打开 " + platform::DecimalText(GetCurrentProcessId()) + u"\\";
        CreateDirectoryW(platform::W(folder), nullptr);
        script = folder + u"probe.bat";
        marker = folder + u"arg.txt";
        DeleteFileW(platform::W(marker));
        std::ofstream(platform::W(script))
            << "@echo [%1]>arg.txt\r\n";
    }
    void TearDown() override {
        platform::SetElevationForTests(std::move(previousElevation));
        DeleteFileW(platform::W(marker));
        DeleteFileW(platform::W(script));
        RemoveDirectoryW(platform::W(folder));
    }

    // What the batch file wrote, once it has finished; empty when it never ran.
    std::string WaitForMarker() {
        for (int i = 0; i < 300; ++i) {
            // Binary, so the line end shows that the batch file has finished writing.
            std::ifstream in(platform::W(marker), std::ios::binary);
            std::string line;
            if (in && std::getline(in, line) && !line.empty() && line.back() == '\r') {
                line.pop_back();
                return line;
            }
            Sleep(50);
        }
        return {};
    }
};

TEST_F(ShellOpenReal, RunsTheTargetInItsFolderWithTheParameters) {
    ASSERT_TRUE(ShellOpen(script, u"hello"));
    EXPECT_EQ(WaitForMarker(), "[hello]");
}

TEST_F(ShellOpenReal, EmptyParametersReachTheTargetAsNone) {
    ASSERT_TRUE(ShellOpen(script, u""));
    EXPECT_EQ(WaitForMarker(), "[]");
}

// A bare name has an empty working folder: the shell finds it in, and runs it in, the caller's.
TEST_F(ShellOpenReal, BareNameRunsInTheCurrentFolder) {
    wchar_t previous[MAX_PATH + 1];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(platform::W(folder)));
    const bool accepted = ShellOpen(u"probe.bat", u"bare");
    SetCurrentDirectoryW(previous);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(WaitForMarker(), "[bare]");
}

TEST_F(ShellOpenReal, MissingTargetIsRefused) {
    EXPECT_FALSE(ShellOpen(folder + u"no such file.txt", u""));
    EXPECT_FALSE(ShellOpen(folder + u"no such folder\\", u""));
    EXPECT_FALSE(ShellOpen(u"qlxq-no-such-program-anywhere.exe", u""));
}

// The desktop shell's own ShellExecute, asked for real: where a desktop shell answers, the request
// runs (the batch file writes its marker); where none does, it says so and nothing runs.
TEST_F(ShellOpenReal, TheDesktopShellRunsTheRequestOrSaysThereIsNone) {
    const std::optional<std::intptr_t> answer = platform::ShellExecuteInDesktop({script, u"desk", folder});
    RecordProperty("desktop_shell", answer ? "answers" : "none");
    if (answer) {
        ASSERT_GT(*answer, platform::kShellExecuteMaxError);
        EXPECT_EQ(WaitForMarker(), "[desk]");
    } else {
        Sleep(1000);
        EXPECT_EQ(GetFileAttributesW(platform::W(marker)), INVALID_FILE_ATTRIBUTES);
    }
}

// An elevated program opens only through the desktop shell: where one answers, the target runs;
// where none does (a bare session, Wine), nothing runs at all.
TEST_F(ShellOpenReal, AnElevatedProgramOpensOnlyThroughTheDesktopShell) {
    platform::SetElevationForTests([] { return platform::Elevation::Yes; });
    const OpenOutcome outcome = ShellOpenRouted(script, u"elevated");
    RecordProperty("route", outcome.route == OpenRoute::Refused ? "refused" : "desktop shell");
    EXPECT_NE(outcome.route, OpenRoute::Direct);
    if (outcome.route == OpenRoute::Refused) {
        EXPECT_FALSE(outcome.accepted);
        Sleep(1000);
        EXPECT_EQ(GetFileAttributesW(platform::W(marker)), INVALID_FILE_ATTRIBUTES);
    } else {
        EXPECT_TRUE(outcome.accepted);
        EXPECT_EQ(WaitForMarker(), "[elevated]");
    }
}

// The token itself, below the test seam: this process's token is read (elevated or not, as Wine
// or the system started it), and a handle whose token cannot be opened (none, or a thread's where
// a process's is asked for) answers Unknown, never No.
TEST(TokenElevation, IsReadFromTheTokenAndUnknownWhenItCannotBe) {
    const platform::Elevation own = platform::sys::ElevationOfProcess(GetCurrentProcess());
    RecordProperty("elevation", own == platform::Elevation::Yes ? "yes" : "no");
    EXPECT_NE(own, platform::Elevation::Unknown);
    EXPECT_EQ(platform::sys::ElevationOfProcess(nullptr), platform::Elevation::Unknown);
    EXPECT_EQ(platform::sys::ElevationOfProcess(GetCurrentThread()), platform::Elevation::Unknown);
    EXPECT_EQ(platform::ProcessElevation(), own);
}

} // namespace
