#include "mainwindow/search_command.h"

#include "mainwindow/index_files.h"
#include "mainwindow/journal_catch_up.h"
#include "mainwindow/row_actions.h"
#include "mainwindow/search_state.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/text.h"
#include "scan/folder_walk.h"
#include "scan/uMFTSearchFile.h"
#include "search/search_names.h"

#include <charconv>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

// The one window a run is working for. The streaming scan's callback carries no context, so this
// is how it reaches the status bar; it is also what tells a run in progress.
SearchView* g_form = nullptr;

// The state a run is working on; the streaming scan's callback reaches the lists through it.
SearchState* g_state = nullptr;

constexpr std::uint16_t kEnterKey = 13;

// The serial number of the volume behind `letter` now, read from its root just before the drive
// is scanned or walked: the rows' paths are later checked against it, so that the same numbers on
// another drive are never taken for this index's entries. Not known when the root cannot be read.
void ReadVolumeSerial(char16_t letter, IndexOrigin& origin) {
    platform::FileIdentity root;
    origin.volumeSerialKnown = platform::FileIdentityOf(std::u16string{letter, u':', u'\\'}, root) == 0;
    origin.volumeSerial = origin.volumeSerialKnown ? root.volumeSerial : 0;
}

// ResultList starts empty; the rows keep showing what it held (or what they were showing already,
// when the last run ended before clearing them).
void EmptyResults(SearchView& view, SearchState& state) {
    state.MoveResultsAside();
    view.ShowRowsOf(state.RowsShown());
}

void ClearRows(SearchView& view, SearchState& state) {
    view.ClearRows();
    view.ShowRowsOf(state.ResultList);
    state.DropShownRows();
}

// Failed: the drive's root could not be read at all. CutOff: the walk began but lost the drive
// midway, so what it read is not the drive.
enum class Built { Kept, Loaded, Scanned, Walked, Failed, CutOff };

// What a walk that ran left to say in panel 1.
struct WalkOutcome {
    std::uint32_t error = 0; // why the root could not be read, or why the walk was cut off
    std::uint64_t foldersSkipped = 0;
};

// Builds the index by the change journal, or, when that cannot be read (no administrator rights,
// not NTFS, Wine), by walking the drive's folders; `walk` says how the walk went.
Built Scan(SearchView& view, SearchState& state, WalkOutcome& walk) {
    const bool progress = view.ShowProgress();
    const char16_t letter = state.IndexedDrive;
    ScanJournalPosition position;
    bool scanned;
    if (progress) {
        state.BeginIndex(letter);
        state.ScanCount = 0;
        scanned = MFTEnumFilesCallback(letter, OnScanEntry, &position);
    } else {
        scanned = MFTEnumFiles(letter, state.FileList, state.DirList, &position);
    }
    if (scanned) {
        // Changes from the USN the journal stood at before the enumeration are not in the index
        // for certain; replaying them brings it up to date.
        state.origin.build = IndexBuild::Scanned;
        if (position.known) {
            state.origin.journalId = position.journalId;
            state.origin.journalUsn = position.startUsn;
        }
        return Built::Scanned;
    }
    // Taken before the first folder is read: whatever changes after it may or may not be seen.
    const std::uint64_t walkStart = platform::CurrentFileTime();
    FolderWalkReport report;
    bool walked;
    if (progress) {
        state.BeginIndex(letter);
        state.ScanCount = 0;
        walked = FolderWalkFilesCallback(letter, OnScanEntry, &report);
    } else {
        walked = FolderWalkFiles(letter, state.FileList, state.DirList, &report);
    }
    walk.foldersSkipped = report.foldersSkipped;
    if (walked) {
        state.origin.build = IndexBuild::Walked;
        state.origin.walkStartTime = walkStart;
        return Built::Walked;
    }
    if (report.cutOffError != 0) {
        walk.error = report.cutOffError;
        return Built::CutOff;
    }
    walk.error = report.rootError;
    return Built::Failed;
}

// The saved index of the state's drive into its lists: what the preload of that very drive read
// (waiting for the rest of the read), or else read now.
IndexLoad LoadSaved(SearchState& state, IndexPreload* preload) {
    if (preload == nullptr || preload->Drive() != state.IndexedDrive) return loaddt(state);
    const std::unique_ptr<PreloadedIndex> read = preload->Take();
    if (!read) return loaddt(state);
    if (read->error) std::rethrow_exception(read->error);
    state.FileList = std::move(read->FileList);
    state.DirList = std::move(read->DirList);
    state.origin = read->origin;
    return read->load;
}

