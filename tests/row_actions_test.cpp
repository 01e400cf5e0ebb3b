#include "mainwindow/row_actions.h"
#include "mainwindow/shared_state.h"
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FakeView : RowActionView {
    long selected = -1;
    std::u16string drive = u"D:\\";
    std::vector<std::pair<int, std::u16string>> shown;
    long SelectedRow() override { return selected; }
    std::u16string DriveText() override { return drive; }
    void SetStatusText(int panel, const std::u16string& text) override { shown.emplace_back(panel, text); }
};

// An index of D: with docs\2019 and a few results in it; the shell's requests are recorded.
struct RowActions : testing::Test {
    FakeView view;
    std::vector<platform::ShellRequest> opened;
    platform::ShellExecutor previous;

    void SetUp() override {
        DirList.clear();
        ResultList.clear();
        DirList.append(u"docs", 200, 5);
        DirList.append(u"2019", 201, 200);
        ResultList.append(u"a.txt", 100, 5);
        ResultList.append(u"报告.doc", 101, 201);
        ResultList.append(u"photos.2019", 202, 200);
        previous = platform::SetShellExecuteForTests([this](const platform::ShellRequest& r) {
            opened.push_back(r);
            return std::intptr_t(42);
        });
    }
    void TearDown() override {
        platform::SetShellExecuteForTests(std::move(previous));
        DirList.clear();
        ResultList.clear();
    }
    std::vector<std::u16string> Targets() const {
        std::vector<std::u16string> targets;
        for (const auto& r : opened) targets.push_back(r.target);
        return targets;
    }
};

TEST_F(RowActions, ClickShowsTheFullPathOfTheSelectedRow) {
    view.selected = 1;
    ShowSelectedPath(view);
    EXPECT_EQ(view.shown, (std::vector<std::pair<int, std::u16string>>{{1, u"D:\\docs\\2019\\报告.doc"}}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(RowActions, OpenTakesTheFullPathAndFolderTakesTheFolderWithEmptyParameters) {
    view.selected = 2;
    OpenSelectedEntry(view);
    OpenSelectedFolder(view);
    EXPECT_EQ(Targets(), (std::vector<std::u16string>{u"D:\\docs\\photos.2019", u"D:\\docs\\"}));
    for (const auto& r : opened) EXPECT_EQ(r.parameters, u"");
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(RowActions, TheLetterIsTheDriveBoxsFirstCharacterNow) {
    view.selected = 0;
    view.drive = u"e:\\";
    ShowSelectedPath(view);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].second, u"e:\\a.txt");
}

struct NothingCase {
    const char* name;
    long selected;
    const char16_t* drive;
    bool emptyResults;
};

class RowActionsDoNothing : public RowActions, public testing::WithParamInterface<NothingCase> {};

TEST_P(RowActionsDoNothing, NoneOfTheFourActs) {
    view.selected = GetParam().selected;
    view.drive = GetParam().drive;
    if (GetParam().emptyResults) ResultList.clear();
    ShowSelectedPath(view);
    OpenSelectedEntry(view);
    OpenSelectedFolder(view);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(opened.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowActionsDoNothing,
    testing::Values(NothingCase{"NoSelection", -1, u"D:\\", false},
                    NothingCase{"RowPastTheResults", 3, u"D:\\", false},
                    NothingCase{"OldRowWhileResultsAreEmpty", 0, u"D:\\", true},
                    NothingCase{"EmptyDriveBox", 0, u"", false}),
    [](const testing::TestParamInfo<NothingCase>& info) { return std::string(info.param.name); });

TEST_F(RowActions, PathsOfRowUsesTheListsItIsGiven) {
    Tfileinfos1 results, dirs;
    results.append(u"x", 1, 7);
    dirs.append(u"seven", 7, 5);
    const auto paths = PathsOfRow(0, u"Z", results, dirs);
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(paths->folder, u"Z:\\seven\\");
    EXPECT_EQ(paths->full, u"Z:\\seven\\x");
}

TEST_F(RowActions, HomePageIsOpenedWithEmptyParameters) {
    OpenMakerHomePage();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].target, kMakerHomePage);
    EXPECT_EQ(opened[0].parameters, u"");
}

} // namespace
