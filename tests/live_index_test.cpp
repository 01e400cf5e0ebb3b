// The live index on the window's thread: a loaded index searched at once and built anew in the
// background over a real temporary tree read as drive C: (its change journal cannot be read, so
// the build walks it), the fresh build handed over and swapped in, and what happens around it.
#include "mainwindow/live_index.h"

#include "mainwindow/index_files.h"
#include "mainwindow/search_command.h"
#include "mainwindow/search_state.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/sim/sim_volume.h"
#include "platform/text.h"
#include "support/fake_search_view.h"
#include "support/folder_lister_stub.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Stage = sim::SimVolumeState::Stage;

std::string U8(const std::u16string& s) {
    return platform::ToUtf8(s);
}

using FakeView = FakeSearchView;

std::vector<std::u16string> Sorted(std::vector<std::u16string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::u16string> Names(const Tfileinfos1& list) {
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(list.name(i).str());
    return Sorted(out);
}

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A drive C: whose journal cannot be read and whose folders are a small real tree, indexed by a
// walk and saved once; then the tree changes (a file deep in it created, another deleted), as
// between two starts of the program.
class LiveIndexTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::SetModuleFileNameForTests(WindowsPath(exe_.host() / "qlxq.exe"));
        const fs::path root = tree_.host();
        fs::create_directories(root / "docs" / "deep" / "deeper");
        for (const char* name : {"docs/a.txt", "docs/keep.txt", "docs/deep/old.txt", "readme.txt"})
            std::ofstream(root / name) << "x";
        for (int i = 0; i < 12; ++i) fs::create_directories(root / ("more" + std::to_string(i)));
        hooks_.drive = u"C:\\";
        hooks_.driveFolder = tree_.windows();
        hooks_.failWith = [this](const std::u16string& path) -> std::uint32_t {
            return path == u"C:\\" ? rootFails_.load() : 0;
        };
        hooks_.afterList = [this](const std::u16string&) {
            listed_++;
            if (afterList_) afterList_();
        };
        volume_->failAt = Stage::Open;
        lister_.emplace(hooks_);

        FakeView first;
        first.newIndex = true;
        Button4Click(first, state_);
        EXPECT_EQ(U8(first.Last(1)).rfind("已逐个文件夹建立索引", 0), 0u);
        savedF_ = Bytes(exe_.host() / "Cf.db");
        EXPECT_FALSE(savedF_.empty());
        state_.Clear();

        std::ofstream(root / "docs" / "deep" / "deeper" / "new-2027.txt") << "x";
        fs::remove(root / "docs" / "deep" / "old.txt");
    }
    void TearDown() override {
        live_.StopBackgroundWork();
        platform::SetModuleFileNameForTests(u"");
    }

    // The build's message has arrived (the window would now call BuildFinished).
    bool WaitForMessage() {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::seconds(30), [this] { return messages_ > 0; });
    }
    // The start with "用历史的文件索引" and a search for ".txt", "keep.txt" selected.
    void LoadAndSearch(FakeView& view) {
        Button4Click(view, state_);
        ASSERT_EQ(Sorted(view.rows), Sorted({u"a.txt", u"keep.txt", u"old.txt", u"readme.txt"}));
        for (std::size_t k = 0; k < view.rows.size(); ++k)
            if (view.rows[k] == u"keep.txt") view.selected = long(k);
    }

    TempFolder exe_;
    TempFolder tree_;
    std::shared_ptr<sim::SimVolumeState> volume_ = std::make_shared<sim::SimVolumeState>();
    sim::SimVolumeInstall install_{u'C', volume_};
    FolderListerHooks hooks_;
    std::atomic<std::uint32_t> rootFails_{0};
    std::atomic<int> listed_{0};
    std::function<void()> afterList_;
    std::optional<ScopedFolderLister> lister_;
    SearchState state_;
    std::string savedF_;

    std::mutex mutex_;
    std::condition_variable posted_;
    int messages_ = 0;
    LiveIndex live_{[this] {
        std::lock_guard lock(mutex_);
        ++messages_;
        posted_.notify_all();
    }};
};

