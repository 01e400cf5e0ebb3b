#include "mainwindow/search_command.h"

#include "mainwindow/app_error.h"
#include "mainwindow/in_out_error.h"
#include "mainwindow/index_files.h"
#include "mainwindow/row_actions.h"
#include "mainwindow/search_state.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/shell.h"
#include "platform/sim/sim_volume.h"
#include "platform/text.h"
#include "support/folder_lister_stub.h"
#include "support/indexed_disk.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The index and the results the code under test works on.
SearchState state;

namespace fs = std::filesystem;
using sim::EnumBufferBuilder;
using sim::SimVolumeInstall;
using sim::SimVolumeState;
using Stage = SimVolumeState::Stage;

std::string U8(const std::u16string& s) {
    return platform::ToUtf8(s);
}

// The window as the command and the row actions see it: inputs set by the test, everything the
// command does recorded.
class FakeView : public SearchView, public RowActionView {
  public:
    std::u16string drive = u"C:\\";
    bool newIndex = true;
    bool progress = false;
    bool folders = true;
    bool noSave = false;
    std::u16string search = u".txt";
    std::vector<std::uint32_t> ticks{70000, 70000}; // handed out in order, the last one repeated
    char16_t separator = u'.';
    // Runs inside the n-th ProcessMessages (counting from 1): the user's input during a scan.
    std::function<void(int n)> onMessages;

    std::map<std::string, int> reads;
    std::vector<std::u16string> panel[2];
    std::vector<std::u16string> rows;
    std::vector<std::string> events;
    int clears = 0;
    int messages = 0;
    std::vector<bool> runStates;
    const Tfileinfos1* shown = nullptr; // the list the rows show, as the command last said
    long selected = -1;                 // the row a row action finds selected

    std::u16string DriveText() override { return Read("drive", drive); }
    bool NewIndexChosen() override { return Read("newIndex", newIndex); }
    bool ShowProgress() override { return Read("progress", progress); }
    std::u16string SearchText() override { return Read("search", search); }
    bool SearchFolders() override { return Read("folders", folders); }
    bool DoNotSaveIndex() override { return Read("noSave", noSave); }

    void SetStatusText(int p, const std::u16string& text) override {
        EXPECT_TRUE(p == 0 || p == 1) << p;
        panel[p & 1].push_back(text);
        events.push_back("panel" + std::to_string(p));
    }
    void ShowRowsOf(const Tfileinfos1& list) override { shown = &list; }
    void ClearRows() override {
        rows.clear();
        ++clears;
        events.push_back("clear");
    }
    void AddRow(const NameView& name) override { rows.push_back(name.str()); }
    void ProcessMessages() override {
        ++messages;
        events.push_back("messages");
        if (onMessages) onMessages(messages);
    }
    std::uint32_t TickCount() override {
        events.push_back("tick");
        std::uint32_t t = ticks[std::min(tickReads_, ticks.size() - 1)];
        ++tickReads_;
        return t;
    }
    char16_t DecimalSeparator() override { return separator; }
    void RunStateChanged(bool running) override { runStates.push_back(running); }
    long SelectedRow() override { return selected; }

    // The captions the rows are drawn with: row k shows element k of the shown list.
    std::vector<std::u16string> Drawn() const {
        std::vector<std::u16string> out;
        for (std::size_t k = 0; k < rows.size(); ++k)
            out.push_back(shown != nullptr && k < shown->size() ? shown->name(k).str() : u"<nothing>");
        return out;
    }

    std::u16string Last(int p) const { return panel[p].empty() ? u"" : panel[p].back(); }
    int ReadsOf(const std::string& input) const {
        auto it = reads.find(input);
        return it == reads.end() ? 0 : it->second;
    }

  private:
    template <class T> T Read(const std::string& input, const T& value) {
        ++reads[input];
        return value;
    }
    std::size_t tickReads_ = 0;
};

struct Entry {
    std::u16string name;
    bool folder;
    std::uint64_t frn;
    std::uint64_t parent;
};

std::shared_ptr<SimVolumeState> VolumeOf(const std::vector<Entry>& entries) {
    EnumBufferBuilder b(0x9000);
    for (const Entry& e : entries)
        b.add(e.name, e.folder ? 0x10 : 0x20, e.frn, e.parent);
    auto s = std::make_shared<SimVolumeState>();
    s->buffers = {b.bytes()};
    return s;
}

