/*
 * Tests what happens when a result row is clicked or opened, with the window, the shell, the
 * elevation query and the disk's file ids replaced by fakes. A row leads from its entry in
 * ResultList through the parent numbers in DirList to a full path. A click just shows that path;
 * opening first checks the names on the way, then compares the file id on disk with the indexed
 * number, and only then calls the shell. A refusal at either check puts its reason in panel 1. The
 * tests share one global state, which the fixture refills before each test and clears afterwards.
 */
#include "mainwindow/row_actions.h"
#include "mainwindow/search_state.h"
#include "platform/file_identity.h"
#include "platform/shell.h"
#include "scan/assigned_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The index and the results the code under test works on.
SearchState state;

// Stands in for the window: tests set the selection and the drive text, and status texts pile up
// in shown in the order they were set. Clear shown between two actions to tell their texts apart.
struct FakeView : RowActionView {
    long selected = -1;
    std::u16string drive = u"D:\\";
    std::vector<std::pair<int, std::u16string>> shown;
    long SelectedRow() override { return selected; }
    std::u16string DriveText() override { return drive; }
    void SetStatusText(int panel, const std::u16string& text) override { shown.emplace_back(panel, text); }
};

// An index of D: with docs\2019 and a few results in it; the shell's requests are recorded, and
// the disk holds exactly the index's entries under their numbers (`disk`, path to file id).
struct RowActions : testing::Test {
    FakeView view;
    std::vector<platform::ShellRequest> opened;
    // The three previous hooks are kept so that TearDown can put them back. The replacements
    // capture this and must not stay installed after the fixture is gone.
    platform::ShellExecutor previous;
    platform::ElevationQuery previousElevation;
    platform::FileIdReader previousIds;
    // The keys must match the requested paths character for character, and folders are asked for
    // with their trailing backslash.
    std::map<std::u16string, std::uint64_t> disk{{u"D:\\", 5},
                                                 {u"D:\\docs\\", 200},
                                                 {u"D:\\docs\\2019\\", 201},
                                                 {u"D:\\a.txt", 100},
                                                 {u"D:\\docs\\2019\\报告.doc", 101},
                                                 {u"D:\\docs\\photos.2019", 202}};
    std::vector<std::u16string> idRequests;

    void SetUp() override {
        // The lists are global, so entries from an earlier test would shift the row numbers.
        state.DirList.clear();
        state.ResultList.clear();
        // The arguments are name, own number and parent number, and 5 is the root. Row 1 below is
        // number 101 in folder 201, which lies in 200, which lies in 5: D:\docs\2019\报告.doc.
        state.DirList.append(u"docs", 200, 5);
        state.DirList.append(u"2019", 201, 200);
        state.ResultList.append(u"a.txt", 100, 5);
        state.ResultList.append(u"报告.doc", 101, 201);
        state.ResultList.append(u"photos.2019", 202, 200);
        previous = platform::SetShellExecuteForTests([this](const platform::ShellRequest& r) {
            opened.push_back(r);
            // ShellExecute reports success with values above 32, so 42 stands for a request that
            // worked.
            return std::intptr_t(42);
        });
        // A fixed answer keeps the results independent of the account that runs the tests.
        previousElevation = platform::SetElevationForTests([] { return false; });
        previousIds = platform::SetFileIdForTests([this](const std::u16string& path, std::uint64_t& id) {
            idRequests.push_back(path);
            const auto found = disk.find(path);
            // Any path not on the fake disk gets a non-zero error code, and id is left untouched.
            if (found == disk.end()) return std::uint32_t(2);
            id = found->second;
            return std::uint32_t(0);
        });
    }
    void TearDown() override {
        platform::SetShellExecuteForTests(std::move(previous));
        platform::SetElevationForTests(std::move(previousElevation));
        platform::SetFileIdForTests(std::move(previousIds));
        state.DirList.clear();
        state.ResultList.clear();
    }
    std::vector<std::u16string> Targets() const {
        std::vector<std::u16string> targets;
        for (const auto& r : opened) targets.push_back(r.target);
        return targets;
    }
};