TEST_F(LiveIndexTest, LoadedIndexIsSearchedAtOnceThenSwappedForTheFreshBuildWithTheSelectionKept) {
    FakeView view;
    view.tick = 2000;
    LoadAndSearch(view);
    EXPECT_EQ(U8(view.Last(1)), "搜索完成,耗时0.00秒");

    live_.AfterRun(view, state_);
    EXPECT_EQ(U8(view.Last(1)), "搜索完成,耗时0.00秒,正在后台更新索引");
    EXPECT_TRUE(live_.Rebuilding());
    ASSERT_TRUE(WaitForMessage());
    // Until the window's thread takes the build, the index in memory is the saved one.
    EXPECT_EQ(Names(state_.FileList), Sorted({u"a.txt", u"keep.txt", u"old.txt", u"readme.txt"}));

    view.tick = 3500;
    EXPECT_EQ(live_.BuildFinished(view, state_), Handover::Swapped);
    EXPECT_EQ(Sorted(view.rows), Sorted({u"a.txt", u"keep.txt", u"new-2027.txt", u"readme.txt"}));
    EXPECT_EQ(view.SelectedName(), u"keep.txt");
    EXPECT_EQ(U8(view.Last(0)), "找到4个文件");
    EXPECT_EQ(U8(view.Last(1)), "索引已在后台更新,耗时1.50秒");
    EXPECT_EQ(state_.origin.build, IndexBuild::Walked);
    EXPECT_FALSE(live_.Rebuilding());
    // Saved: the next start loads the fresh index.
    EXPECT_NE(Bytes(exe_.host() / "Cf.db"), savedF_);
    SearchState later;
    FakeView again;
    Button4Click(again, later);
    EXPECT_EQ(Sorted(again.rows), Sorted({u"a.txt", u"keep.txt", u"new-2027.txt", u"readme.txt"}));
    // A selected entry that is gone leaves no selection.
    view.selected = -1;
    for (std::size_t k = 0; k < view.rows.size(); ++k)
        if (view.rows[k] == u"new-2027.txt") view.selected = long(k);
    fs::remove(tree_.host() / "docs" / "deep" / "deeper" / "new-2027.txt");
    state_.last.stale = true; // as after another load
    {
        std::lock_guard lock(mutex_);
        messages_ = 0;
    }
    live_.AfterRun(view, state_);
    ASSERT_TRUE(WaitForMessage());
    EXPECT_EQ(live_.BuildFinished(view, state_), Handover::Swapped);
    EXPECT_EQ(view.selected, -1);
    EXPECT_EQ(Sorted(view.rows), Sorted({u"a.txt", u"keep.txt", u"readme.txt"}));
}

TEST_F(LiveIndexTest, NotSavedWhenTheUserSaidSoButStillSwappedIn) {
    FakeView view;
    view.noSave = true;
    LoadAndSearch(view);
    live_.AfterRun(view, state_);
    ASSERT_TRUE(WaitForMessage());
    EXPECT_EQ(live_.BuildFinished(view, state_), Handover::Swapped);
    EXPECT_EQ(Names(state_.FileList), Sorted({u"a.txt", u"keep.txt", u"new-2027.txt", u"readme.txt"}));
    EXPECT_EQ(Bytes(exe_.host() / "Cf.db"), savedF_);
}

TEST_F(LiveIndexTest, AHandoverDuringARunWaitsUntilTheRunEnds) {
    FakeView view;
    LoadAndSearch(view);
    live_.AfterRun(view, state_);
    ASSERT_TRUE(WaitForMessage());

    // A second search, during which the message is let in: it searches the index as it stands.
    std::vector<Handover> during;
    std::vector<std::u16string> namesDuring;
    view.onAddRow = [&] {
        if (!during.empty()) return;
        during.push_back(live_.BuildFinished(view, state_));
        namesDuring = Names(state_.FileList);
    };
    Button4Click(view, state_);
    view.onAddRow = nullptr;
    EXPECT_EQ(during, std::vector<Handover>{Handover::Waiting});
    EXPECT_EQ(namesDuring, Sorted({u"a.txt", u"keep.txt", u"old.txt", u"readme.txt"}));
    EXPECT_EQ(Sorted(view.rows), Sorted({u"a.txt", u"keep.txt", u"old.txt", u"readme.txt"}));

    live_.AfterRun(view, state_); // the run has ended: the build is taken now
    EXPECT_EQ(Sorted(view.rows), Sorted({u"a.txt", u"keep.txt", u"new-2027.txt", u"readme.txt"}));
    EXPECT_EQ(U8(view.Last(1)).rfind("索引已在后台更新", 0), 0u);
}