// The volume behind C: in most tests. Folders are delivered between files, as a volume does.
const std::vector<Entry> kVolumeC = {
    {u"scan1.txt", false, 0x0001'0000'0000'0100, 5},
    {u"Windows", true, 0x0001'0000'0000'0200, 5},
    {u"notes", false, 0x0001'0000'0000'0101, 0x0001'0000'0000'0200},
    {u"dir.txt", true, 0x0001'0000'0000'0201, 5},
    {u"scan2.txt", false, 0x8001'0000'0000'0102, 0x0001'0000'0000'0201},
};

std::vector<TFileInfo1> Part(const std::vector<Entry>& entries, bool folders) {
    std::vector<TFileInfo1> out;
    for (const Entry& e : entries)
        if (e.folder == folders) out.push_back({e.name, e.frn, e.parent});
    return out;
}

std::vector<TFileInfo1> Items(const Tfileinfos1& list) {
    std::vector<TFileInfo1> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(list[i]);
    return out;
}

std::vector<std::u16string> Names(const std::vector<TFileInfo1>& items) {
    std::vector<std::u16string> out;
    for (const auto& e : items)
        out.push_back(e.strFileName);
    return out;
}

void Fill(Tfileinfos1& list, const std::vector<TFileInfo1>& items) {
    list.clear();
    for (const auto& e : items)
        list.push_back(e);
}

// --- index files, read and written byte for byte (ASCII names only) -----------------------------

constexpr std::size_t kRecord = 72;

std::vector<std::uint8_t> Records(const std::vector<TFileInfo1>& items) {
    std::vector<std::uint8_t> out;
    for (const auto& e : items) {
        // Filler bytes a save would not write, so a file rewritten by a save no longer compares
        // equal.
        std::vector<std::uint8_t> r(kRecord, 0xEE);
        r[0] = std::uint8_t(e.strFileName.size());
        for (std::size_t i = 0; i < e.strFileName.size(); ++i)
            r[1 + i] = std::uint8_t(e.strFileName[i]);
        for (int b = 0; b < 8; ++b) {
            r[56 + b] = std::uint8_t(e.FileReferenceNumber >> (8 * b));
            r[64 + b] = std::uint8_t(e.ParentFileReferenceNumber >> (8 * b));
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    out.push_back(
        0x5A); // a stray byte after the last record: no record, and a save never writes it
    return out;
}

std::vector<TFileInfo1> Decode(const std::vector<std::uint8_t>& bytes) {
    std::vector<TFileInfo1> out;
    for (std::size_t off = 0; off + kRecord <= bytes.size(); off += kRecord) {
        TFileInfo1 e;
        std::size_t len = std::min<std::size_t>(bytes[off], 50);
        for (std::size_t i = 0; i < len; ++i)
            e.strFileName += char16_t(bytes[off + 1 + i]);
        for (int b = 7; b >= 0; --b) {
            e.FileReferenceNumber = (e.FileReferenceNumber << 8) | bytes[off + 56 + b];
            e.ParentFileReferenceNumber = (e.ParentFileReferenceNumber << 8) | bytes[off + 64 + b];
        }
        out.push_back(e);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The records of an index file; none when it does not exist.
std::vector<TFileInfo1> Saved(const fs::path& p) {
    auto bytes = ReadFile(p);
    return bytes ? Decode(*bytes) : std::vector<TFileInfo1>{};
}

void WriteFile(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << p.string();
}

const std::vector<TFileInfo1> kSavedFiles = {{u"load1.txt", 0x0002'0000'0000'0300, 5},
                                             {u"other", 0x0002'0000'0000'0301, 5}};
const std::vector<TFileInfo1> kSavedDirs = {{u"loaddir.txt", 0x0002'0000'0000'0400, 5}};
const std::vector<TFileInfo1> kOldFiles = {{u"old.txt", 0x0003'0000'0000'0500, 5}};
const std::vector<TFileInfo1> kOldDirs = {{u"olddir.txt", 0x0003'0000'0000'0600, 5},
                                          {u"olddir2", 0x0003'0000'0000'0601, 5}};

// Puts the program's executable, as the index files see it, into `folder`.
void UseExeFolder(const fs::path& folder) {
    platform::SetModuleFileNameForTests(WindowsPath(folder / "qlxq.exe"));
}

// Every test starts as the window leaves things after its start: no index in memory, and index
// files in a folder of the test's own.
class SearchCommand : public testing::Test {
  protected:
    void SetUp() override {
        state.FileList.clear();
        state.DirList.clear();
        state.ClearResults();
        state.IndexedDrive = u'A';
        state.ScanCount = -7; // a value no scan leaves, to see whether one ran
        UseExeFolder(dir_);
    }
    void TearDown() override {
        platform::ClearFileFaults();
        platform::SetModuleFileNameForTests(u"");
        state.FileList.clear();
        state.DirList.clear();
        state.ClearResults();
        state.IndexedDrive = u'A';
    }

    fs::path File(char16_t letter, const char* suffix) const {
        return dir_ / (std::string(1, char(letter)) + suffix);
    }
    void SaveIndexFiles(char16_t letter) {
        WriteFile(File(letter, "f.db"), Records(kSavedFiles));
        WriteFile(File(letter, "p.db"), Records(kSavedDirs));
    }

    TempFolder temp_;
    const fs::path dir_ = temp_.host();
};

// --- how the index is obtained ------------------------------------------------------------------

enum class Source { Kept, Streamed, Bulk, Loaded };

struct IndexCase {
    const char* name;
    bool sameLetter; // the index in memory is already C's
    bool newIndex;   // RadioButton1 "新建文件索引"
    bool fFile;      // Cf.db exists before the run
    bool pFile;      // Cp.db exists before the run
    bool progress;   // CheckBox2 "显示搜索过程"
    bool noSave;     // CheckBox1 "用完即走，不保存索引"
    Source source;
    bool saved;
};
void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.name;
}

class IndexChoice : public SearchCommand, public testing::WithParamInterface<IndexCase> {};

TEST_P(IndexChoice, ObtainsSearchesReportsAndSavesAsTheOptionsSay) {
    const IndexCase& c = GetParam();
    const std::vector<TFileInfo1> keptFiles = {{u"kept.txt", 0x0004'0000'0000'0700, 5}};
    const std::vector<TFileInfo1> keptDirs = {{u"keptdir.txt", 0x0004'0000'0000'0800, 5}};
    if (c.sameLetter) {
        state.IndexedDrive = u'C';
        Fill(state.FileList, keptFiles);
        Fill(state.DirList, keptDirs);
    } else {
        state.IndexedDrive = u'D';
        Fill(state.FileList, kOldFiles);
        Fill(state.DirList, kOldDirs);
    }
    if (c.fFile) WriteFile(File(u'C', "f.db"), Records(kSavedFiles));
    if (c.pFile) WriteFile(File(u'C', "p.db"), Records(kSavedDirs));
    const auto fBefore = ReadFile(File(u'C', "f.db"));
    const auto pBefore = ReadFile(File(u'C', "p.db"));

    auto volume = VolumeOf(kVolumeC);
    SimVolumeInstall install(u'C', volume);
    FakeView view;
    view.newIndex = c.newIndex;
    view.progress = c.progress;
    view.noSave = c.noSave;
    view.ticks = {1000, 3500};

    Button4Click(view, state);

    std::vector<TFileInfo1> files, dirs;
    switch (c.source) {
    case Source::Kept:
        files = keptFiles, dirs = keptDirs;
        break;
    case Source::Loaded:
        files = kSavedFiles, dirs = kSavedDirs;
        break;
    default:
        files = Part(kVolumeC, false), dirs = Part(kVolumeC, true);
    }
    const bool scanned = c.source == Source::Streamed || c.source == Source::Bulk;

    // What was scanned.
    EXPECT_EQ(volume->opened, scanned ? 1 : 0);
    EXPECT_EQ(volume->openedPaths.size(), scanned ? 1u : 0u);
    EXPECT_EQ(view.messages, c.source == Source::Streamed ? 3 : 0);
    EXPECT_EQ(state.ScanCount, c.source == Source::Streamed ? 3 : -7);
    // What the index now is, and that the letter is C's.
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_EQ(Items(state.FileList), files);
    EXPECT_EQ(Items(state.DirList), dirs);
    // The search over it: files first, then folders, each in list order.
    std::vector<std::u16string> expectedRows;
    for (const auto& e : files)
        if (e.strFileName.find(u".txt") != std::u16string::npos)
            expectedRows.push_back(e.strFileName);
    for (const auto& e : dirs)
        if (e.strFileName.find(u".txt") != std::u16string::npos)
            expectedRows.push_back(e.strFileName);
    EXPECT_EQ(view.rows, expectedRows);
    EXPECT_EQ(Names(Items(state.ResultList)), expectedRows);
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(U8(view.Last(0)), "找到" + std::to_string(expectedRows.size()) + "个文件");
    EXPECT_EQ(U8(view.Last(1)), "搜索完成,耗时2.50秒");
    // Which options were looked at.
    EXPECT_EQ(view.ReadsOf("drive"), 1);
    EXPECT_EQ(view.ReadsOf("newIndex"), c.sameLetter ? 0 : 1);
    EXPECT_EQ(view.ReadsOf("progress"), scanned ? 1 : 0);
    EXPECT_EQ(view.ReadsOf("search"), 1);
    EXPECT_EQ(view.ReadsOf("folders"), 1);
    EXPECT_EQ(view.ReadsOf("noSave"), scanned ? 1 : 0);
    // What was saved: the scanned lists, record for record; otherwise the files are as they were.
    if (c.saved) {
        EXPECT_EQ(Saved(File(u'C', "f.db")), Part(kVolumeC, false));
        EXPECT_EQ(Saved(File(u'C', "p.db")), Part(kVolumeC, true));
        EXPECT_EQ(ReadFile(File(u'C', "f.db"))->size(), 3 * kRecord);
    } else {
        EXPECT_EQ(ReadFile(File(u'C', "f.db")), fBefore);
        EXPECT_EQ(ReadFile(File(u'C', "p.db")), pBefore);
    }
    EXPECT_FALSE(fs::exists(File(u'D', "f.db")));
    EXPECT_FALSE(fs::exists(File(u'D', "p.db")));
    EXPECT_EQ(view.runStates, (std::vector<bool>{true, false}));
    EXPECT_FALSE(SearchRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IndexChoice,
    testing::Values(
        // same letter: kept, whatever the options and the files say
        IndexCase{"same_new_streaming", true, true, true, true, true, false, Source::Kept, false},
        IndexCase{"same_saved_bulk", true, false, true, true, false, false, Source::Kept, false},
        IndexCase{"same_saved_no_files", true, false, false, false, true, false, Source::Kept,
                  false},
        // new index chosen: scanned, the files not looked at
        IndexCase{"new_streaming", false, true, false, false, true, false, Source::Streamed, true},
        IndexCase{"new_streaming_no_save", false, true, false, false, true, true, Source::Streamed,
                  false},
        IndexCase{"new_bulk", false, true, false, false, false, false, Source::Bulk, true},
        IndexCase{"new_bulk_no_save", false, true, false, false, false, true, Source::Bulk, false},
        IndexCase{"new_bulk_over_saved_files", false, true, true, true, false, false, Source::Bulk,
                  true},
        IndexCase{"new_bulk_files_kept", false, true, true, true, false, true, Source::Bulk, false},
        // saved index chosen, both files there: loaded, never saved again
        IndexCase{"saved_loaded", false, false, true, true, true, false, Source::Loaded, false},
        IndexCase{"saved_loaded_no_save", false, false, true, true, false, true, Source::Loaded,
                  false},
        // saved index chosen, a file missing: scanned as for a new index
        IndexCase{"saved_no_p_streaming", false, false, true, false, true, false, Source::Streamed,
                  true},
        IndexCase{"saved_no_f_streaming_no_save", false, false, false, true, true, true,
                  Source::Streamed, false},
        IndexCase{"saved_no_p_bulk", false, false, true, false, false, false, Source::Bulk, true},
        IndexCase{"saved_none_bulk", false, false, false, false, false, false, Source::Bulk, true},
        IndexCase{"saved_none_bulk_no_save", false, false, false, false, false, true, Source::Bulk,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// A saved pair whose position file binds another save (a save cut short between its renames) is
// not searched: the index is built anew, saved with its own position, and panel 1 says why.
TEST_F(SearchCommand, SavedPairOfTwoSavesIsBuiltAnewAndSaidIncomplete) {
    // The position file of one save beside the pair of another.
    Tfileinfos1 otherFiles, otherDirs;
    Fill(otherFiles, kOldFiles);
    Fill(otherDirs, kOldDirs);
    SaveIndex(WindowsPath(dir_) + u"\\", u'C', otherFiles, otherDirs, IndexOrigin{});
    SaveIndexFiles(u'C');
    auto volume = VolumeOf(kVolumeC);
    SimVolumeInstall install(u'C', volume);
    FakeView view;
    view.newIndex = false;
    view.ticks = {1000, 3500};

    Button4Click(view, state);

    EXPECT_EQ(volume->opened, 1);
    EXPECT_EQ(Items(state.FileList), Part(kVolumeC, false));
    EXPECT_EQ(Items(state.DirList), Part(kVolumeC, true));
    EXPECT_EQ(U8(view.Last(1)), "保存的索引不完整,已重新建立索引,耗时2.50秒");
    // The new save binds its own pair: the next load takes it.
    EXPECT_EQ(Saved(File(u'C', "f.db")), Part(kVolumeC, false));
    SearchState again;
    again.IndexedDrive = u'C';
    EXPECT_EQ(loaddt(again), IndexLoad::Loaded);
    EXPECT_EQ(Items(again.FileList), Part(kVolumeC, false));
}

// --- the streaming scan
// ---------------------------------------------------------------------------

// 25 files and 7 folders, a folder after every fourth file and one more at the end.
std::vector<Entry> TwentyFiveFilesSevenFolders() {
    std::vector<Entry> v;
    int files = 0, folders = 0;
    while (files < 25 || folders < 7) {
        if (files < 25) {
            ++files;
            std::string n = (files < 10 ? "f0" : "f") + std::to_string(files) + ".txt";
            v.push_back({std::u16string(n.begin(), n.end()), false, 0x100u + files, 5});
        }
        if ((files % 4 == 0 || files == 25) && folders < 7) {
            ++folders;
            std::string n = "d" + std::to_string(folders);
            v.push_back({std::u16string(n.begin(), n.end()), true, 0x200u + folders, 5});
        }
    }
    return v;
}

TEST_F(SearchCommand, StreamingScanShowsProgressEveryTenthFileAndProcessesMessagesPerFile) {
    const auto entries = TwentyFiveFilesSevenFolders();
    ASSERT_EQ(Part(entries, false).size(), 25u);
    ASSERT_EQ(Part(entries, true).size(), 7u);
    SimVolumeInstall install(u'C', VolumeOf(entries));
    FakeView view;
    view.progress = true;
    view.folders = false;
    std::vector<std::size_t> filesAtMessage;
    view.onMessages = [&](int) { filesAtMessage.push_back(state.FileList.size()); };

    Button4Click(view, state);

    EXPECT_EQ(view.messages, 25);
    // The window takes its messages before the file joins the list.
    for (std::size_t i = 0; i < filesAtMessage.size(); ++i)
        EXPECT_EQ(filesAtMessage[i], i);
    ASSERT_EQ(view.panel[0].size(), 3u);
    EXPECT_EQ(U8(view.panel[0][0]), "搜索10个文件");
    EXPECT_EQ(U8(view.panel[0][1]), "搜索20个文件");
    EXPECT_EQ(U8(view.panel[0][2]), "找到25个文件");
    ASSERT_EQ(view.panel[1].size(), 3u);
    EXPECT_EQ(U8(view.panel[1][0]), "f10.txt");
    EXPECT_EQ(U8(view.panel[1][1]), "f20.txt");
    EXPECT_EQ(U8(view.panel[1][2]), "搜索完成,耗时0.00秒");
    EXPECT_EQ(state.ScanCount, 25);
    EXPECT_EQ(Items(state.FileList), Part(entries, false));
    EXPECT_EQ(Items(state.DirList), Part(entries, true));
    EXPECT_EQ(view.rows.size(), 25u);
}

TEST_F(SearchCommand, StreamingScanStartsFromEmptyListsAndACountOfZero) {
    state.IndexedDrive = u'D';
    Fill(state.FileList, kOldFiles);
    Fill(state.DirList, kOldDirs);
    state.ScanCount = 12345;
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    FakeView view;
    view.progress = true;
    view.noSave = true;
    Button4Click(view, state);
    EXPECT_EQ(state.ScanCount, 3);
    EXPECT_EQ(Items(state.FileList), Part(kVolumeC, false));
    EXPECT_EQ(Items(state.DirList), Part(kVolumeC, true));
}

TEST_F(SearchCommand, ScanEntryOutsideARunChangesNoState) {
    // The callback reaches the state only through the running run: a late delivery after a run
    // has ended must not append to an index that is already searched and saved.
    state.ScanCount = 9;
    OnScanEntry({u"a.txt", false, 11, 5});
    OnScanEntry({u"dir", true, 12, 5});
    EXPECT_EQ(state.ScanCount, 9);
    EXPECT_TRUE(state.FileList.empty());
    EXPECT_TRUE(state.DirList.empty());
}

// --- the rows on screen -------------------------------------------------------------------------

// How a run between the previous search and the streaming one ends before clearing the rows.
enum class EarlyEnd { None, EmptyDriveBox, LoadError };

struct HeldRowsCase {
    const char* name;
    EarlyEnd earlyEnd;
};
void PrintTo(const HeldRowsCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldRows : public SearchCommand, public testing::WithParamInterface<HeldRowsCase> {
  protected:
    void SetUp() override {
        SearchCommand::SetUp();
        previousShell_ = platform::SetShellExecuteForTests([this](const platform::ShellRequest& r) {
            opened.push_back(r.target);
            return std::intptr_t(42);
        });
    }
    void TearDown() override {
        platform::SetShellExecuteForTests(std::move(previousShell_));
        SearchCommand::TearDown();
    }
    // Row 0 clicked, double clicked, and both popup items chosen.
    void ActOnFirstRow(FakeView& view) {
        view.selected = 0;
        ShowSelectedPath(view, state);
        OpenSelectedEntry(view, state);
        OpenSelectedFolder(view, state);
    }

    std::vector<std::u16string> opened;

  private:
    platform::ShellExecutor previousShell_;
    IndexedDisk disk_{state}; // the rows' files are where the index says
};

TEST_P(HeldRows, PreviousRowsStayOnScreenAndDoNothingUntilTheIndexIsReady) {
    const HeldRowsCase& c = GetParam();
    const std::vector<std::u16string> previous = {u"scan1.txt", u"scan2.txt", u"dir.txt"};
    // One view for every run, as the window is one.
    FakeView view;
    view.noSave = true;
    {
        SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
        Button4Click(view, state);
    }
    ASSERT_EQ(view.Drawn(), previous);
    ActOnFirstRow(view);
    ASSERT_EQ(view.Last(1), u"C:\\scan1.txt"); // a row with an element behind it acts
    ASSERT_EQ(opened.size(), 2u);
    opened.clear();

    if (c.earlyEnd == EarlyEnd::EmptyDriveBox) {
        view.drive.clear();
        Button4Click(view, state);
    } else if (c.earlyEnd == EarlyEnd::LoadError) {
        view.drive = u"E:\\";
        view.newIndex = false;
        SaveIndexFiles(u'E');
        platform::FileFault fault;
        fault.step = platform::FileStep::Open;
        fault.code = 5;
        fault.pathPart = u"Ef.db";
        platform::InjectFileFault(fault);
        EXPECT_THROW(Button4Click(view, state), EInOutError);
        view.newIndex = true;
    }
    if (c.earlyEnd != EarlyEnd::None) {
        EXPECT_TRUE(state.ResultList.empty());
        EXPECT_EQ(view.Drawn(), previous);
        const std::size_t texts = view.panel[1].size();
        ActOnFirstRow(view);
        EXPECT_EQ(view.panel[1].size(), texts);
        EXPECT_TRUE(opened.empty());
    }

    // A streaming scan of D lets the user click while the index is being built.
    SimVolumeInstall install(u'D', VolumeOf(TwentyFiveFilesSevenFolders()));
    view.drive = u"D:\\";
    view.progress = true;
    view.search = u"f2";
    std::vector<std::u16string> drawnDuringScan;
    std::size_t resultsDuringScan = 99;
    std::vector<std::u16string> panel1Texts;
    view.onMessages = [&](int n) {
        if (n != 3) return;
        drawnDuringScan = view.Drawn();
        resultsDuringScan = state.ResultList.size();
        panel1Texts = view.panel[1];
        ActOnFirstRow(view);
        EXPECT_EQ(view.panel[1], panel1Texts);
    };
    Button4Click(view, state);

    EXPECT_EQ(drawnDuringScan, previous);
    EXPECT_EQ(resultsDuringScan, 0u);
    EXPECT_TRUE(opened.empty());
    // Once the index is ready, the rows show the new results, and they act.
    const std::vector<std::u16string> found = {u"f20.txt", u"f21.txt", u"f22.txt",
                                               u"f23.txt", u"f24.txt", u"f25.txt"};
    EXPECT_EQ(view.rows, found);
    EXPECT_EQ(view.Drawn(), found);
    EXPECT_EQ(view.shown, &state.ResultList);
    ActOnFirstRow(view);
    EXPECT_EQ(view.Last(1), u"D:\\f20.txt");
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"D:\\f20.txt", u"D:\\"}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HeldRows,
    testing::Values(HeldRowsCase{"right_after_a_search", EarlyEnd::None},
                    HeldRowsCase{"after_an_empty_drive_box", EarlyEnd::EmptyDriveBox},
                    HeldRowsCase{"after_a_load_error", EarlyEnd::LoadError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchCommand, ARunThatFindsNothingLeavesNoRowsToHold) {
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    FakeView view;
    view.noSave = true;
    Button4Click(view, state);
    ASSERT_EQ(view.rows.size(), 3u);
    view.search = u"nothing matches this";
    Button4Click(view, state);
    ASSERT_TRUE(view.rows.empty());
    // The next run holds what the rows show now, which is nothing, not the rows before them.
    view.drive.clear();
    Button4Click(view, state);
    ASSERT_NE(view.shown, nullptr);
    EXPECT_TRUE(view.shown->empty());
    EXPECT_TRUE(view.Drawn().empty());
}

// --- a run never starts inside a run
// --------------------------------------------------------------

TEST_F(SearchCommand, ClickAndEnterDuringAStreamingScanAreRefused) {
    const auto entries = TwentyFiveFilesSevenFolders();
    auto volume = VolumeOf(entries);
    SimVolumeInstall install(u'C', volume);
    FakeView view;
    view.progress = true;
    std::vector<bool> runningSeen;
    view.onMessages = [&](int n) {
        runningSeen.push_back(SearchRunning());
        if (n == 5) {
            // The user picks another drive and clicks the search button...
            view.drive = u"D:\\";
            Button4Click(view, state);
        }
        if (n == 6) Edit1KeyDown(view, state, 13); // ...then presses Enter in the search box.
        if (n == 7) view.drive = u"C:\\";
    };

    Button4Click(view, state);

    EXPECT_EQ(runningSeen, std::vector<bool>(25, true));
    EXPECT_FALSE(SearchRunning());
    EXPECT_EQ(view.runStates, (std::vector<bool>{true, false}));
    EXPECT_EQ(view.ReadsOf("drive"), 1);
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(volume->openedPaths, (std::vector<std::u16string>{u"\\\\.\\C:"}));
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_EQ(Items(state.FileList), Part(entries, false));
    EXPECT_EQ(Items(state.DirList), Part(entries, true));
    EXPECT_EQ(Saved(File(u'C', "f.db")), Part(entries, false));
    EXPECT_EQ(Saved(File(u'C', "p.db")), Part(entries, true));
    EXPECT_FALSE(fs::exists(File(u'D', "f.db")));

    // Once the run has ended, the next click runs again.
    Button4Click(view, state);
    EXPECT_EQ(view.clears, 2);
    EXPECT_EQ(view.runStates, (std::vector<bool>{true, false, true, false}));
}

// --- Enter in the search box
// ------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    std::uint16_t key;
    bool runs;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchBoxKey : public SearchCommand, public testing::WithParamInterface<KeyCase> {};

TEST_P(SearchBoxKey, OnlyEnterRunsTheSearch) {
    state.IndexedDrive = u'C';
    Fill(state.FileList, kOldFiles);
    FakeView view;
    Edit1KeyDown(view, state, GetParam().key);
    if (GetParam().runs) {
        EXPECT_EQ(view.clears, 1);
        EXPECT_EQ(view.rows, (std::vector<std::u16string>{u"old.txt"}));
        EXPECT_EQ(U8(view.Last(0)), "找到1个文件");
    } else {
        EXPECT_TRUE(view.reads.empty());
        EXPECT_TRUE(view.events.empty());
        EXPECT_TRUE(view.runStates.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, SearchBoxKey,
                         testing::Values(KeyCase{"enter", 13, true},
                                         KeyCase{"line_feed", 10, false},
                                         KeyCase{"escape", 27, false}, KeyCase{"a", 65, false},
                                         KeyCase{"enter_high_byte", 0x010D, false},
                                         KeyCase{"shift", 16, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the time taken
// -----------------------------------------------------------------------------------

struct TimeCase {
    const char* name;
    std::uint32_t start;
    std::uint32_t end;
    char16_t separator;
    const char* text;
};
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeTaken : public SearchCommand, public testing::WithParamInterface<TimeCase> {};

TEST_P(TimeTaken, IsTheTickDifferenceModulo2To32InSecondsWithTheUsersSeparator) {
    const TimeCase& c = GetParam();
    state.IndexedDrive = u'C';
    FakeView view;
    view.ticks = {c.start, c.end};
    view.separator = c.separator;
    Button4Click(view, state);
    EXPECT_EQ(U8(view.Last(1)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, TimeTaken,
    testing::Values(TimeCase{"ms_1234", 5000, 6234, u'.', "搜索完成,耗时1.23秒"},
                    TimeCase{"ms_1234_comma", 5000, 6234, u',', "搜索完成,耗时1,23秒"},
                    TimeCase{"none", 77, 77, u'.', "搜索完成,耗时0.00秒"},
                    TimeCase{"rounds_up", 0, 1999, u'.', "搜索完成,耗时2.00秒"},
                    TimeCase{"minutes", 100, 125100, u'.', "搜索完成,耗时125.00秒"},
                    TimeCase{"across_the_wrap", 0xFFFF'FF00u, 0x0000'01D2u, u'.',
                             "搜索完成,耗时0.72秒"},
                    TimeCase{"across_the_wrap_long", 0xFFFF'0000u, 0x0000'D5A6u, u',',
                             "搜索完成,耗时120,23秒"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchCommand, TimeCoversScanSearchAndTextsButNotTheSave) {
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    FakeView view;
    Button4Click(view, state);
    const std::vector<std::string> expected = {"tick", "clear", "panel0", "tick", "panel1"};
    EXPECT_EQ(view.events, expected);
    EXPECT_TRUE(fs::exists(File(u'C', "f.db")));
}

// --- the drive letter
// ------------------------------------------------------------------------------

TEST_F(SearchCommand, EmptyDriveTextEmptiesTheResultsAndNothingElse) {
    state.IndexedDrive = u'C';
    Fill(state.FileList, kOldFiles);
    Fill(state.DirList, kOldDirs);
    Fill(state.ResultList, kOldFiles);
    auto volume = VolumeOf(kVolumeC);
    SimVolumeInstall install(u'C', volume);
    FakeView view;
    view.drive.clear();
    Button4Click(view, state);
    EXPECT_TRUE(state.ResultList.empty());
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_EQ(Items(state.FileList), kOldFiles);
    EXPECT_EQ(Items(state.DirList), kOldDirs);
    EXPECT_EQ(view.events, std::vector<std::string>{"tick"});
    EXPECT_EQ(view.reads, (std::map<std::string, int>{{"drive", 1}}));
    EXPECT_TRUE(volume->openedPaths.empty());
    EXPECT_EQ(view.runStates, (std::vector<bool>{true, false}));
}

TEST_F(SearchCommand, LetterAWithNoIndexSearchesTheEmptyLists) {
    SaveIndexFiles(u'A');
    auto volume = VolumeOf(kVolumeC);
    SimVolumeInstall install(u'A', volume);
    FakeView view;
    view.drive = u"A:\\";
    view.newIndex = false;
    Button4Click(view, state);
    EXPECT_EQ(U8(view.Last(0)), "找到0个文件");
    EXPECT_TRUE(volume->openedPaths.empty());
    EXPECT_TRUE(state.FileList.empty());
    EXPECT_EQ(view.ReadsOf("newIndex"), 0);
}

TEST_F(SearchCommand, LettersCompareExactlySoLowerCaseIsAnotherDrive) {
    state.IndexedDrive = u'C';
    Fill(state.FileList, kOldFiles);
    auto volume = VolumeOf(kVolumeC);
    SimVolumeInstall install(u'c', volume);
    FakeView view;
    view.drive = u"c";
    view.noSave = true;
    Button4Click(view, state);
    EXPECT_EQ(state.IndexedDrive, u'c');
    EXPECT_EQ(volume->openedPaths, (std::vector<std::u16string>{u"\\\\.\\c:"}));
    EXPECT_EQ(Items(state.FileList), Part(kVolumeC, false));
}

TEST_F(SearchCommand, FolderSearchOffLeavesFolderMatchesOut) {
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    FakeView view;
    view.folders = false;
    Button4Click(view, state);
    EXPECT_EQ(view.rows, (std::vector<std::u16string>{u"scan1.txt", u"scan2.txt"}));
    EXPECT_EQ(U8(view.Last(0)), "找到2个文件");
}

TEST_F(SearchCommand, EmptySearchTextStillBuildsAndSavesTheIndex) {
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    FakeView view;
    view.search.clear();
    Button4Click(view, state);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(U8(view.Last(0)), "找到0个文件");
    EXPECT_EQ(U8(view.Last(1)), "搜索完成,耗时0.00秒");
    EXPECT_EQ(Saved(File(u'C', "f.db")), Part(kVolumeC, false));
}

TEST_F(SearchCommand, OptionsChangedDuringTheScanCountForTheRestOfTheRun) {
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    FakeView view;
    view.progress = true;
    view.onMessages = [&](int) {
        view.search = u"scan2";
        view.folders = false;
        view.noSave = true;
    };
    Button4Click(view, state);
    EXPECT_EQ(view.rows, (std::vector<std::u16string>{u"scan2.txt"}));
    EXPECT_FALSE(fs::exists(File(u'C', "f.db")));
}

// --- a drive that cannot be read -----------------------------------------------------------------

struct ScanFailureCase {
    const char* name;
    Stage failAt;
    bool progress;
};
void PrintTo(const ScanFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableDrive : public SearchCommand,
                        public testing::WithParamInterface<ScanFailureCase> {};

TEST_P(UnreadableDrive, SaysSoSavesNothingAndIsTriedAgain) {
    const ScanFailureCase& c = GetParam();
    state.IndexedDrive = u'D';
    Fill(state.FileList, kOldFiles);
    Fill(state.DirList, kOldDirs);
    SaveIndexFiles(u'C');
    const auto fBefore = ReadFile(File(u'C', "f.db"));
    auto volume = VolumeOf(kVolumeC);
    volume->failAt = c.failAt;
    volume->failAtEnumCall = 2; // with Stage::Enum: a device error after the first buffer
    SimVolumeInstall install(u'C', volume);
    // Nor can the drive's folders be read.
    FolderListerHooks hooks;
    hooks.failWith = [](const std::u16string&) -> std::uint32_t { return 5; };
    ScopedFolderLister lister(hooks);
    FakeView view;
    view.progress = c.progress;
    view.ticks = {0, 1234};

    Button4Click(view, state);

    EXPECT_EQ(U8(view.Last(0)), "找到0个文件");
    EXPECT_EQ(U8(view.Last(1)), "无法读取磁盘 C:（拒绝访问）");
    EXPECT_EQ(view.clears, 1);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(state.ResultList.empty());
    EXPECT_EQ(view.ReadsOf("noSave"), 0);
    EXPECT_EQ(ReadFile(File(u'C', "f.db")), fBefore);
    EXPECT_FALSE(fs::exists(File(u'A', "f.db")));
    EXPECT_EQ(state.IndexedDrive, u'A');
    EXPECT_TRUE(state.FileList.empty());
    EXPECT_TRUE(state.DirList.empty());
    EXPECT_EQ(view.runStates, (std::vector<bool>{true, false}));

    // The user fixes the cause and searches again: the letter is scanned, not taken as indexed.
    volume->failAt = Stage::None;
    const std::size_t pathsBefore = volume->openedPaths.size();
    FakeView again;
    again.progress = c.progress;
    Button4Click(again, state);
    EXPECT_EQ(volume->openedPaths.size(), pathsBefore + 1);
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_EQ(U8(again.Last(0)), "找到3个文件");
    EXPECT_EQ(Saved(File(u'C', "f.db")), Part(kVolumeC, false));
}

INSTANTIATE_TEST_SUITE_P(
    Stages, UnreadableDrive,
    testing::Values(ScanFailureCase{"no_access_bulk", Stage::Open, false},
                    ScanFailureCase{"no_access_streaming", Stage::Open, true},
                    ScanFailureCase{"not_a_partition", Stage::PartitionQuery, false},
                    ScanFailureCase{"no_journal_streaming", Stage::JournalQuery, true},
                    ScanFailureCase{"cut_short_bulk", Stage::Enum, false},
                    ScanFailureCase{"cut_short_streaming", Stage::Enum, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchCommand, NoVolumeBehindTheLetterIsSaidWithThatLetter) {
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    FakeView view;
    view.drive = u"q:\\";
    view.noSave = false;
    Button4Click(view, state);
    EXPECT_EQ(U8(view.Last(1)), "无法读取磁盘 q:（没有这个驱动器）");
    EXPECT_EQ(state.IndexedDrive, u'A');
    EXPECT_FALSE(fs::exists(File(u'q', "f.db")));
}

// --- the folder walk, when the change journal cannot be read ----------------------------------

// A drive whose journal cannot be read and whose folders are a small real tree: C:\ is read from
// a temporary folder.
class WalkedDrive : public SearchCommand, public testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        SearchCommand::SetUp();
        const fs::path root = tree_.host();
        fs::create_directories(root / "docs" / "old");
        for (int i = 1; i <= 23; ++i)
            std::ofstream(root / "docs" / ("note" + std::to_string(i) + ".txt")) << "x";
        std::ofstream(root / "docs" / "old" / "plan.txt") << "x";
        std::ofstream(root / "readme.md") << "x";
        hooks_.drive = u"C:\\";
        hooks_.driveFolder = tree_.windows();
        volume_->failAt = Stage::Open;
    }
    TempFolder tree_;
    FolderListerHooks hooks_;
    std::shared_ptr<SimVolumeState> volume_ = VolumeOf(kVolumeC);
};

TEST_P(WalkedDrive, TakesOverFromAFailedScanAndIsSavedAndLoadedLikeAScannedIndex) {
    const bool streaming = GetParam();
    SimVolumeInstall install(u'C', volume_);
    ScopedFolderLister lister(hooks_);
    FakeView view;
    view.progress = streaming;
    view.search = u"plan";
    view.ticks = {1000, 1250};

    const std::uint64_t before = platform::CurrentFileTime();
    Button4Click(view, state);
    // The index says it was walked, and from when: what changed after that may be missing.
    EXPECT_EQ(state.origin.build, IndexBuild::Walked);
    EXPECT_GE(state.origin.walkStartTime, before);
    EXPECT_LE(state.origin.walkStartTime, platform::CurrentFileTime());
    EXPECT_EQ(state.origin.journalUsn, 0);

    EXPECT_EQ(volume_->opened, 0); // the scan was tried first: its open failed
    EXPECT_EQ(volume_->openedPaths.size(), 1u);
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_EQ(state.FileList.size(), 25u);
    EXPECT_EQ(state.DirList.size(), 2u);
    EXPECT_EQ(view.rows, (std::vector<std::u16string>{u"plan.txt"}));
    EXPECT_EQ(U8(view.Last(0)), "找到1个文件");
    EXPECT_EQ(U8(view.Last(1)), "已逐个文件夹建立索引,耗时0.25秒");
    // The streaming walk reports as the streaming scan does: every tenth file, messages per file.
    EXPECT_EQ(view.messages, streaming ? 25 : 0);
    EXPECT_EQ(view.panel[0].size(), streaming ? 3u : 1u);
    if (streaming) {
        EXPECT_EQ(U8(view.panel[0][1]), "搜索20个文件");
    }

    // The walked index was saved: the next start that uses the saved index loads it, and its
    // paths rebuild from the loaded lists as from the walked ones.
    const std::vector<TFileInfo1> walkedFiles = Items(state.FileList), walkedDirs = Items(state.DirList);
    EXPECT_EQ(Saved(File(u'C', "f.db")), walkedFiles);
    EXPECT_EQ(Saved(File(u'C', "p.db")), walkedDirs);
    state.FileList.clear();
    state.DirList.clear();
    state.IndexedDrive = u'A';
    FakeView later;
    later.newIndex = false;
    later.search = u"plan";
    Button4Click(later, state);
    EXPECT_EQ(later.rows, (std::vector<std::u16string>{u"plan.txt"}));
    EXPECT_EQ(Items(state.FileList), walkedFiles);
    EXPECT_EQ(Items(state.DirList), walkedDirs);
    EXPECT_EQ(U8(later.Last(1)).rfind("搜索完成,耗时", 0), 0u);
}

TEST_P(WalkedDrive, IsNotSavedWhenTheUserSaidSo) {
    SimVolumeInstall install(u'C', volume_);
    ScopedFolderLister lister(hooks_);
    FakeView view;
    view.progress = GetParam();
    view.noSave = true;
    Button4Click(view, state);
    EXPECT_EQ(state.FileList.size(), 25u);
    EXPECT_FALSE(fs::exists(File(u'C', "f.db")));
    EXPECT_FALSE(fs::exists(File(u'C', "p.db")));
}

// The drive's tree taken away after two listings: the walk is cut off, so the saved index files
// stay byte for byte, nothing half read is kept as C:'s index, and panel 1 says why.
TEST_P(WalkedDrive, CutOffMidwaySavesNothingKeepsNothingAndSaysSo) {
    SaveIndexFiles(u'C');
    const auto fBefore = ReadFile(File(u'C', "f.db"));
    const auto pBefore = ReadFile(File(u'C', "p.db"));
    ASSERT_TRUE(fBefore && pBefore);
    const fs::path aside = temp_.host() / "aside";
    int listed = 0;
    hooks_.afterList = [&](const std::u16string&) {
        if (++listed == 2) fs::rename(tree_.host(), aside);
    };
    SimVolumeInstall install(u'C', volume_);
    ScopedFolderLister lister(hooks_);
    FakeView view;
    view.progress = GetParam();
    view.search = u"note";

    Button4Click(view, state);
    fs::rename(aside, tree_.host());

    EXPECT_EQ(U8(view.Last(1)), "读取磁盘 C: 时中断（没有这个驱动器），未保存索引");
    EXPECT_EQ(U8(view.Last(0)), "找到0个文件");
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(ReadFile(File(u'C', "f.db")), fBefore);
    EXPECT_EQ(ReadFile(File(u'C', "p.db")), pBefore);
    EXPECT_EQ(state.IndexedDrive, u'A');
    EXPECT_TRUE(state.FileList.empty());
    EXPECT_TRUE(state.DirList.empty());

    // With the tree back, the next run walks it whole.
    FakeView again;
    again.progress = GetParam();
    again.search = u"plan";
    Button4Click(again, state);
    EXPECT_EQ(again.rows, (std::vector<std::u16string>{u"plan.txt"}));
    EXPECT_EQ(state.IndexedDrive, u'C');
}

// One folder that refuses access is skipped; the walk completes and is saved, and panel 1 says
// how many folders could not be read.
TEST_P(WalkedDrive, SaysHowManyFoldersCouldNotBeRead) {
    const std::u16string old = u"C:\\docs\\old\\";
    hooks_.failWith = [&](const std::u16string& path) -> std::uint32_t {
        return path == old ? 5 : 0;
    };
    SimVolumeInstall install(u'C', volume_);
    ScopedFolderLister lister(hooks_);
    FakeView view;
    view.progress = GetParam();
    view.ticks = {1000, 1520};
    Button4Click(view, state);
    EXPECT_EQ(U8(view.Last(1)), "已逐个文件夹建立索引,耗时0.52秒，1个文件夹无法读取");
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_EQ(state.FileList.size(), 24u); // all but plan.txt
    EXPECT_EQ(Saved(File(u'C', "f.db")), Items(state.FileList));
}

// A folder's failure that says the drive itself is gone cuts the walk, with its reason.
TEST_P(WalkedDrive, ACutWalkSaysWhy) {
    struct Case {
        std::uint32_t error;
        const char* text;
    };
    for (const Case c : {Case{21, "读取磁盘 C: 时中断（驱动器未就绪），未保存索引"},
                         Case{55, "读取磁盘 C: 时中断（设备已断开），未保存索引"},
                         Case{1167, "读取磁盘 C: 时中断（设备已断开），未保存索引"},
                         Case{64, "读取磁盘 C: 时中断（网络连接已断开），未保存索引"},
                         Case{59, "读取磁盘 C: 时中断（网络连接已断开），未保存索引"},
                         Case{1112, "读取磁盘 C: 时中断（磁盘已更换或取出），未保存索引"}}) {
        const std::uint32_t error = c.error;
        hooks_.failWith = [error](const std::u16string& path) -> std::uint32_t {
            return path == u"C:\\docs\\" ? error : 0;
        };
        SimVolumeInstall install(u'C', volume_);
        ScopedFolderLister lister(hooks_);
        FakeView view;
        view.progress = GetParam();
        Button4Click(view, state);
        EXPECT_EQ(U8(view.Last(1)), c.text);
        EXPECT_EQ(state.IndexedDrive, u'A');
        EXPECT_FALSE(fs::exists(File(u'C', "f.db")));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, WalkedDrive, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "streaming" : "bulk"; });

// The volume an index is built from is read from the drive's root as it is built, scanned or
// walked, so that its rows are later checked against that volume; an unreadable root leaves it
// unknown, and an index that could not be built keeps none.
TEST_F(SearchCommand, TheIndexsVolumeIsReadFromTheRootAsItIsBuilt) {
    std::vector<std::u16string> asked;
    std::uint32_t rootError = 0;
    auto previous = platform::SetFileIdForTests([&](const std::u16string& path, platform::FileIdentity& identity) {
        asked.push_back(path);
        if (rootError != 0) return rootError;
        identity = {5, 0xC0FFEE};
        return std::uint32_t(0);
    });
    {
        SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
        FakeView view;
        view.noSave = true;
        Button4Click(view, state);
        EXPECT_EQ(asked, std::vector<std::u16string>{u"C:\\"});
        EXPECT_EQ(state.origin.volumeSerial, 0xC0FFEEu);
        EXPECT_TRUE(state.origin.volumeSerialKnown);
    }
    {
        SimVolumeInstall install(u'D', VolumeOf(TwentyFiveFilesSevenFolders()));
        rootError = 5;
        FakeView view;
        view.drive = u"D:\\";
        view.noSave = true;
        Button4Click(view, state);
        EXPECT_EQ(state.IndexedDrive, u'D');
        EXPECT_FALSE(state.origin.volumeSerialKnown);
    }
    {
        rootError = 0;
        FakeView view;
        view.drive = u"Q:\\"; // nothing behind it: neither scanned nor walked
        view.noSave = true;
        Button4Click(view, state);
        EXPECT_EQ(state.IndexedDrive, u'A');
        EXPECT_FALSE(state.origin.volumeSerialKnown);
        EXPECT_EQ(state.origin.volumeSerial, 0u);
    }
    platform::SetFileIdForTests(std::move(previous));
}

TEST_F(SearchCommand, AScanThatWorksIsNotFollowedByAWalk) {
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    int listed = 0;
    FolderListerHooks hooks;
    hooks.failWith = [&](const std::u16string&) -> std::uint32_t {
        ++listed;
        return 5;
    };
    ScopedFolderLister lister(hooks);
    FakeView view;
    Button4Click(view, state);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(U8(view.Last(1)).rfind("搜索完成,耗时", 0), 0u);
    EXPECT_EQ(Items(state.FileList), Part(kVolumeC, false));
    // The index says it was scanned, and from which USN on the journal has to be replayed: where
    // the journal stood before the enumeration began.
    EXPECT_EQ(state.origin.build, IndexBuild::Scanned);
    EXPECT_EQ(state.origin.journalUsn, SimVolumeState{}.nextUsn);
    EXPECT_EQ(state.origin.walkStartTime, 0u);
}

// Why neither the journal nor the folders could be read, by the error of opening the root.
struct ReasonCase {
    std::uint32_t error;
    const char* text;
};

class UnreadableReason : public SearchCommand, public testing::WithParamInterface<ReasonCase> {};

TEST_P(UnreadableReason, IsSaidWithTheLetter) {
    FolderListerHooks hooks;
    const std::uint32_t error = GetParam().error;
    hooks.failWith = [error](const std::u16string&) { return error; };
    ScopedFolderLister lister(hooks);
    FakeView view;
    view.drive = u"E:\\";
    Button4Click(view, state);
    EXPECT_EQ(U8(view.Last(1)), GetParam().text);
    EXPECT_EQ(state.IndexedDrive, u'A');
}

INSTANTIATE_TEST_SUITE_P(
    Errors, UnreadableReason,
    testing::Values(ReasonCase{3, "无法读取磁盘 E:（没有这个驱动器）"},
                    ReasonCase{15, "无法读取磁盘 E:（没有这个驱动器）"},
                    ReasonCase{5, "无法读取磁盘 E:（拒绝访问）"},
                    ReasonCase{21, "无法读取磁盘 E:（驱动器未就绪）"},
                    ReasonCase{1005, "无法读取磁盘 E:（不是 NTFS 卷，也无法识别其文件系统）"},
                    ReasonCase{1117, "无法读取磁盘 E:（错误 1117）"}),
    [](const auto& info) { return "error_" + std::to_string(info.param.error); });

// --- errors
// ---------------------------------------------------------------------------------------

TEST_F(SearchCommand, ErrorDuringAScanLeavesNoHalfIndexBehind) {
    auto volume = VolumeOf(TwentyFiveFilesSevenFolders());
    SimVolumeInstall install(u'C', volume);
    FakeView view;
    view.progress = true;
    view.onMessages = [](int n) {
        if (n == 12) throw AppError(u"out of memory");
    };
    EXPECT_THROW(Button4Click(view, state), AppError);
    EXPECT_EQ(state.IndexedDrive, u'A');
    EXPECT_TRUE(state.FileList.empty());
    EXPECT_TRUE(state.DirList.empty());
    EXPECT_EQ(view.clears, 0);
    EXPECT_FALSE(fs::exists(File(u'C', "f.db")));
    EXPECT_FALSE(SearchRunning());
    EXPECT_EQ(view.runStates, (std::vector<bool>{true, false}));
}

struct FileFaultCase {
    const char* name;
    platform::FileStep step;
    std::uint32_t code;
    const char16_t* file;
    std::uint32_t shortBytes;
    std::uint32_t errorCode;
};
void PrintTo(const FileFaultCase& c, std::ostream* os) {
    *os << c.name;
}

platform::FileFault FaultOf(const FileFaultCase& c) {
    platform::FileFault f;
    f.step = c.step;
    f.code = c.code;
    f.pathPart = c.file;
    f.shortBytes = c.shortBytes;
    return f;
}

class LoadError : public SearchCommand, public testing::WithParamInterface<FileFaultCase> {};

TEST_P(LoadError, LeavesNoIndexBehindAndTheNextRunLoadsAgain) {
    const FileFaultCase& c = GetParam();
    state.IndexedDrive = u'D';
    Fill(state.FileList, kOldFiles); // more folders than the index files hold, so a mix would show
    Fill(state.DirList, kOldDirs);
    Fill(state.ResultList, kOldFiles);
    SaveIndexFiles(u'C');
    platform::InjectFileFault(FaultOf(c));
    auto volume = VolumeOf(kVolumeC);
    SimVolumeInstall install(u'C', volume);
    FakeView view;
    view.newIndex = false;

    try {
        Button4Click(view, state);
        ADD_FAILURE() << "the load error did not reach the caller";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, c.errorCode);
    }

    EXPECT_EQ(platform::PendingFileFaults(), 0u);
    EXPECT_EQ(state.IndexedDrive, u'A');
    EXPECT_TRUE(state.FileList.empty());
    EXPECT_TRUE(state.DirList.empty());
    EXPECT_TRUE(state.ResultList.empty());
    // The run ended inside the load: the rows and the texts of the last search stay.
    EXPECT_EQ(view.clears, 0);
    EXPECT_TRUE(view.panel[0].empty());
    EXPECT_TRUE(view.panel[1].empty());
    EXPECT_EQ(view.ReadsOf("search"), 0);
    EXPECT_TRUE(volume->openedPaths.empty());
    EXPECT_FALSE(SearchRunning());
    EXPECT_EQ(view.runStates, (std::vector<bool>{true, false}));

    // The next run on the letter loads the index again instead of searching what the failure left.
    FakeView again;
    again.newIndex = false;
    Button4Click(again, state);
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_EQ(Items(state.FileList), kSavedFiles);
    EXPECT_EQ(Items(state.DirList), kSavedDirs);
    EXPECT_EQ(again.rows, (std::vector<std::u16string>{u"load1.txt", u"loaddir.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LoadError,
    testing::Values(
        FileFaultCase{"files_open_denied", platform::FileStep::Open, 5, u"Cf.db", 0, 5},
        FileFaultCase{"files_read_fails", platform::FileStep::Read, 23, u"Cf.db", 0, 23},
        FileFaultCase{"folders_open_denied", platform::FileStep::Open, 5, u"Cp.db", 0, 5},
        FileFaultCase{"folders_read_short", platform::FileStep::Read, 0, u"Cp.db", 10, 100}),
    [](const auto& info) { return std::string(info.param.name); });

class SaveError : public SearchCommand, public testing::WithParamInterface<FileFaultCase> {};

TEST_P(SaveError, ComesAfterBothTextsAndKeepsIndexAndResults) {
    const FileFaultCase& c = GetParam();
    platform::InjectFileFault(FaultOf(c));
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    FakeView view;
    view.ticks = {0, 1234};

    try {
        Button4Click(view, state);
        ADD_FAILURE() << "the save error did not reach the caller";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, c.errorCode);
    }

    EXPECT_EQ(platform::PendingFileFaults(), 0u);
    EXPECT_EQ(U8(view.Last(0)), "找到3个文件");
    EXPECT_EQ(U8(view.Last(1)), "搜索完成,耗时1.23秒");
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_EQ(Items(state.FileList), Part(kVolumeC, false));
    EXPECT_EQ(Items(state.DirList), Part(kVolumeC, true));
    EXPECT_EQ(view.rows, (std::vector<std::u16string>{u"scan1.txt", u"scan2.txt", u"dir.txt"}));
    EXPECT_EQ(Names(Items(state.ResultList)), view.rows);
    EXPECT_FALSE(SearchRunning());
    EXPECT_EQ(view.runStates, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SaveError,
    testing::Values(FileFaultCase{"files_disk_full", platform::FileStep::Write, 112, u"", 0, 112},
                    FileFaultCase{"folders_replace_denied", platform::FileStep::Replace, 5,
                                  u"Cp.db", 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchCommand, SaveIntoAMissingFolderReachesTheCaller) {
    SimVolumeInstall install(u'C', VolumeOf(kVolumeC));
    UseExeFolder(dir_ / "missing" / "folder");
    FakeView view;
    EXPECT_THROW(Button4Click(view, state), EInOutError);
    EXPECT_EQ(U8(view.Last(0)), "找到3个文件");
    EXPECT_EQ(state.IndexedDrive, u'C');
    EXPECT_FALSE(SearchRunning());
}

} // namespace
