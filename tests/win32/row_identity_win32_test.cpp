// The opening actions on real files under the system's own file ids: an index entry made from a
// file is opened while the file is there, and not once it has been renamed or replaced.
#include "mainwindow/row_actions.h"
#include "mainwindow/search_state.h"
#include "platform/file_identity.h"
#include "platform/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The index and the results the code under test works on.
SearchState state;

namespace fs = std::filesystem;

struct View : RowActionView {
    std::u16string drive;
    std::vector<std::u16string> shown;
    long SelectedRow() override { return 0; }
    std::u16string DriveText() override { return drive; }
    void SetStatusText(int, const std::u16string& text) override { shown.push_back(text); }
};

std::uint64_t IdOf(const std::u16string& path) {
    std::uint64_t id = 0;
    EXPECT_EQ(platform::FileIdOf(path, id), 0u) << std::string(path.begin(), path.end());
    return id;
}

// An index of the temp folder's drive holding the folders down to the temp folder and one file in
// it, numbered with the ids the system gives them now; the shell's requests are recorded.
struct RealFiles : testing::Test {
    TempFolder folder;
    View view;
    std::vector<std::u16string> opened;
    platform::ShellExecutor previous;
    platform::ElevationQuery previousElevation;
    std::u16string file;

    void SetUp() override {
        previous = platform::SetShellExecuteForTests([this](const platform::ShellRequest& r) {
            opened.push_back(r.target);
            return std::intptr_t(42);
        });
        previousElevation = platform::SetElevationForTests([] { return false; });
        state.DirList.clear();
        state.ResultList.clear();
        std::ofstream(folder.host() / u"报告.txt") << "report";
        const std::u16string path = folder.windows(); // "C:\...\qlxq-test-N\"
        ASSERT_GE(path.size(), 3u);
        ASSERT_EQ(path.substr(1, 2), u":\\");
        view.drive = path.substr(0, 1);
        std::u16string prefix = path.substr(0, 3);
        std::uint64_t parent = IdOf(prefix);
        for (std::size_t start = 3, end; (end = path.find(u'\\', start)) != std::u16string::npos; start = end + 1) {
            const std::u16string name = path.substr(start, end - start);
            prefix += name + u"\\";
            const std::uint64_t id = IdOf(prefix);
            state.DirList.append(name, id, parent);
            parent = id;
        }
        file = path + u"报告.txt";
        state.ResultList.append(u"报告.txt", IdOf(file), parent);
    }
    void TearDown() override {
        platform::SetShellExecuteForTests(std::move(previous));
        platform::SetElevationForTests(std::move(previousElevation));
        state.DirList.clear();
        state.ResultList.clear();
    }
};

TEST_F(RealFiles, TheEntrysOwnFileAndFolderAreOpened) {
    OpenSelectedEntry(view, state);
    OpenSelectedFolder(view, state);
    EXPECT_EQ(opened, (std::vector<std::u16string>{file, folder.windows()}));
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(RealFiles, ARenamedFileIsNotOpenedUnderItsOldName) {
    fs::rename(folder.host() / u"报告.txt", folder.host() / u"报告 旧.txt");
    OpenSelectedEntry(view, state);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(view.shown, (std::vector<std::u16string>{kIndexOutOfDateText}));
}

TEST_F(RealFiles, AFileReplacedUnderTheSameNameIsNotOpened) {
    std::ofstream(folder.host() / "new.exe") << "another";
    fs::rename(folder.host() / u"报告.txt", folder.host() / "old.txt");
    fs::rename(folder.host() / "new.exe", folder.host() / u"报告.txt");
    OpenSelectedEntry(view, state);
    OpenSelectedFolder(view, state); // the folder is still the entry's
    EXPECT_EQ(opened, (std::vector<std::u16string>{folder.windows()}));
    EXPECT_EQ(view.shown, (std::vector<std::u16string>{kIndexOutOfDateText}));
}

TEST_F(RealFiles, AFolderReplacedUnderTheSameNameIsNotOpened) {
    // The folder list says the entry lies in "sub"; a new "sub" now stands there.
    fs::create_directory(folder.host() / "sub");
    const std::u16string sub = folder.windows() + u"sub\\";
    state.DirList.append(u"sub", IdOf(sub), state.DirList.fileReferenceNumber(state.DirList.size() - 1));
    std::ofstream(folder.host() / "sub" / "a.txt") << "a";
    state.ResultList.clear();
    state.ResultList.append(u"a.txt", IdOf(sub + u"a.txt"), IdOf(sub));
    fs::rename(folder.host() / "sub", folder.host() / "sub old");
    fs::create_directory(folder.host() / "sub");
    fs::rename(folder.host() / "sub old" / "a.txt", folder.host() / "sub" / "a.txt");
    OpenSelectedEntry(view, state);  // the file moved along: still the entry
    OpenSelectedFolder(view, state); // the folder is another one
    EXPECT_EQ(opened, (std::vector<std::u16string>{sub + u"a.txt"}));
    EXPECT_EQ(view.shown, (std::vector<std::u16string>{kIndexOutOfDateText}));
}

TEST_F(RealFiles, AnotherDriveLetterFindsNoSuchEntry) {
    view.drive = view.drive == u"Z" ? u"C" : u"Z";
    OpenSelectedEntry(view, state);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(view.shown, (std::vector<std::u16string>{kIndexOutOfDateText}));
}

} // namespace