// Makes sure the index of `letter` is in memory, by whichever way the options choose.
// `savedIncomplete` tells that the saved index was there but its two files were not of one save,
// so it was built anew instead.
Built BuildIndex(SearchView& view, SearchState& state, char16_t letter, WalkOutcome& walk,
                 bool& savedIncomplete, IndexPreload* preload) {
    if (letter == state.IndexedDrive) return Built::Kept;
    state.IndexedDrive = letter;
    state.origin = IndexOrigin{};
    state.splitRenames = {};
    ++state.indexGeneration;
    state.dirty = false;
    Built built;
    try {
        const bool saved = !view.NewIndexChosen();
        // The drive is built anew: what was read of its saved index would never be used.
        if (!saved && preload != nullptr && preload->Drive() == letter) preload->Stop();
        if (saved) {
            const IndexLoad load = LoadSaved(state, preload);
            if (load == IndexLoad::Loaded) return Built::Loaded;
            savedIncomplete = load == IndexLoad::Incomplete;
        }
        IndexOrigin volume;
        ReadVolumeSerial(letter, volume);
        built = Scan(view, state, walk);
        if (built == Built::Scanned || built == Built::Walked) {
            state.origin.volumeSerialKnown = volume.volumeSerialKnown;
            state.origin.volumeSerial = volume.volumeSerial;
        }
    } catch (...) {
        // An index that could not be built is no index at all: keeping the half-built lists
        // under the new letter would make every later run search them as the whole drive.
        state.ForgetIndex();
        throw;
    }
    // A cut walk's lists are part of a tree only: they go as a failed walk's do.
    if (built == Built::Failed || built == Built::CutOff) state.ForgetIndex();
    return built;
}

} // namespace

std::u16string SecondsText(std::uint32_t start, std::uint32_t end, char16_t decimalSeparator) {
    // Unsigned subtraction is the difference modulo 2^32, so a wrap of the counter in between
    // still gives the time taken.
    const std::uint32_t elapsed = end - start;
    char digits[32];
    // to_chars rounds exactly as "%.2f" does, and never looks at the C library's locale.
    auto [last, ec] = std::to_chars(digits, digits + sizeof digits, elapsed / 1000.0,
                                    std::chars_format::fixed, 2);
    (void)ec; // 2^32 ms fits in well under 32 characters
    std::u16string seconds = platform::AsciiText(std::string_view(digits, std::size_t(last - digits)));
    for (char16_t& c : seconds)
        if (c == u'.') c = decimalSeparator;
    return seconds;
}

namespace {

// Why a drive could be read neither through its change journal nor folder by folder, from the
// error of opening its root, or why a walk lost it midway.
std::u16string Reason(std::uint32_t error) {
    switch (error) {
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound: // Windows, for a letter with nothing behind it
    case platform::kErrorInvalidDrive: // Wine, likewise
    case platform::kErrorBadNetPath:   // a network drive whose server is gone
        return u"没有这个驱动器";
    case platform::kErrorAccessDenied:
        return u"拒绝访问";
    case platform::kErrorNotReady:
        return u"驱动器未就绪";
    case platform::kErrorUnrecognizedVolume:
        return u"不是 NTFS 卷，也无法识别其文件系统";
    case platform::kErrorDevNotExist:
    case platform::kErrorDeviceNotConnected:
    case platform::kErrorDeviceRemoved:
        return u"设备已断开";
    case platform::kErrorNetNameDeleted:
    case platform::kErrorUnexpectedNetError:
        return u"网络连接已断开";
    case platform::kErrorWrongDisk:
    case platform::kErrorMediaChanged:
    case platform::kErrorNoMediaInDrive:
    case platform::kErrorFileInvalid:
        return u"磁盘已更换或取出";
    default:
        return u"错误 " + platform::DecimalText(error);
    }
}

} // namespace

std::u16string UnreadableText(char16_t driveLetter, std::uint32_t error) {
    return u"无法读取磁盘 " + std::u16string(1, driveLetter) + u":（" + Reason(error) + u"）";
}

