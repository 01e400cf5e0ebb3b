#include "mainwindow/search_command.h"

#include "mainwindow/index_files.h"
#include "mainwindow/row_actions.h"
#include "mainwindow/search_state.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/text.h"
#include "scan/folder_walk.h"
#include "scan/uMFTSearchFile.h"
#include "search/search_names.h"

#include <charconv>
#include <optional>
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
Built BuildIndex(SearchView& view, SearchState& state, char16_t letter, std::uint32_t& walkError) {
    if (letter == state.IndexedDrive) return Built::Kept;
    state.IndexedDrive = letter;
    state.origin = IndexOrigin{};
    ++state.indexGeneration;
    state.dirty = false;
    Built built;
    try {
        if (!view.NewIndexChosen() && loaddt(state)) return Built::Loaded;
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

} // namespace

std::u16string UnreadableText(char16_t driveLetter, std::uint32_t error) {
    return u"无法读取磁盘 " + std::u16string(1, driveLetter) + u":（" + Reason(error) + u"）";
}

namespace {

void Run(SearchView& view, SearchState& state) {
    const std::uint32_t start = view.TickCount();
    EmptyResults(view, state);
    const std::u16string drive = view.DriveText();
    if (drive.empty()) return;

    const char16_t letter = drive[0];
    std::uint32_t walkError = 0;
    const Built built = BuildIndex(view, state, letter, walkError);

    const std::u16string text = view.SearchText();
    const bool folders = view.SearchFolders();
    state.last = SearchState::LastSearch{true, text, folders, built == Built::Loaded};
    ClearRows(view, state);
    SearchNames(text, state.FileList, state.DirList, folders, state.ResultList,
                [&view](const NameView& name) { view.AddRow(name); });

    view.SetStatusText(0, u"找到" + platform::DecimalText(static_cast<std::int64_t>(state.ResultList.size())) + u"个文件");
    if (built == Built::Failed) {
        view.SetStatusText(1, UnreadableText(letter, walkError));
        return;
    }
    const std::u16string seconds = SecondsText(start, view.TickCount(), view.DecimalSeparator());
    if (built == Built::Walked)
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

void RefreshResults(SearchView& view, SearchState& state, const std::function<void()>& change) {
    if (g_form != nullptr || !state.last.made) return;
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
