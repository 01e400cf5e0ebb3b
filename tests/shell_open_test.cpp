/*
 * Checks how a path or web address becomes a shell request: which working folder goes with it,
 * which results count as accepted and which of two executors receives it. The fixtures swap the
 * platform's executors and elevation query for lambdas that record requests and give prepared
 * answers, so the code under test runs without a real shell. SetUp keeps the hooks it replaces and
 * TearDown puts them back, because the lambdas point into the fixture. Route builds on Shell by
 * adding the desktop executor and a chosen elevation.
 */
#include "platform/shell.h"
#include "syshelpers/shell_open.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct WorkingFolderCase {
    const char* name;
    const char16_t* target;
    const char16_t* folder;
};

class WorkingFolder : public testing::TestWithParam<WorkingFolderCase> {};

TEST_P(WorkingFolder, IsTheTargetUpToItsLastBackslashOrColon) {
    EXPECT_EQ(ShellWorkingFolder(GetParam().target), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkingFolder,
    testing::Values(
        WorkingFolderCase{"FileInAFolder", u"D:\\docs\\a.txt", u"D:\\docs\\"},
        WorkingFolderCase{"FolderEndingInBackslash", u"D:\\docs\\", u"D:\\docs\\"},
        WorkingFolderCase{"Root", u"C:\\", u"C:\\"},
        WorkingFolderCase{"WebAddress", u"https://example.com/a/b", u"https:"},
        WorkingFolderCase{"WebAddressWithPort", u"http://example.com:8080/x", u"http://example.com:"},
        WorkingFolderCase{"BareName", u"notes.txt", u""},
        WorkingFolderCase{"Empty", u"", u""},
        WorkingFolderCase{"DriveRelative", u"C:a.txt", u"C:"},
        WorkingFolderCase{"ColonAfterLastBackslash", u"D:\\x\\y:z", u"D:\\x\\y:"},
        WorkingFolderCase{"BackslashAfterColon", u"x:y\\z", u"x:y\\"},
        WorkingFolderCase{"ForwardSlashesAreNotSeparators", u"a/b/c.txt", u""},
        WorkingFolderCase{"UncPath", u"\\\\server\\share\\f.txt", u"\\\\server\\share\\"},
        WorkingFolderCase{"Chinese", u"E:\\资料\\报告.doc", u"E:\\资料\\"}),
    [](const testing::TestParamInfo<WorkingFolderCase>& info) {
        return std::string(info.param.name);
    });

// Takes the requests instead of the shell and answers each with `answer`, in a process that is
// not elevated.
struct Shell : testing::Test {
    // Above 32, so a test that doesn't set it gets an accepted request.
    std::intptr_t answer = 42;
    std::vector<platform::ShellRequest> requests;
    // The hooks found at SetUp, held until TearDown hands them back.
    platform::ShellExecutor previous;
    platform::ElevationQuery previousElevation;

    void SetUp() override {
        // The lambda reads `answer` when the request comes, not when it is installed, so a test
        // may still change it after SetUp.
        previous = platform::SetShellExecuteForTests([this](const platform::ShellRequest& r) {
            requests.push_back(r);
            return answer;
        });
        // Fixed here so that the outcome doesn't depend on the rights the test run itself has.
        previousElevation = platform::SetElevationForTests([] { return platform::Elevation::No; });
    }
    void TearDown() override {
        // Must happen before the fixture is destroyed: the installed lambda holds `this`.
        platform::SetShellExecuteForTests(std::move(previous));
        platform::SetElevationForTests(std::move(previousElevation));
    }
};

TEST_F(Shell, PassesTargetParametersAndWorkingFolder) {
    // The quotes inside the parameters must arrive unchanged, and the parameters have no effect on
    // the folder.
    EXPECT_TRUE(ShellOpen(u"D:\\docs\\a.txt", u"-x \"y z\""));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, u"D:\\docs\\a.txt");
    EXPECT_EQ(requests[0].parameters, u"-x \"y z\"");
    EXPECT_EQ(requests[0].folder, u"D:\\docs\\");
}

TEST_F(Shell, BareNameGetsAnEmptyWorkingFolder) {
    EXPECT_TRUE(ShellOpen(u"readme.txt", u""));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, u"readme.txt");
    EXPECT_EQ(requests[0].folder, u"");
    EXPECT_EQ(requests[0].parameters, u"");
}

TEST_F(Shell, FolderEndingInBackslashIsBothTargetAndWorkingFolder) {
    // The trailing backslash is kept in the target, and since nothing follows it the folder is the
    // whole target.
    EXPECT_TRUE(ShellOpen(u"D:\\项目\\", u""));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, u"D:\\项目\\");
    EXPECT_EQ(requests[0].folder, u"D:\\项目\\");
}

struct ResultCase {
    std::intptr_t shellResult;
    bool accepted;
};

// Shell already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ShellResult : public Shell, public testing::WithParamInterface<ResultCase> {};

TEST_P(ShellResult, IsAcceptedOnlyAboveThirtyTwo) {
    answer = GetParam().shellResult;
    EXPECT_EQ(ShellOpen(u"C:\\a.txt", u""), GetParam().accepted);
    EXPECT_EQ(requests.size(), 1u); // one call, no retry
}

