#include "mainwindow/row_path_texts.h"
#include "mainwindow/search_state.h"
#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

struct FakeView : RowActionView {
    long selected = -1;
    std::u16string drive = u"D:\\";
    std::vector<std::pair<int, std::u16string>> shown;
    long SelectedRow() override { return selected; }
    std::u16string DriveText() override { return drive; }
    void SetStatusText(int panel, const std::u16string& text) override { shown.emplace_back(panel, text); }
};

// The index of D: in memory. Rows: 0 a.txt in the root; 1 报告.doc in docs\2019; 2 lost.txt in
// "orphan", whose own folder is missing from the index; 3 a name with a direction override in
// docs\2019; 4 a plain name in a folder whose name holds an override; 5 a plain name in a folder
// whose name climbs out of it. The disk holds every entry of the index under its number.
struct RowPathTexts : testing::Test {
    static constexpr std::uint32_t kSerial = 0xD0D0;
    SearchState state;
    FakeView view;
    platform::FileIdReader previousIds;
    std::map<std::u16string, std::uint64_t> disk{{u"D:\\a.txt", 100}, {u"D:\\docs\\2019\\报告.doc", 101}};

    void SetUp() override {
        state.BeginIndex(u'D');
        state.DirList.append(u"docs", 200, 5);
        state.DirList.append(u"2019", 201, 200);
        state.DirList.append(u"x\u202Eb", 300, 5);
        state.DirList.append(u"..\\..\\Windows", 301, 5);
        state.DirList.append(u"orphan", 400, 998);
        state.ResultList.append(u"a.txt", 100, 5);
        state.ResultList.append(u"报告.doc", 101, 201);
        state.ResultList.append(u"lost.txt", 102, 400);
        state.ResultList.append(u"invoice\u202Efdp.exe", 103, 201);
        state.ResultList.append(u"a.txt", 104, 300);
        state.ResultList.append(u"a.txt", 105, 301);
        state.origin.volumeSerialKnown = true;
        state.origin.volumeSerial = kSerial;
        previousIds = platform::SetFileIdForTests([this](const std::u16string& path, platform::FileIdentity& identity) {
            // The system takes a drive letter in either case.
            std::u16string key = path;
            if (!key.empty() && key[0] >= u'a' && key[0] <= u'z') key[0] = char16_t(key[0] - u'a' + u'A');
            const auto found = disk.find(key);
            if (found == disk.end()) return std::uint32_t(2);
            identity.id = found->second;
            identity.volumeSerial = kSerial;
            return std::uint32_t(0);
        });
    }
    void TearDown() override { platform::SetFileIdForTests(std::move(previousIds)); }
};

struct RowCase {
    const char* name;
    long row;
    std::u16string box;                   // the drive box's text when the row is looked at
    std::u16string column;                // the folder column
    std::u16string tip;                   // the full path shown on hover
    std::u16string clicked;               // panel 1 after a click, as the row action shows it
    std::optional<std::u16string> copied; // what Ctrl+C copies
    std::u16string refusal;               // else what panel 1 says
};

class RowPathTextsOfRow : public RowPathTexts, public testing::WithParamInterface<RowCase> {};

