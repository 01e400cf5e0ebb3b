// The saved index read on a thread of its own from the window's start: the first search of its
// drive takes what it read (waiting for the rest when it arrives early) and never reads the files
// again; a search of another drive goes its own way; a read nobody will take is dropped; a stop
// ends it without leaving anything.
#include "mainwindow/index_preload.h"

#include "mainwindow/in_out_error.h"
#include "mainwindow/index_files.h"
#include "mainwindow/preload_steps.h"
#include "mainwindow/search_command.h"
#include "mainwindow/search_state.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/sim/sim_volume.h"
#include "platform/text.h"
#include "support/fake_search_view.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string U8(const std::u16string& s) {
    return platform::ToUtf8(s);
}

// The window as the command and the preload's steps see it; folders are searched too.
struct FakeView : FakeSearchView {
    FakeView() { searchFolders = true; }
};

std::vector<std::u16string> Names(const Tfileinfos1& list) {
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(list.name(i).str());
    return out;
}

Tfileinfos1 ListOf(std::initializer_list<std::u16string> names, std::uint64_t base) {
    Tfileinfos1 list;
    for (const std::u16string& name : names)
        list.append(name, base++, 5);
    return list;
}

// The saved index on the disk, and what a scan of the sim volume gives: every list tells where it
// came from by its names.
const std::vector<std::u16string> kDiskFiles = {u"disk.txt", u"disk.bin"};
const std::vector<std::u16string> kDiskDirs = {u"diskdir.txt"};
const std::vector<std::u16string> kReadFiles = {u"read.txt", u"read.bin"};
const std::vector<std::u16string> kReadDirs = {u"readdir.txt"};
const std::vector<std::u16string> kScanFiles = {u"scan.txt"};

std::shared_ptr<sim::SimVolumeState> ScanVolume() {
    sim::EnumBufferBuilder b(0x9000);
    b.add(u"scan.txt", 0x20, 0x0001'0000'0000'0100, 5);
    auto s = std::make_shared<sim::SimVolumeState>();
    s->buffers = {b.bytes()};
    return s;
}

IndexOrigin WalkedOrigin() {
    IndexOrigin origin;
    origin.build = IndexBuild::Walked;
    origin.walkStartTime = 133'000'000'000'000'000ull;
    origin.volumeSerialKnown = true;
    origin.volumeSerial = 0x1234ABCD;
    return origin;
}

// Waits for `done`, but no longer than a test can be left hanging: a result that never comes is
// a failure, not a hang.
template <class Done>
bool WaitFor(std::mutex& m, std::condition_variable& cv, Done done) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(30), done);
}

// A loader the test holds: it counts its loads, waits at its gate until the test opens it (or
// the load is stopped), then gives a scripted outcome, or reads the files for real.
class HeldLoader {
  public:
    struct Script {
        IndexLoad load = IndexLoad::Loaded;
        bool fails = false; // raises EInOutError 23 instead
    };
    std::optional<Script> script; // none: the files are read (LoadSavedIndex)
    bool gated = false;

    IndexPreload::Loader Loader() {
        return [this](const std::u16string& folder, char16_t drive, Tfileinfos1& files,
                      Tfileinfos1& dirs, IndexOrigin& origin, const std::atomic<bool>& stop) {
            ++loads;
            if (gated) {
                std::unique_lock lock(m_);
                cv_.wait_for(lock, std::chrono::seconds(30), [&] { return open_ || stop.load(); });
            }
            if (!script) return LoadSavedIndex(folder, drive, files, dirs, origin, stop);
            if (script->fails) {
                files = ListOf({u"half.txt"}, 900);
                throw EInOutError(23, folder + u"Cf.db");
            }
            if (script->load == IndexLoad::Loaded) {
                files = ListOf({kReadFiles[0], kReadFiles[1]}, 300);
                dirs = ListOf({kReadDirs[0]}, 400);
                origin = WalkedOrigin();
            }
            return script->load;
        };
    }
    void Open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // The preload's `finished`.
    IndexPreload::Finished Finished() {
        return [this] {
            {
                std::lock_guard lock(m_);
                ++finishedCalls_;
            }
            cv_.notify_all();
        };
    }
    bool WaitFinished() {
        return WaitFor(m_, cv_, [&] { return finishedCalls_ > 0; });
    }
    int finishedCalls() {
        std::lock_guard lock(m_);
        return finishedCalls_;
    }

    std::atomic<int> loads{0};

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
    int finishedCalls_ = 0;
};