// The build of C: finishes after the state moved on to another index; the window takes the
// message either before or after AfterRun of the run that moved on.
class Dropped : public LiveIndexTest, public testing::WithParamInterface<bool> {};

TEST_P(Dropped, ABuildForAnIndexNoLongerInMemoryIsDropped) {
    const bool afterRunFirst = GetParam();
    FakeView view;
    LoadAndSearch(view);
    live_.AfterRun(view, state_);
    ASSERT_TRUE(WaitForMessage());

    FakeView other;
    other.drive = u"D:\\"; // no saved index and nothing behind the letter: no index at all
    Button4Click(other, state_);
    if (afterRunFirst) live_.AfterRun(other, state_);
    const Handover h = live_.BuildFinished(other, state_);
    EXPECT_EQ(h, afterRunFirst ? Handover::Nothing : Handover::Dropped);
    EXPECT_FALSE(live_.Rebuilding());
    EXPECT_EQ(state_.IndexedDrive, u'A');
    EXPECT_TRUE(state_.FileList.empty());
    EXPECT_EQ(Bytes(exe_.host() / "Cf.db"), savedF_);
    EXPECT_EQ(U8(other.Last(1)).find("后台"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Orders, Dropped, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AfterRunFirst" : "MessageFirst"; });

TEST_F(LiveIndexTest, AFailedBuildKeepsTheSavedIndexAndSaysWhy) {
    FakeView view;
    LoadAndSearch(view);
    rootFails_ = platform::kErrorAccessDenied;
    live_.AfterRun(view, state_);
    ASSERT_TRUE(WaitForMessage());
    EXPECT_EQ(live_.BuildFinished(view, state_), Handover::Failed);
    EXPECT_EQ(U8(view.Last(1)), "后台更新索引失败,无法读取磁盘 C:（拒绝访问）,仍使用保存的索引");
    EXPECT_EQ(Names(state_.FileList), Sorted({u"a.txt", u"keep.txt", u"old.txt", u"readme.txt"}));
    EXPECT_EQ(Sorted(view.rows), Sorted({u"a.txt", u"keep.txt", u"old.txt", u"readme.txt"}));
    EXPECT_EQ(Bytes(exe_.host() / "Cf.db"), savedF_);
}

TEST_F(LiveIndexTest, CloseDuringABuildStopsItAtItsNextEntryAndSavesNothing) {
    // The walk is held in its first folder until the window closes.
    std::atomic<bool> closing{false}, inFolder{false};
    afterList_ = [&] {
        inFolder = true;
        while (!closing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    FakeView view;
    LoadAndSearch(view);
    const int listedBefore = listed_;
    live_.AfterRun(view, state_);
    while (!inFolder) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state_.dirty = false;
    closing = true;
    live_.Close(view, state_);

    EXPECT_FALSE(live_.Rebuilding());
    // The root was listed; none of its 14 folders was: the build stopped at the root's first entry.
    EXPECT_EQ(listed_ - listedBefore, 1);
    EXPECT_EQ(messages_, 0);
    EXPECT_EQ(live_.BuildFinished(view, state_), Handover::Nothing);
    EXPECT_EQ(Bytes(exe_.host() / "Cf.db"), savedF_);
    EXPECT_EQ(Names(state_.FileList), Sorted({u"a.txt", u"keep.txt", u"old.txt", u"readme.txt"}));
}

struct CloseCase {
    const char* name;
    bool dirty;
    bool noSave;
    bool saved;
};

class SaveAtClose : public LiveIndexTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(SaveAtClose, AnIndexChangedSinceItsSaveIsSavedUnlessTheUserSaidNot) {
    const CloseCase c = GetParam();
    FakeView view;
    LoadAndSearch(view);
    // A change applied while the window was open.
    state_.FileList.append(u"followed.txt", 0x77, 5);
    state_.dirty = c.dirty;
    view.noSave = c.noSave;
    live_.Close(view, state_);
    EXPECT_EQ(Bytes(exe_.host() / "Cf.db") != savedF_, c.saved);
    EXPECT_EQ(state_.dirty, c.dirty && !c.saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveAtClose,
                         testing::Values(CloseCase{"Changed", true, false, true},
                                         CloseCase{"ChangedNotToBeSaved", true, true, false},
                                         CloseCase{"Unchanged", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
