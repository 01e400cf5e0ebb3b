#include "platform/shell.h"
#include "syshelpers/shell_open.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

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

// Takes the requests instead of the shell and answers each with `answer`.
struct Shell : testing::Test {
    std::intptr_t answer = 42;
    std::vector<platform::ShellRequest> requests;
    platform::ShellExecutor previous;

    void SetUp() override {
        previous = platform::SetShellExecuteForTests([this](const platform::ShellRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    void TearDown() override { platform::SetShellExecuteForTests(std::move(previous)); }
};

TEST_F(Shell, PassesTargetParametersAndWorkingFolder) {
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
    EXPECT_TRUE(ShellOpen(u"D:\\项目\\", u""));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, u"D:\\项目\\");
    EXPECT_EQ(requests[0].folder, u"D:\\项目\\");
}

struct ResultCase {
    std::intptr_t shellResult;
    bool accepted;
};

class ShellResult : public Shell, public testing::WithParamInterface<ResultCase> {};

TEST_P(ShellResult, IsAcceptedOnlyAboveThirtyTwo) {
    answer = GetParam().shellResult;
    EXPECT_EQ(ShellOpen(u"C:\\a.txt", u""), GetParam().accepted);
    EXPECT_EQ(requests.size(), 1u); // one call, no retry
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellResult,
                         testing::Values(ResultCase{0, false}, ResultCase{2, false},
                                         ResultCase{5, false}, ResultCase{31, false},
                                         ResultCase{32, false}, ResultCase{33, true},
                                         ResultCase{42, true}, ResultCase{-1, false},
                                         ResultCase{INTPTR_MIN, false},
                                         ResultCase{INTPTR_MAX, true}));

} // namespace
