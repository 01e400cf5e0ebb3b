// Following the index between searches: a scanned index caught up from its change journal when it
// is loaded and once a second after (the simulated volume's journal), a walked one through a watch
// of its tree (a real temporary tree read as drive C:, its watch scripted); what cannot be followed
// starts a fresh build in the background.
#include "mainwindow/journal_catch_up.h"
#include "mainwindow/live_index.h"
#include "mainwindow/search_command.h"
#include "mainwindow/search_state.h"
#include "platform/module_path.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_volume.h"
#include "platform/text.h"
#include "support/fake_search_view.h"
#include "support/folder_lister_stub.h"
#include "support/scripted_folder_watch.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Stage = sim::SimVolumeState::Stage;

std::string U8(const std::u16string& s) {
    return platform::ToUtf8(s);
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

using FakeView = FakeSearchView;

// Counts the messages the live index asks the window to post.
struct Posted {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    void Post() {
        std::lock_guard lock(mutex);
        ++count;
        arrived.notify_all();
    }
    bool WaitFor(int n) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return count >= n; });
    }
};

// Drive C: is a simulated NTFS volume with a change journal: scanned, saved, and the program
// started again after changes.
class JournalFollow : public testing::Test {
  protected:
    void SetUp() override {
        platform::SetModuleFileNameForTests(exe_.windows() + u"qlxq.exe");
        volume_->fileSystem = fs_;
        docs_ = fs_->createFolder(sim::SimFileSystem::kRoot, u"docs");
        old_ = fs_->createFile(docs_, u"old.log.txt");
        fs_->createFile(docs_, u"keep.txt");
        FakeView first;
        first.newIndex = true;
        Button4Click(first, state_);
        EXPECT_EQ(state_.origin.build, IndexBuild::Scanned);
        EXPECT_NE(state_.origin.journalId, 0u);
        state_.Clear();
    }
    void TearDown() override {
        live_.StopBackgroundWork();
        platform::SetModuleFileNameForTests(u"");
    }

    TempFolder exe_;
    std::shared_ptr<sim::SimFileSystem> fs_ = std::make_shared<sim::SimFileSystem>();
    std::shared_ptr<sim::SimVolumeState> volume_ = std::make_shared<sim::SimVolumeState>();
    sim::SimVolumeInstall install_{u'C', volume_};
    std::uint64_t docs_ = 0, old_ = 0;
    SearchState state_;
    Posted rebuilt_;
    LiveIndex live_{[this] { rebuilt_.Post(); }};
};

TEST_F(JournalFollow, ASavedScannedIndexIsCaughtUpFromTheJournalBeforeItIsSearched) {
    fs_->createFile(docs_, u"notes-2027.txt");
    fs_->remove(old_);
    FakeView view;
    Button4Click(view, state_);
    EXPECT_EQ(Sorted(view.rows), Sorted({u"keep.txt", u"notes-2027.txt"}));
    EXPECT_EQ(U8(view.Last(1)).rfind("已按变更日志将保存的索引更新到最新（", 0), 0u) << U8(view.Last(1));
    EXPECT_TRUE(state_.dirty);
    live_.AfterRun(view, state_);
    EXPECT_FALSE(live_.Rebuilding()); // caught up: nothing to build anew

    // Once a second after: new records are applied and the results follow; none, nothing runs.
    const int clears = view.clears;
    live_.Poll(view, state_);
    EXPECT_EQ(view.clears, clears);
    fs_->createFile(docs_, u"later.txt");
    fs_->rename(docs_, u"papers");
    live_.Poll(view, state_);
    EXPECT_EQ(Sorted(view.rows), Sorted({u"keep.txt", u"later.txt", u"notes-2027.txt"}));
    EXPECT_EQ(view.clears, clears + 1);
    std::vector<std::u16string> folders;
    for (std::size_t i = 0; i < state_.DirList.size(); ++i)
        if (!state_.DirList.removed(i)) folders.push_back(state_.DirList.name(i).str());
    EXPECT_EQ(folders, std::vector<std::u16string>{u"papers"});
}

TEST_F(JournalFollow, AJournalThatCannotBeReadFromTheSavedPositionMeansAFreshBuild) {
    fs_->createFile(docs_, u"notes-2027.txt");
    fs_->journal().restamp(0x0777);
    FakeView view;
    Button4Click(view, state_);
    // Searched as saved, at once; then built anew in the background.
    EXPECT_EQ(Sorted(view.rows), Sorted({u"keep.txt", u"old.log.txt"}));
    live_.AfterRun(view, state_);
    EXPECT_TRUE(live_.Rebuilding());
    ASSERT_TRUE(rebuilt_.WaitFor(1));
    EXPECT_EQ(live_.BuildFinished(view, state_), Handover::Swapped);
    EXPECT_EQ(Sorted(view.rows), Sorted({u"keep.txt", u"notes-2027.txt", u"old.log.txt"}));
    EXPECT_EQ(state_.origin.journalId, 0x0777u);
}