class Preload : public testing::Test {
  protected:
    void SetUp() override {
        platform::ClearFileFaults();
        platform::SetModuleFileNameForTests(folder_.windows() + u"qlxq.exe");
    }
    void TearDown() override {
        platform::ClearFileFaults();
        platform::SetModuleFileNameForTests(u"");
    }

    // C's saved index, written by the program's own writer.
    void SaveDiskIndex(char16_t letter = u'C') {
        SaveIndex(folder_.windows(), letter, ListOf({kDiskFiles[0], kDiskFiles[1]}, 100),
                  ListOf({kDiskDirs[0]}, 200), WalkedOrigin());
    }
    std::u16string Folder() const { return folder_.windows(); }
    fs::path Host(const char* name) const { return folder_.host() / name; }

    TempFolder folder_;
    SearchState state_;
    HeldLoader loader_;
};

// --- the start ---------------------------------------------------------------------------------

struct StartCase {
    const char* name;
    bool newIndex;
    const char16_t* drive;
    bool fFile, pFile;
    char16_t started; // 0: none
};
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class PreloadStart : public Preload, public testing::WithParamInterface<StartCase> {};

TEST_P(PreloadStart, OnlyASavedIndexChosenAndPresentIsRead) {
    const StartCase& c = GetParam();
    SaveDiskIndex();
    if (!c.fFile) fs::remove(Host("Cf.db"));
    if (!c.pFile) fs::remove(Host("Cp.db"));
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    FakeView view;
    view.newIndex = c.newIndex;
    view.drive = c.drive;
    view.SetStatusText(1, std::u16string(kMakerText));

    EXPECT_EQ(StartPreload(view, preload, Folder()), c.started != 0);

    EXPECT_EQ(preload.Drive(), c.started);
    const auto read = preload.Take();
    EXPECT_EQ(loader_.loads.load(), c.started != 0 ? 1 : 0);
    EXPECT_EQ(read != nullptr, c.started != 0);
    if (read) {
        EXPECT_EQ(Names(read->FileList), kDiskFiles);
    }
    EXPECT_EQ(view.Last(1), c.started != 0 ? kPreloadingText : kMakerText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreloadStart,
    testing::Values(StartCase{"saved_index_of_the_box_drive", false, u"C:\\", true, true, u'C'},
                    StartCase{"new_index_chosen", true, u"C:\\", true, true, 0},
                    StartCase{"empty_drive_box", false, u"", true, true, 0},
                    StartCase{"no_folder_file", false, u"C:\\", true, false, 0},
                    StartCase{"no_file_list", false, u"C:\\", false, true, 0},
                    StartCase{"another_drive_in_the_box", false, u"D:\\", true, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the first search of its drive ---------------------------------------------------------------

enum class Outcome { Loaded, Missing, Incomplete, Failed };

struct TakeCase {
    Outcome outcome;
    bool early; // the search arrives while the load still runs
};

std::string TakeCaseName(const TakeCase& c) {
    static const char* const kNames[] = {"loaded", "missing", "incomplete", "failed"};
    return std::string(kNames[int(c.outcome)]) + (c.early ? "_early" : "_late");
}

void PrintTo(const TakeCase& c, std::ostream* os) {
    *os << TakeCaseName(c);
}

class PreloadTaken : public Preload, public testing::WithParamInterface<TakeCase> {};

// Whatever the read found, the search goes on from it exactly as from a load of its own, and the
// files are read once.
TEST_P(PreloadTaken, TheSearchUsesTheReadOnceAsItsOwnLoad) {
    const TakeCase& c = GetParam();
    SaveDiskIndex();
    HeldLoader::Script script;
    script.load = c.outcome == Outcome::Missing      ? IndexLoad::Missing
                  : c.outcome == Outcome::Incomplete ? IndexLoad::Incomplete
                                                     : IndexLoad::Loaded;
    script.fails = c.outcome == Outcome::Failed;
    loader_.script = script;
    loader_.gated = true;
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    auto volume = ScanVolume();
    sim::SimVolumeInstall install(u'C', volume);
    FakeView view;
    ASSERT_TRUE(StartPreload(view, preload, Folder()));

    std::optional<bool> endedWhenTheSearchCame;
    if (c.early) {
        view.onNewIndexRead = [&] {
            endedWhenTheSearchCame = preload.Ended();
            loader_.Open();
        };
    } else {
        loader_.Open();
        ASSERT_TRUE(loader_.WaitFinished());
        view.onNewIndexRead = [&] { endedWhenTheSearchCame = preload.Ended(); };
    }

    std::optional<std::uint32_t> error;
    try {
        Button4Click(view, state_, &preload);
    } catch (const EInOutError& e) {
        error = e.ErrorCode;
    }

    EXPECT_EQ(endedWhenTheSearchCame, std::optional<bool>(!c.early));
    EXPECT_EQ(loader_.loads.load(), 1);
    EXPECT_EQ(preload.Drive(), 0);
    EXPECT_EQ(preload.Take(), nullptr);
    EXPECT_FALSE(SearchRunning());
    switch (c.outcome) {
    case Outcome::Loaded:
        EXPECT_FALSE(error);
        EXPECT_EQ(volume->opened, 0);
        EXPECT_EQ(state_.IndexedDrive, u'C');
        EXPECT_EQ(Names(state_.FileList), kReadFiles);
        EXPECT_EQ(Names(state_.DirList), kReadDirs);
        EXPECT_EQ(state_.origin, WalkedOrigin());
        // A walked index is searched as it stands and built anew in the background.
        EXPECT_TRUE(state_.last.stale);
        EXPECT_EQ(view.rows, (std::vector<std::u16string>{u"read.txt", u"readdir.txt"}));
        EXPECT_EQ(U8(view.Last(1)), "搜索完成,耗时0.00秒");
        break;
    case Outcome::Missing:
    case Outcome::Incomplete:
        EXPECT_FALSE(error);
        EXPECT_EQ(volume->opened, 1);
        EXPECT_EQ(Names(state_.FileList), kScanFiles);
        EXPECT_EQ(view.rows, kScanFiles);
        EXPECT_EQ(U8(view.Last(1)), c.outcome == Outcome::Incomplete
                                        ? "保存的索引不完整,已重新建立索引,耗时0.00秒"
                                        : "搜索完成,耗时0.00秒");
        break;
    case Outcome::Failed:
        EXPECT_EQ(error, std::optional<std::uint32_t>(23));
        EXPECT_EQ(volume->opened, 0);
        EXPECT_EQ(state_.IndexedDrive, u'A');
        EXPECT_TRUE(state_.FileList.empty());
        EXPECT_TRUE(state_.DirList.empty());
        EXPECT_EQ(view.clears, 0);
        EXPECT_EQ(view.Last(1), kPreloadingText); // no text of the search's
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PreloadTaken,
    testing::Values(TakeCase{Outcome::Loaded, true}, TakeCase{Outcome::Loaded, false},
                    TakeCase{Outcome::Missing, true}, TakeCase{Outcome::Missing, false},
                    TakeCase{Outcome::Incomplete, true}, TakeCase{Outcome::Incomplete, false},
                    TakeCase{Outcome::Failed, true}, TakeCase{Outcome::Failed, false}),
    [](const auto& info) { return TakeCaseName(info.param); });

// Read for real and ended before the search: the files are not opened again, and the origin the
// position file records comes with the lists.
TEST_F(Preload, AReadThatHasEndedIsTakenWithoutOpeningTheFilesAgain) {
    SaveDiskIndex();
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    FakeView view;
    ASSERT_TRUE(StartPreload(view, preload, Folder()));
    ASSERT_TRUE(loader_.WaitFinished());
    platform::InjectFileFault({platform::FileStep::Open, 5, 0, u"Cf.db", 0, {}});

    Button4Click(view, state_, &preload);

    EXPECT_EQ(platform::PendingFileFaults(), 1u);
    EXPECT_EQ(state_.IndexedDrive, u'C');
    EXPECT_EQ(Names(state_.FileList), kDiskFiles);
    EXPECT_EQ(Names(state_.DirList), kDiskDirs);
    EXPECT_EQ(state_.origin, WalkedOrigin());
    EXPECT_EQ(view.rows, (std::vector<std::u16string>{u"disk.txt", u"diskdir.txt"}));
}

// Damaged files: the search raises what a load of its own would have raised, and keeps nothing.
struct DamageCase {
    const char* name;
    platform::FileStep step;
    std::uint32_t code;
    const char16_t* file;
    std::uint32_t shortBytes;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedFiles : public Preload, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFiles, RaiseAtTheSearchWhatItsOwnLoadWouldRaiseAndKeepNothing) {
    const DamageCase& c = GetParam();
    SaveDiskIndex();
    const platform::FileFault fault{c.step, c.code, 0, c.file, c.shortBytes, {}};
    auto volume = ScanVolume();
    sim::SimVolumeInstall install(u'C', volume);
    const auto errorOf = [&](IndexPreload* preload) -> std::optional<std::u16string> {
        FakeView view;
        try {
            Button4Click(view, state_, preload);
        } catch (const EInOutError& e) {
            return platform::DecimalText(e.ErrorCode) + u" " + e.message();
        }
        return std::nullopt;
    };

    platform::InjectFileFault(fault);
    const auto own = errorOf(nullptr);
    ASSERT_TRUE(own) << "the fault is not one a load meets";

    platform::InjectFileFault(fault);
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    FakeView start;
    ASSERT_TRUE(StartPreload(start, preload, Folder()));
    ASSERT_TRUE(loader_.WaitFinished());
    EXPECT_EQ(platform::PendingFileFaults(), 0u); // met by the preload
    const auto preloaded = errorOf(&preload);

    EXPECT_EQ(preloaded, own);
    EXPECT_EQ(state_.IndexedDrive, u'A');
    EXPECT_TRUE(state_.FileList.empty());
    EXPECT_TRUE(state_.DirList.empty());
    EXPECT_EQ(volume->opened, 0);
    // The next search reads the files itself, whole.
    EXPECT_FALSE(errorOf(&preload));
    EXPECT_EQ(Names(state_.FileList), kDiskFiles);
    EXPECT_EQ(loader_.loads.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedFiles,
    testing::Values(DamageCase{"files_open_denied", platform::FileStep::Open, 5, u"Cf.db", 0},
                    DamageCase{"files_read_fails", platform::FileStep::Read, 23, u"Cf.db", 0},
                    DamageCase{"folders_open_denied", platform::FileStep::Open, 5, u"Cp.db", 0},
                    DamageCase{"folders_read_short", platform::FileStep::Read, 0, u"Cp.db", 10}),
    [](const auto& info) { return std::string(info.param.name); });

// A pair of two saves, found by the preload: built anew, said so, and saved as a pair of its own.
TEST_F(Preload, AMixedPairFoundByTheReadIsBuiltAnewAndSaidIncomplete) {
    SaveIndex(Folder(), u'C', ListOf({u"other1", u"other2"}, 10), ListOf({u"od1", u"od2"}, 20), {});
    const auto otherPosition = ReadBytes(Host("Cs.db"));
    SaveDiskIndex();
    WriteBytes(Host("Cs.db"), otherPosition);
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    auto volume = ScanVolume();
    sim::SimVolumeInstall install(u'C', volume);
    FakeView view;
    ASSERT_TRUE(StartPreload(view, preload, Folder()));

    Button4Click(view, state_, &preload);

    EXPECT_EQ(loader_.loads.load(), 1);
    EXPECT_EQ(volume->opened, 1);
    EXPECT_EQ(Names(state_.FileList), kScanFiles);
    EXPECT_EQ(U8(view.Last(1)), "保存的索引不完整,已重新建立索引,耗时0.00秒");
    SearchState again;
    again.IndexedDrive = u'C';
    ASSERT_EQ(loaddt(again), IndexLoad::Loaded);
    EXPECT_EQ(Names(again.FileList), kScanFiles);
}

// "新建文件索引" chosen by the time of the search: the drive is scanned, the read given up.
TEST_F(Preload, ANewIndexOfItsDriveDropsTheRead) {
    SaveDiskIndex();
    loader_.gated = true;
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    auto volume = ScanVolume();
    sim::SimVolumeInstall install(u'C', volume);
    FakeView view;
    ASSERT_TRUE(StartPreload(view, preload, Folder()));
    view.newIndex = true;

    Button4Click(view, state_, &preload);

    EXPECT_EQ(volume->opened, 1);
    EXPECT_EQ(Names(state_.FileList), kScanFiles);
    EXPECT_EQ(preload.Drive(), 0);
    EXPECT_EQ(preload.Take(), nullptr);
    EXPECT_EQ(loader_.finishedCalls(), 0);
}

// --- another drive, and the read's end ---------------------------------------------------------

TEST_F(Preload, ASearchOfAnotherDriveDoesNotWaitAndTheLaterReadIsDropped) {
    SaveDiskIndex();
    loader_.gated = true;
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    auto volume = ScanVolume();
    sim::SimVolumeInstall install(u'D', volume);
    FakeView view;
    ASSERT_TRUE(StartPreload(view, preload, Folder()));
    view.drive = u"D:\\";

    Button4Click(view, state_, &preload); // would wait for ever for the closed gate

    EXPECT_FALSE(preload.Ended());
    EXPECT_EQ(preload.Drive(), u'C');
    EXPECT_EQ(state_.IndexedDrive, u'D');
    EXPECT_EQ(Names(state_.FileList), kScanFiles);
    SettlePreload(view, state_, preload); // while it runs: nothing
    EXPECT_EQ(preload.Drive(), u'C');

    loader_.Open();
    ASSERT_TRUE(loader_.WaitFinished());
    SettlePreload(view, state_, preload);

    EXPECT_EQ(preload.Drive(), 0);
    EXPECT_EQ(preload.Take(), nullptr);
    EXPECT_EQ(state_.IndexedDrive, u'D');
    EXPECT_EQ(Names(state_.FileList), kScanFiles);
}

struct SettleCase {
    const char* name;
    const char16_t* box;   // the drive box when the read has ended
    char16_t held;         // the index the state holds then ('A': none)
    bool searchSaidSomething; // a search has written panel 1 meanwhile
    bool kept;
};
void PrintTo(const SettleCase& c, std::ostream* os) {
    *os << c.name;
}

class PreloadEnd : public Preload, public testing::WithParamInterface<SettleCase> {};

TEST_P(PreloadEnd, AReadNoSearchWillTakeIsDropped) {
    const SettleCase& c = GetParam();
    SaveDiskIndex();
    loader_.script = HeldLoader::Script{};
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    FakeView view;
    ASSERT_TRUE(StartPreload(view, preload, Folder()));
    ASSERT_TRUE(loader_.WaitFinished());
    view.drive = c.box;
    state_.IndexedDrive = c.held;
    if (c.searchSaidSomething) view.SetStatusText(1, u"搜索完成,耗时0.50秒");
    const std::u16string panelBefore = view.Last(1);

    SettlePreload(view, state_, preload);

    EXPECT_EQ(preload.Drive(), c.kept ? u'C' : 0);
    EXPECT_EQ(preload.Ended(), c.kept);
    EXPECT_EQ(view.Last(1), c.searchSaidSomething ? panelBefore : std::u16string(kMakerText));

    // The next search of C takes the read when it was kept, and reads the files itself otherwise.
    view.drive = u"C:\\";
    state_.ForgetIndex();
    Button4Click(view, state_, &preload);
    EXPECT_EQ(Names(state_.FileList), c.kept ? kReadFiles : kDiskFiles);
    EXPECT_EQ(loader_.loads.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreloadEnd,
    testing::Values(SettleCase{"box_still_names_it", u"C:\\", u'A', false, true},
                    SettleCase{"box_names_it_search_said_something", u"C:\\", u'A', true, true},
                    SettleCase{"box_names_another_drive", u"D:\\", u'A', false, false},
                    SettleCase{"box_names_it_in_lower_case", u"c:\\", u'A', false, false},
                    SettleCase{"box_empty", u"", u'A', false, false},
                    SettleCase{"its_index_held_already", u"C:\\", u'C', true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the stop --------------------------------------------------------------------------------------

// The window closes while the files are read: the stop returns as soon as the read sees its flag
// at a block of records, and nothing of it is left, nor reported.
TEST_F(Preload, AStopEndsTheReadAndKeepsNothing) {
    SaveDiskIndex();
    loader_.gated = true; // opens when the stop is asked for: the read then meets its flag
    IndexPreload preload(loader_.Finished(), loader_.Loader());
    FakeView view;
    ASSERT_TRUE(StartPreload(view, preload, Folder()));
    platform::InjectFileFault({platform::FileStep::Read, 23, 0, u"Cf.db", 0, {}});

    preload.Stop();

    EXPECT_EQ(loader_.loads.load(), 1);
    EXPECT_EQ(platform::PendingFileFaults(), 1u); // not one record read
    EXPECT_EQ(loader_.finishedCalls(), 0);
    EXPECT_EQ(preload.Drive(), 0);
    EXPECT_FALSE(preload.Ended());
    EXPECT_EQ(preload.Take(), nullptr);
    // A search after it reads the files itself.
    platform::ClearFileFaults();
    Button4Click(view, state_, &preload);
    EXPECT_EQ(Names(state_.FileList), kDiskFiles);
    EXPECT_EQ(loader_.loads.load(), 1);
}

} // namespace