TEST_F(RowActions, ClickShowsTheFullPathOfTheSelectedRow) {
    view.selected = 1;
    ShowSelectedPath(view, state);
    EXPECT_EQ(view.shown, (std::vector<std::pair<int, std::u16string>>{{1, u"D:\\docs\\2019\\报告.doc"}}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(RowActions, OpenTakesTheFullPathAndFolderTakesTheFolderWithEmptyParameters) {
    view.selected = 2;
    OpenSelectedEntry(view, state);
    OpenSelectedFolder(view, state);
    // Row 2 lies in docs itself. Its name looks like a file with an extension but its kind plays
    // no part: the second action opens the folder that holds it.
    EXPECT_EQ(Targets(), (std::vector<std::u16string>{u"D:\\docs\\photos.2019", u"D:\\docs\\"}));
    for (const auto& r : opened) EXPECT_EQ(r.parameters, u"");
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(RowActions, TheLetterIsTheDriveBoxsFirstCharacterNow) {
    view.selected = 0;
    // The drive text is changed after the index was filled, and its letter is used as it stands,
    // without turning it into a capital.
    view.drive = u"e:\\";
    ShowSelectedPath(view, state);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].second, u"e:\\a.txt");
}

// A situation in which no row or no drive letter is available, so the actions must neither show a
// text nor call the shell.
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
    // The row number stays selected while the results are gone, as when a window still holds an
    // old selection.
    if (GetParam().emptyResults) state.ResultList.clear();
    ShowSelectedPath(view, state);
    OpenSelectedEntry(view, state);
    OpenSelectedFolder(view, state);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(opened.empty());
}

// SetUp fills rows 0 to 2, so 3 is the first row past the end.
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
    // The global lists hold other entries at row 0, so a function that looked there instead of at
    // its arguments would give a different path. The drive is passed as a bare letter, and the
    // colon and backslash are added.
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

TEST_F(RowActions, OpenChecksTheFileAndFolderChecksTheFolderAgainstTheirNumbers) {
    view.selected = 1;
    OpenSelectedEntry(view, state);
    OpenSelectedFolder(view, state);
    // Each action asks for the id of exactly the path it is about to open: the file for the first,
    // its folder for the second.
    EXPECT_EQ(idRequests, (std::vector<std::u16string>{u"D:\\docs\\2019\\报告.doc", u"D:\\docs\\2019\\"}));
    EXPECT_EQ(Targets(), (std::vector<std::u16string>{u"D:\\docs\\2019\\报告.doc", u"D:\\docs\\2019\\"}));
}

// What is on disk now against what the index says: each case changes the disk, then runs the two
// opening actions on row 1 (D:\docs\2019\报告.doc, 101, in folder 201).
struct DiskCase {
    const char* name;
    std::u16string path;        // changed on disk
    // The id replaces or adds the disk's entry for path; without a value the entry is erased.
    std::optional<std::uint64_t> id; // its id now; nothing: it is gone
    bool fileOpened;
    bool folderOpened;
};

class RowActionsOnChangedDisk : public RowActions, public testing::WithParamInterface<DiskCase> {};

TEST_P(RowActionsOnChangedDisk, OpenOnlyWhatIsStillTheEntry) {
    if (GetParam().id)
        disk[GetParam().path] = *GetParam().id;
    else
        disk.erase(GetParam().path);
    view.selected = 1;
    OpenSelectedEntry(view, state);
    // Taken before the folder action runs, because both actions report into the same list and a
    // later look could not tell whose refusal it was.
    const bool fileRefused = !view.shown.empty();
    OpenSelectedFolder(view, state);
    std::vector<std::u16string> expected;
    if (GetParam().fileOpened) expected.push_back(u"D:\\docs\\2019\\报告.doc");
    if (GetParam().folderOpened) expected.push_back(u"D:\\docs\\2019\\");
    EXPECT_EQ(Targets(), expected);
    EXPECT_EQ(fileRefused, !GetParam().fileOpened);
    // One text is expected for each action that was refused. With a replaced file, the file is
    // refused and the folder opens, so there is exactly one.
    const std::size_t refusals = (GetParam().fileOpened ? 0 : 1) + (GetParam().folderOpened ? 0 : 1);
    ASSERT_EQ(view.shown.size(), refusals);
    for (const auto& [panel, text] : view.shown) {
        EXPECT_EQ(panel, 1);
        EXPECT_EQ(text, kIndexOutOfDateText);
    }
}

// The file and its folder are checked independently, so a change to one does not stop the other
// from opening. The last case shows that the whole 64-bit id is compared: (2 << 48) | 101 has the
// same record number as 101 but another sequence number.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowActionsOnChangedDisk,
    testing::Values(DiskCase{"Unchanged", u"D:\\docs\\2019\\报告.doc", 101, true, true},
                    DiskCase{"FileReplaced", u"D:\\docs\\2019\\报告.doc", 777, false, true},
                    DiskCase{"FileRenamedAway", u"D:\\docs\\2019\\报告.doc", std::nullopt, false, true},
                    DiskCase{"FolderReplaced", u"D:\\docs\\2019\\", 778, true, false},
                    DiskCase{"FolderGone", u"D:\\docs\\2019\\", std::nullopt, true, false},
                    DiskCase{"FileIdDiffersInTheSequenceNumberOnly", u"D:\\docs\\2019\\报告.doc",
                             (std::uint64_t(2) << 48) | 101, false, true}),
    [](const testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

TEST_F(RowActions, AnotherDriveInTheBoxIsOutOfDateNotOpened) {
    view.selected = 0;
    view.drive = u"E:\\";
    // Row 0 is number 100 in the index, and this file has id 9. The path exists, so the refusal
    // can only come from the comparison of ids.
    disk[u"E:\\a.txt"] = 9; // a file of the same name, another file
    OpenSelectedEntry(view, state);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(view.shown, (std::vector<std::pair<int, std::u16string>>{{1, kIndexOutOfDateText}}));
}

TEST_F(RowActions, NumbersTheFolderWalkAssignedAreOpenedUnchecked) {
    // Numbers with this tag were given out by the scan and are not ids from the disk, so there is
    // nothing to compare them with. Neither path is on the fake disk, and a check would have
    // refused them.
    const std::uint64_t file = kAssignedReferenceTag | 7, folder = kAssignedReferenceTag | 8;
    state.DirList.append(u"walked", folder, 5);
    state.ResultList.append(u"same.txt", file, folder);
    view.selected = 3;
    OpenSelectedEntry(view, state);
    OpenSelectedFolder(view, state);
    EXPECT_EQ(Targets(), (std::vector<std::u16string>{u"D:\\walked\\same.txt", u"D:\\walked\\"}));
    EXPECT_TRUE(idRequests.empty());
    EXPECT_TRUE(view.shown.empty());
}

// An assigned number is recognised by its upper bits as a whole: 0xFFFFFF0000000001 is one, while
// 0xFFFFFE0000000001, one bit less, and 0x8000000000000000, with just the top bit set, are not.
// Such near misses go through the disk check and fail there if the path does not exist.
TEST_F(RowActions, AnOrdinaryNumberIsCheckedEvenWhenNoFileCarriesIt) {
    EXPECT_FALSE(IsAssignedReference(0));
    EXPECT_FALSE(IsAssignedReference(0x0005000000000005u));
    EXPECT_FALSE(IsAssignedReference(0x7FFFFFFFFFFFFFFFu));
    EXPECT_FALSE(IsAssignedReference(0x8000000000000000u));
    EXPECT_FALSE(IsAssignedReference(0xFFFFFE0000000001u));
    EXPECT_TRUE(IsAssignedReference(0xFFFFFF0000000001u));
    EXPECT_FALSE(PathIsEntry(u"D:\\nothing", 0));
    EXPECT_FALSE(PathIsEntry(u"D:\\nothing", 0x8000000000000000u));
    EXPECT_TRUE(PathIsEntry(u"D:\\nothing", kAssignedReferenceTag));
    EXPECT_TRUE(PathIsEntry(u"D:\\a.txt", 100));
    EXPECT_FALSE(PathIsEntry(u"D:\\a.txt", 101));
}

// Hostile names, in the entry or in a folder on its way: the opening actions refuse them with the
// reason in panel 1 and ask neither the disk nor the shell; a click shows the path with the hidden
// characters spelled out.
struct HostileCase {
    // One bad name, either the entry's or its folder's, with the fault expected for it and the
    // path a click shows.
    const char* name;
    std::u16string fileName;
    std::u16string folderName; // the entry's folder, in the root
    NameFault fault;
    bool folderOpens;          // the fault is in the entry's own name: its folder still opens
    std::u16string shownPath;
};

class RowActionsRefuse : public RowActions, public testing::WithParamInterface<HostileCase> {};

using namespace std::string_literals;

TEST_P(RowActionsRefuse, NothingIsOpenedAndPanelOneSaysWhy) {
    state.DirList.append(GetParam().folderName, 300, 5);
    state.ResultList.append(GetParam().fileName, 301, 300);
    // The fake disk holds the entry under its right number, so the id check would let it pass and
    // a refusal can only come from the name.
    disk[u"D:\\" + GetParam().folderName + u"\\" + GetParam().fileName] = 301;
    disk[u"D:\\" + GetParam().folderName + u"\\"] = 300; // the folder itself, for the empty name
    // The appended result comes after the three from SetUp, which makes it row 3.
    view.selected = 3;

    ShowSelectedPath(view, state);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0], std::make_pair(1, GetParam().shownPath));

    view.shown.clear();
    OpenSelectedEntry(view, state);
    EXPECT_TRUE(opened.empty());
    // No id request means that the names are checked before the disk is asked, so a bad path does
    // not even reach the file system.
    EXPECT_TRUE(idRequests.empty());
    EXPECT_EQ(view.shown, (std::vector<std::pair<int, std::u16string>>{{1, RefusedNameText(GetParam().fault)}}));

    view.shown.clear();
    OpenSelectedFolder(view, state);
    // Opening the folder looks at the folder names alone. A fault in the entry's own name does not
    // stop it, but one in a folder name stops both actions with the same reason.
    if (GetParam().folderOpens) {
        EXPECT_EQ(Targets(), (std::vector<std::u16string>{u"D:\\" + GetParam().folderName + u"\\"}));
        EXPECT_TRUE(view.shown.empty());
    } else {
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(view.shown, (std::vector<std::pair<int, std::u16string>>{{1, RefusedNameText(GetParam().fault)}}));
    }
}