TEST_F(JournalFollow, AJournalLostWhileFollowingMeansAFreshBuild) {
    FakeView view;
    Button4Click(view, state_);
    live_.AfterRun(view, state_);
    ASSERT_FALSE(live_.Rebuilding());
    fs_->createFile(docs_, u"new.txt");
    volume_->failAt = Stage::JournalRead;
    volume_->failCode = 1181; // ERROR_JOURNAL_ENTRY_DELETED
    live_.Poll(view, state_);
    EXPECT_TRUE(live_.Rebuilding());
    EXPECT_EQ(Sorted(view.rows), Sorted({u"keep.txt", u"old.log.txt"})); // nothing half-applied
}

// Drive C: is a real temporary tree, walked (its journal cannot be read) and watched.
class WatchFollow : public testing::Test {
  protected:
    void SetUp() override {
        platform::SetModuleFileNameForTests(exe_.windows() + u"qlxq.exe");
        fs::create_directories(tree_.host() / "docs" / "deep");
        std::ofstream(tree_.host() / "docs" / "keep.txt") << "x";
        std::ofstream(tree_.host() / "docs" / "deep" / "old.txt") << "x";
        volume_->failAt = Stage::Open;
        hooks_.drive = u"C:\\";
        hooks_.driveFolder = tree_.windows();
        lister_.emplace(hooks_);
        live_.SetWatchNotify([this] { watched_.Post(); });
    }
    void TearDown() override {
        live_.StopBackgroundWork();
        platform::SetModuleFileNameForTests(u"");
    }

    TempFolder exe_;
    TempFolder tree_;
    std::shared_ptr<sim::SimVolumeState> volume_ = std::make_shared<sim::SimVolumeState>();
    sim::SimVolumeInstall install_{u'C', volume_};
    FolderListerHooks hooks_;
    std::optional<ScopedFolderLister> lister_;
    SearchState state_;
    Posted rebuilt_;
    Posted watched_;
    LiveIndex live_{[this] { rebuilt_.Post(); }};
};

TEST_F(WatchFollow, ChangesTheWatchReportsAreReconciledAndTheResultsFollow) {
    FakeView view;
    view.newIndex = true;
    Button4Click(view, state_);
    ASSERT_EQ(Sorted(view.rows), Sorted({u"keep.txt", u"old.txt"}));
    // Made while the window is open: one file new in a folder, one gone.
    std::ofstream(tree_.host() / "docs" / "notes-2027.txt") << "x";
    fs::remove(tree_.host() / "docs" / "deep" / "old.txt");
    ScopedScriptedFolderWatch scripted({ScriptedRead{{{1, u"docs\\notes-2027.txt"}, {2, u"docs\\deep\\old.txt"}}}});
    live_.AfterRun(view, state_); // the walked index is followed from now on
    EXPECT_EQ(live_.WatchedDrive(), u'C');
    ASSERT_TRUE(watched_.WaitFor(1));
    live_.FoldersChanged(view, state_);
    EXPECT_EQ(Sorted(view.rows), Sorted({u"keep.txt", u"notes-2027.txt"}));
    EXPECT_TRUE(state_.dirty);
    EXPECT_FALSE(live_.Rebuilding());
}

TEST_F(WatchFollow, AnOverflowMeansAFreshBuildAndTheWatchStartsAgainAfterIt) {
    FakeView view;
    view.newIndex = true;
    Button4Click(view, state_);
    std::ofstream(tree_.host() / "docs" / "notes-2027.txt") << "x";
    ScopedScriptedFolderWatch scripted({ScriptedRead{{}, 0}}); // success with no bytes: lost
    live_.AfterRun(view, state_);
    ASSERT_TRUE(watched_.WaitFor(1));
    live_.FoldersChanged(view, state_);
    EXPECT_TRUE(live_.Rebuilding());
    EXPECT_EQ(live_.WatchedDrive(), 0); // let go until the fresh build is in
    ASSERT_TRUE(rebuilt_.WaitFor(1));
    EXPECT_EQ(live_.BuildFinished(view, state_), Handover::Swapped);
    EXPECT_EQ(Sorted(view.rows), Sorted({u"keep.txt", u"notes-2027.txt", u"old.txt"}));
    EXPECT_EQ(live_.WatchedDrive(), u'C');
}

TEST_F(WatchFollow, AnIndexThatIsGoneIsWatchedNoMore) {
    ScopedScriptedFolderWatch scripted({});
    FakeView view;
    view.newIndex = true;
    Button4Click(view, state_);
    live_.AfterRun(view, state_);
    EXPECT_EQ(live_.WatchedDrive(), u'C');
    state_.Clear(); // the index of C: is gone (another drive chosen, say)
    live_.Follow(state_);
    EXPECT_EQ(live_.WatchedDrive(), 0);
}

} // namespace