TEST_P(RowPathTextsOfRow, ColumnTipAndCopy) {
    const RowCase& c = GetParam();
    view.drive = c.box;
    view.selected = c.row;
    EXPECT_EQ(FolderColumnText(state, std::size_t(c.row)), c.column);
    EXPECT_EQ(FullPathTipText(state, std::size_t(c.row)), c.tip);

    ShowSelectedPath(view, state);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0], std::make_pair(1, c.clicked));

    view.shown.clear();
    EXPECT_EQ(PathToCopy(view, state), c.copied);
    if (c.copied) {
        EXPECT_TRUE(view.shown.empty());
    } else {
        EXPECT_EQ(view.shown, (std::vector<std::pair<int, std::u16string>>{{1, c.refusal}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowPathTextsOfRow,
    testing::Values(
        RowCase{"Root", 0, u"D:\\", u"D:\\", u"D:\\a.txt", u"D:\\a.txt", u"D:\\a.txt", u""},
        RowCase{"Deep", 1, u"D:\\", u"D:\\docs\\2019\\", u"D:\\docs\\2019\\报告.doc",
                u"D:\\docs\\2019\\报告.doc", u"D:\\docs\\2019\\报告.doc", u""},
        RowCase{"BoxInLowerCaseIsTheSameDrive", 1, u"d:\\", u"D:\\docs\\2019\\", u"D:\\docs\\2019\\报告.doc",
                u"d:\\docs\\2019\\报告.doc", u"d:\\docs\\2019\\报告.doc", u""},
        // The chain breaks above "orphan": the column shows what is known, the path names no file.
        RowCase{"BrokenChain", 2, u"D:\\", u"D:\\orphan\\", u"D:\\orphan\\lost.txt", u"D:\\orphan\\lost.txt",
                std::nullopt, kIndexOutOfDateText},
        RowCase{"OverrideInTheName", 3, u"D:\\", u"D:\\docs\\2019\\", u"D:\\docs\\2019\\invoice<U+202E>fdp.exe",
                u"D:\\docs\\2019\\invoice<U+202E>fdp.exe", std::nullopt,
                RefusedNameText(NameFault::DirectionControl)},
        RowCase{"OverrideInAFolder", 4, u"D:\\", u"D:\\x<U+202E>b\\", u"D:\\x<U+202E>b\\a.txt",
                u"D:\\x<U+202E>b\\a.txt", std::nullopt, RefusedNameText(NameFault::DirectionControl)},
        RowCase{"FolderClimbsOut", 5, u"D:\\", u"D:\\..\\..\\Windows\\", u"D:\\..\\..\\Windows\\a.txt",
                u"D:\\..\\..\\Windows\\a.txt", std::nullopt, RefusedNameText(NameFault::PathCharacter)},
        // The box changed after the search: the column keeps the drive the rows are of, a click
        // shows the box's letter, and nothing of another drive is copied.
        RowCase{"DriveBoxChangedAfterTheSearch", 1, u"E:\\", u"D:\\docs\\2019\\", u"D:\\docs\\2019\\报告.doc",
                u"E:\\docs\\2019\\报告.doc", std::nullopt, kAnotherDriveText}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST_F(RowPathTexts, AFileOfTheSameNameOnTheBoxsDriveIsNotCopied) {
    disk[u"E:\\docs\\2019\\报告.doc"] = 101; // even under the same number
    view.drive = u"E:\\";
    view.selected = 1;
    EXPECT_EQ(PathToCopy(view, state), std::nullopt);
    EXPECT_EQ(view.shown, (std::vector<std::pair<int, std::u16string>>{{1, kAnotherDriveText}}));
}

// Where a row action does nothing, the copy does nothing and says nothing; the columns of a row
// without an element are empty.
TEST_F(RowPathTexts, NothingBehindTheRowGivesNothing) {
    struct Case {
        long row;
        std::u16string box;
    };
    for (const Case& c : {Case{-1, u"D:\\"}, Case{6, u"D:\\"}, Case{0, u""}}) {
        view.selected = c.row;
        view.drive = c.box;
        EXPECT_EQ(PathToCopy(view, state), std::nullopt) << c.row;
    }
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(FolderColumnText(state, 6), u"");
    EXPECT_EQ(FullPathTipText(state, 6), u"");
    // No index in memory: nothing to say where a row is.
    state.ForgetIndex();
    EXPECT_EQ(FolderColumnText(state, 0), u"");
    EXPECT_EQ(FullPathTipText(state, 0), u"");
}

TEST_F(RowPathTexts, AControlCharacterInAFolderIsSpelledOutInTheColumn) {
    state.DirList.append(u"tab\there\0nul"s, 500, 5);
    state.ResultList.append(u"f", 106, 500);
    EXPECT_EQ(FolderColumnText(state, 6), u"D:\\tab<U+0009>here<U+0000>nul\\");
}

} // namespace