namespace {

// What panel 1 says when a walk lost the drive midway.
std::u16string CutOffText(char16_t driveLetter, std::uint32_t error) {
    return u"读取磁盘 " + std::u16string(1, driveLetter) + u": 时中断（" + Reason(error) +
           u"），未保存索引";
}

void Run(SearchView& view, SearchState& state, IndexPreload* preload) {
    const std::uint32_t start = view.TickCount();
    EmptyResults(view, state);
    const std::u16string drive = view.DriveText();
    if (drive.empty()) return;

    const char16_t letter = drive[0];
    WalkOutcome walk;
    bool savedIncomplete = false;
    const Built built = BuildIndex(view, state, letter, walk, savedIncomplete, preload);

    // An index loaded or kept from before is brought up to date from the change journal before it
    // is searched, when it has a journal position; one that cannot be caught up that way is
    // searched as it stands and built anew in the background.
    bool stale = false;
    std::optional<JournalCatchUp> caughtUp;
    if (built == Built::Loaded || built == Built::Kept) {
        if (state.origin.build == IndexBuild::Scanned) {
            caughtUp = CatchUpFromJournal(state, built == Built::Loaded);
            stale = !caughtUp->usable;
        } else {
            stale = built == Built::Loaded;
        }
    }

    const std::u16string text = view.SearchText();
    const bool folders = view.SearchFolders();
    state.last = SearchState::LastSearch{true, text, folders, stale};
    ClearRows(view, state);
    SearchNames(text, state.FileList, state.DirList, folders, state.ResultList,
                [&view](const NameView& name) { view.AddRow(name); });

    view.SetStatusText(0, u"找到" + platform::DecimalText(static_cast<std::int64_t>(state.ResultList.size())) + u"个文件");
    if (built == Built::Failed) {
        view.SetStatusText(1, UnreadableText(letter, walk.error));
        return;
    }
    if (built == Built::CutOff) {
        view.SetStatusText(1, CutOffText(letter, walk.error));
        return;
    }
    const std::u16string seconds = SecondsText(start, view.TickCount(), view.DecimalSeparator());
    if (savedIncomplete) {
        view.SetStatusText(1, u"保存的索引不完整,已重新建立索引,耗时" + seconds + u"秒");
    } else if (built == Built::Loaded && caughtUp && caughtUp->usable) {
        view.SetStatusText(1, u"已按变更日志将保存的索引更新到最新（" +
                                  platform::DecimalText(static_cast<std::int64_t>(caughtUp->records)) +
                                  u"条变更）,耗时" + seconds + u"秒");
    } else if (built == Built::Walked) {
        std::u16string status = u"已逐个文件夹建立索引,耗时" + seconds + u"秒";
        if (walk.foldersSkipped != 0)
            status += u"，" + platform::DecimalText(static_cast<std::int64_t>(walk.foldersSkipped)) +
                      u"个文件夹无法读取";
        view.SetStatusText(1, status);
    } else {
        view.SetStatusText(1, u"搜索完成,耗时" + seconds + u"秒");
    }

    const bool fresh = built == Built::Scanned || built == Built::Walked;
    if (fresh && !view.DoNotSaveIndex()) savedt(state);
}

} // namespace

void Button4Click(SearchView& view, SearchState& state, IndexPreload* preload) {
    // A streaming scan lets the window take input; a second run started from there would work on
    // the lists the first one is still filling, so it is refused.
    if (g_form != nullptr) return;
    g_form = &view;
    g_state = &state;
    try {
        view.RunStateChanged(true);
        Run(view, state, preload);
    } catch (...) {
        g_form = nullptr;
        g_state = nullptr;
        view.RunStateChanged(false);
        throw;
    }
    g_form = nullptr;
    g_state = nullptr;
    view.RunStateChanged(false);
}

void RefreshResults(SearchView& view, SearchState& state, const std::function<void()>& change) {
    if (g_form != nullptr) return;
    if (!state.last.made) {
        if (change) change(); // no search to run again
        return;
    }
    // The selected entry is known by its place, the name in its folder: the numbers of a walked
    // index may differ after a rebuild. Any letter builds the same path to compare.
    const std::u16string anyDrive = u"A:";
    std::optional<RowPaths> selected;
    const long row = view.SelectedRow();
    if (row >= 0) selected = PathsOfRow(row, anyDrive, state.ResultList, state.DirList);
    std::u16string selectedName;
    if (selected) selectedName = state.ResultList[std::size_t(row)].strFileName;
    if (change) change();

    EmptyResults(view, state);
    ClearRows(view, state);
    SearchNames(state.last.text, state.FileList, state.DirList, state.last.folders, state.ResultList,
                [&view](const NameView& name) { view.AddRow(name); });
    view.SetStatusText(0, u"找到" + platform::DecimalText(static_cast<std::int64_t>(state.ResultList.size())) + u"个文件");
    view.RunStateChanged(false); // the rows added are shown

    long found = -1;
    if (selected) {
        for (std::size_t k = 0; k < state.ResultList.size() && found < 0; ++k) {
            const NameView name = state.ResultList.name(k);
            if (name.size() != selectedName.size()) continue;
            std::u16string text;
            name.appendTo(text);
            if (text != selectedName) continue;
            const auto paths = PathsOfRow(long(k), anyDrive, state.ResultList, state.DirList);
            if (paths && paths->full == selected->full) found = long(k);
        }
    }
    view.SelectRow(found);
}

void Edit1KeyDown(SearchView& view, SearchState& state, std::uint16_t key,
                  IndexPreload* preload) {
    if (key == kEnterKey) Button4Click(view, state, preload);
}

void OnScanEntry(const TFileInfo& entry) {
    // The record is only valid until this returns, and the messages processed below can run
    // anything: work on a copy of our own.
    const TFileInfo e = entry;
    SearchState* state = g_state;
    if (state == nullptr) return;
    if (e.bDirectory) {
        state->DirList.append(e.strFileName, e.FileReferenceNumber, e.ParentFileReferenceNumber);
        return;
    }
    // Counted without signed overflow, however many files a volume holds.
    state->ScanCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(state->ScanCount) + 1u);
    const std::int32_t count = state->ScanCount;
    SearchView* form = g_form;
    if (form != nullptr) {
        if (count % 10 == 0) {
            form->SetStatusText(0, u"搜索" + platform::DecimalText(count) + u"个文件");
            form->SetStatusText(1, e.strFileName);
        }
        form->ProcessMessages();
    }
    state->FileList.append(e.strFileName, e.FileReferenceNumber, e.ParentFileReferenceNumber);
}

bool SearchRunning() {
    return g_form != nullptr;
}
