#include "mainwindow/search_command.h"

#include "mainwindow/index_files.h"
#include "mainwindow/search_state.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/text.h"
#include "scan/folder_walk.h"
#include "scan/uMFTSearchFile.h"
#include "search/search_names.h"

#include <charconv>
#include <string>

namespace {

// The one window a run is working for. The streaming scan's callback carries no context, so this
// is how it reaches the status bar; it is also what tells a run in progress.
SearchView* g_form = nullptr;

// The state a run is working on; the streaming scan's callback reaches the lists through it.
SearchState* g_state = nullptr;

constexpr std::uint16_t kEnterKey = 13;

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

enum class Built { Kept, Loaded, Scanned, Walked, Failed };

// Builds the index by the change journal, or, when that cannot be read (no administrator rights,
// not NTFS, Wine), by walking the drive's folders; `walkError` says why the walk could not start
// either.
Built Scan(SearchView& view, SearchState& state, std::uint32_t& walkError) {
    const bool progress = view.ShowProgress();
    const char16_t letter = state.IndexedDrive;
    if (progress) {
        state.BeginIndex(letter);
        state.ScanCount = 0;
        if (MFTEnumFilesCallback(letter, OnScanEntry)) return Built::Scanned;
    } else if (MFTEnumFiles(letter, state.FileList, state.DirList)) {
        return Built::Scanned;
    }
    FolderWalkReport report;
    bool walked;
    if (progress) {
        state.BeginIndex(letter);
        state.ScanCount = 0;
        walked = FolderWalkFilesCallback(letter, OnScanEntry, &report);
    } else {
        walked = FolderWalkFiles(letter, state.FileList, state.DirList, &report);
    }
    walkError = report.rootError;
    return walked ? Built::Walked : Built::Failed;
}

// Makes sure the index of `letter` is in memory, by whichever way the options choose.
// `savedIncomplete` tells that the saved index was there but its two files were not of one save,
// so it was built anew instead.
Built BuildIndex(SearchView& view, SearchState& state, char16_t letter, std::uint32_t& walkError,
                 bool& savedIncomplete) {
    if (letter == state.IndexedDrive) return Built::Kept;
    state.IndexedDrive = letter;
    state.origin = IndexOrigin{};
    Built built;
    try {
        if (!view.NewIndexChosen()) {
            const IndexLoad load = loaddt(state);
            if (load == IndexLoad::Loaded) return Built::Loaded;
            savedIncomplete = load == IndexLoad::Incomplete;
        }
        built = Scan(view, state, walkError);
    } catch (...) {
        // An index that could not be built is no index at all: keeping the half-built lists
        // under the new letter would make every later run search them as the whole drive.
        state.ForgetIndex();
        throw;
    }
    if (built == Built::Failed) state.ForgetIndex();
    return built;
}

// The seconds from tick `start` to tick `end`, as "%.2f" writes them, with the user's separator.
std::u16string Seconds(std::uint32_t start, std::uint32_t end, char16_t decimalSeparator) {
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

// Why a drive could be read neither through its change journal nor folder by folder, from the
// error of opening its root.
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
    default:
        return u"错误 " + platform::DecimalText(error);
    }
}

// What panel 1 says when the drive behind the letter could not be read at all.
std::u16string UnreadableText(char16_t driveLetter, std::uint32_t error) {
    return u"无法读取磁盘 " + std::u16string(1, driveLetter) + u":（" + Reason(error) + u"）";
}

void Run(SearchView& view, SearchState& state) {
    const std::uint32_t start = view.TickCount();
    EmptyResults(view, state);
    const std::u16string drive = view.DriveText();
    if (drive.empty()) return;

    const char16_t letter = drive[0];
    std::uint32_t walkError = 0;
    bool savedIncomplete = false;
    const Built built = BuildIndex(view, state, letter, walkError, savedIncomplete);

    const std::u16string text = view.SearchText();
    ClearRows(view, state);
    SearchNames(text, state.FileList, state.DirList, view.SearchFolders(), state.ResultList,
                [&view](const NameView& name) { view.AddRow(name); });

    view.SetStatusText(0, u"找到" + platform::DecimalText(static_cast<std::int64_t>(state.ResultList.size())) + u"个文件");
    if (built == Built::Failed) {
        view.SetStatusText(1, UnreadableText(letter, walkError));
        return;
    }
    const std::u16string seconds = Seconds(start, view.TickCount(), view.DecimalSeparator());
    if (savedIncomplete)
        view.SetStatusText(1, u"保存的索引不完整,已重新建立索引,耗时" + seconds + u"秒");
    else if (built == Built::Walked)
        view.SetStatusText(1, u"已逐个文件夹建立索引,耗时" + seconds + u"秒");
    else
        view.SetStatusText(1, u"搜索完成,耗时" + seconds + u"秒");

    const bool fresh = built == Built::Scanned || built == Built::Walked;
    if (fresh && !view.DoNotSaveIndex()) savedt(state);
}

} // namespace

void Button4Click(SearchView& view, SearchState& state) {
    // A streaming scan lets the window take input; a second run started from there would work on
    // the lists the first one is still filling, so it is refused.
    if (g_form != nullptr) return;
    g_form = &view;
    g_state = &state;
    try {
        view.RunStateChanged(true);
        Run(view, state);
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

void Edit1KeyDown(SearchView& view, SearchState& state, std::uint16_t key) {
    if (key == kEnterKey) Button4Click(view, state);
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