// An empty file name is refused because its path, D:\in\, is the folder itself and would open that
// instead. In the shown paths hidden characters appear as codes, while dots, colons and
// backslashes stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowActionsRefuse,
    testing::Values(
        HostileCase{"ClimbsOutOfItsFolder", u"a.pdf\\..\\..\\Public\\x.exe", u"in", NameFault::PathCharacter, true,
                    u"D:\\in\\a.pdf\\..\\..\\Public\\x.exe"},
        HostileCase{"NulBeforeAPdfExtension", u"evil.exe\0.pdf"s, u"in", NameFault::ControlCharacter, true,
                    u"D:\\in\\evil.exe<U+0000>.pdf"},
        HostileCase{"OverrideHidesTheExtension", u"invoice\u202Efdp.exe", u"in", NameFault::DirectionControl,
                    true, u"D:\\in\\invoice<U+202E>fdp.exe"},
        HostileCase{"IsolateInTheName", u"x\u2067y.txt", u"in", NameFault::DirectionControl, true,
                    u"D:\\in\\x<U+2067>y.txt"},
        HostileCase{"AlternateStream", u"a.txt:run.exe", u"in", NameFault::PathCharacter, true,
                    u"D:\\in\\a.txt:run.exe"},
        HostileCase{"TrailingDotDropsToAnotherFile", u"a.txt.", u"in", NameFault::TrailingDotOrSpace, true,
                    u"D:\\in\\a.txt."},
        HostileCase{"TrailingSpace", u"a.txt ", u"in", NameFault::TrailingDotOrSpace, true, u"D:\\in\\a.txt "},
        HostileCase{"DeviceName", u"con.txt", u"in", NameFault::DeviceName, true, u"D:\\in\\con.txt"},
        HostileCase{"EmptyNameWouldOpenTheFolder", u"", u"in", NameFault::Empty, true, u"D:\\in\\"},
        HostileCase{"FolderClimbsOut", u"a.txt", u"..\\..\\Windows", NameFault::PathCharacter, false,
                    u"D:\\..\\..\\Windows\\a.txt"},
        HostileCase{"FolderIsDotDot", u"a.txt", u"..", NameFault::TrailingDotOrSpace, false,
                    u"D:\\..\\a.txt"},
        HostileCase{"FolderWithOverride", u"a.txt", u"x\u202Eb", NameFault::DirectionControl, false,
                    u"D:\\x<U+202E>b\\a.txt"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Three names on one path are bad at first, and the folders are then repaired from the top down,
// so each round shows the next fault below. The last call passes false, which leaves the entry's
// own name out of the check.
TEST_F(RowActions, TheFirstBadNameFromTheTopDecides) {
    state.DirList.append(u"a\u202E", 300, 5);
    state.DirList.append(u"b.", 301, 300);
    state.ResultList.append(u"c:d", 302, 301);
    EXPECT_EQ(RowNameFault(3, state.ResultList, state.DirList, true), NameFault::DirectionControl);
    // Only the folders are rebuilt. The result stays in its list, so it is still row 3 and still
    // points to folder 301.
    state.DirList.clear();
    state.DirList.append(u"a", 300, 5);
    state.DirList.append(u"b.", 301, 300);
    EXPECT_EQ(RowNameFault(3, state.ResultList, state.DirList, true), NameFault::TrailingDotOrSpace);
    state.DirList.clear();
    state.DirList.append(u"a", 300, 5);
    state.DirList.append(u"b", 301, 300);
    EXPECT_EQ(RowNameFault(3, state.ResultList, state.DirList, true), NameFault::PathCharacter);
    EXPECT_EQ(RowNameFault(3, state.ResultList, state.DirList, false), NameFault::None);
}

TEST(RefusedNameTexts, EachFaultHasItsOwnText) {
    const std::vector<NameFault> faults = {NameFault::Empty, NameFault::PathCharacter,
                                           NameFault::ControlCharacter, NameFault::DirectionControl,
                                           NameFault::TrailingDotOrSpace, NameFault::DeviceName};
    std::vector<std::u16string> texts;
    for (NameFault f : faults) {
        const std::u16string text = RefusedNameText(f);
        EXPECT_FALSE(text.empty());
        // Looks for the text among those collected so far, so two faults sharing one text fail at
        // the second of them.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0);
        texts.push_back(text);
    }
    // None gives an empty text, so a caller must not use the text of an unfaulted name as a
    // message.
    EXPECT_EQ(RefusedNameText(NameFault::None), u"");
    EXPECT_EQ(RefusedNameText(NameFault::DirectionControl), u"名称含有文字方向控制符，不能打开");
    EXPECT_EQ(std::u16string(kIndexOutOfDateText), u"此条目的索引已过期，请新建文件索引");
}

} // namespace