// 32 and 33 are the two sides of the limit. The negative rows need a signed comparison, as an
// unsigned one would take -1 for a huge, accepted value. INTPTR_MAX needs the full width: cut to
// 32 bits on a 64-bit build it would become -1 and be refused.
INSTANTIATE_TEST_SUITE_P(Cases, ShellResult,
                         testing::Values(ResultCase{0, false}, ResultCase{2, false},
                                         ResultCase{5, false}, ResultCase{31, false},
                                         ResultCase{32, false}, ResultCase{33, true},
                                         ResultCase{42, true}, ResultCase{-1, false},
                                         ResultCase{INTPTR_MIN, false},
                                         ResultCase{INTPTR_MAX, true}));

// The way a request goes, elevated or not (or not known), with a desktop shell that takes it,
// refuses it or is not there: the request reaches at most one of the two executors, and a program
// that is, or may be, elevated never opens by itself.
struct RouteCase {
    const char* name;
    platform::Elevation elevation;
    std::optional<std::intptr_t> desktopAnswer; // nothing: no desktop shell
    std::intptr_t directAnswer;
    OpenRoute route;
    bool accepted;
    int directRequests;
    int desktopRequests;
};

class Route : public Shell, public testing::WithParamInterface<RouteCase> {
  protected:
    std::vector<platform::ShellRequest> desktopRequests;
    platform::DesktopShellExecutor previousDesktop;
    // Shell::SetUp goes first because it saves the real elevation query and installs one that says
    // No. The query set here replaces that one, and its return value is dropped since the one to
    // restore is already kept.
    void SetUp() override {
        Shell::SetUp();
        answer = GetParam().directAnswer;
        platform::SetElevationForTests([this] { return GetParam().elevation; });
        previousDesktop = platform::SetDesktopShellForTests([this](const platform::ShellRequest& r) {
            desktopRequests.push_back(r);
            return GetParam().desktopAnswer;
        });
    }
    // Undoes SetUp in reverse; the base then restores the direct executor and the elevation query.
    void TearDown() override {
        platform::SetDesktopShellForTests(std::move(previousDesktop));
        Shell::TearDown();
    }
};

TEST_P(Route, ElevatedOpensThroughTheDesktopShellOrNotAtAll) {
    const OpenOutcome outcome = ShellOpenRouted(u"D:\\docs\\a.txt", u"");
    EXPECT_EQ(outcome.route, GetParam().route);
    EXPECT_EQ(outcome.accepted, GetParam().accepted);
    EXPECT_EQ(int(requests.size()), GetParam().directRequests);
    EXPECT_EQ(int(desktopRequests.size()), GetParam().desktopRequests);
    // Runs zero times in the rows that open directly; otherwise the desktop shell must get the
    // same folder as a direct request would.
    for (const auto& r : desktopRequests) {
        EXPECT_EQ(r.target, u"D:\\docs\\a.txt");
        EXPECT_EQ(r.parameters, u"");
        EXPECT_EQ(r.folder, u"D:\\docs\\");
    }
}

using platform::Elevation;

// A missing desktop shell still counts one desktop request, because the fake records it before
// answering nothing. The elevated rows give the direct executor a good answer, 42, so a wrong
// fallback to it would show in both `accepted` and the direct count.
INSTANTIATE_TEST_SUITE_P(
    Cases, Route,
    testing::Values(
        RouteCase{"NotElevatedOpensDirectly", Elevation::No, std::intptr_t(42), 42, OpenRoute::Direct, true, 1, 0},
        RouteCase{"NotElevatedDirectFailure", Elevation::No, std::intptr_t(42), 2, OpenRoute::Direct, false, 1, 0},
        RouteCase{"ElevatedGoesToTheDesktopShell", Elevation::Yes, std::intptr_t(33), 42, OpenRoute::DesktopShell,
                  true, 0, 1},
        RouteCase{"ElevatedRefusedByTheDesktopShellIsNotOpenedDirectly", Elevation::Yes, std::intptr_t(5), 42,
                  OpenRoute::DesktopShell, false, 0, 1},
        RouteCase{"ElevatedWithoutDesktopShellOpensNothing", Elevation::Yes, std::nullopt, 42, OpenRoute::Refused,
                  false, 0, 1},
        RouteCase{"UnknownElevationGoesToTheDesktopShell", Elevation::Unknown, std::intptr_t(33), 42,
                  OpenRoute::DesktopShell, true, 0, 1},
        RouteCase{"UnknownElevationWithoutDesktopShellOpensNothing", Elevation::Unknown, std::nullopt, 42,
                  OpenRoute::Refused, false, 0, 1}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(Shell, TheHomePageTakesTheSameRouteAsAFile) {
    platform::SetElevationForTests([] { return platform::Elevation::Yes; });
    std::vector<std::u16string> desktop;
    auto previousDesktop = platform::SetDesktopShellForTests([&](const platform::ShellRequest& r) {
        desktop.push_back(r.target);
        return std::optional<std::intptr_t>(33);
    });
    EXPECT_TRUE(ShellOpen(u"https://example.com/", u""));
    // Taken out before `desktop` goes out of scope, as the lambda holds it by reference. The check
    // above is an EXPECT, which carries on after a failure; an ASSERT there would return early and
    // leave the lambda installed.
    platform::SetDesktopShellForTests(std::move(previousDesktop));
    EXPECT_EQ(desktop, (std::vector<std::u16string>{u"https://example.com/"}));
    EXPECT_TRUE(requests.empty());
}

} // namespace
