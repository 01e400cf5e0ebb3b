// The search command: one run from a click of the search button (or Enter in the search box) to
// its end, on the UI thread. It makes sure the chosen drive's index is in memory (kept, scanned or
// loaded from its index files), searches it, fills the rows and the two status panels, and saves a
// freshly scanned index unless the user asked not to.
//
// The window reaches the command only through SearchView, so the command builds and runs without
// any UI toolkit.
#pragma once

#include "mainwindow/index_preload.h"
#include "mainwindow/search_state.h"
#include "mainwindow/search_view.h"
#include "scan/file_info.h"

#include <cstdint>
#include <functional>
#include <string>

// One run of the command, on `state` (its FileList, DirList, ResultList, IndexedDrive, origin and
// ScanCount).
//
// The rows of the view: the command tells the view which list they show (ShowRowsOf). ResultList
// is emptied at the start of a run, but the rows are cleared only once the index is ready, so in
// between (a streaming scan lets the window take clicks) and after a run that ends before that
// (an empty drive box, a load error) the rows of the previous search stay on screen: they show
// that search's results, moved aside, while ResultList stays empty, so the row actions find no
// element behind them and do nothing. Clearing the rows drops the moved-aside results and shows
// ResultList again.
//
// A click while a run is in progress (a streaming scan lets the window take input) is refused:
// nothing happens, and the running run goes on undisturbed. `view.RunStateChanged(true)` is called
// when a run starts and `RunStateChanged(false)` when it ends, an error included, so the window
// can show that the search button is busy.
//
// Building the index: when the change-journal scan reports false (no administrator rights, a
// volume that is not NTFS, Wine), the drive's folders are walked instead, in the same form (bulk,
// or streaming through OnScanEntry with the same progress); a walk that completes sets the fresh
// mark as a successful scan does, so the index is saved, and panel 1 says
// "已逐个文件夹建立索引,耗时%.2f秒" instead of "搜索完成,耗时%.2f秒", followed by
// "，n个文件夹无法读取" when single folders had to be skipped (access refused, removed meanwhile).
//
// When the index cannot be built, nothing stale is kept as the drive's index: after a walk that
// cannot read the drive's root either, a walk cut off midway, or an error while loading or
// scanning, both lists are empty and IndexedDrive is 'A' again, so the next run on that letter
// builds the index anew. An unreadable drive is said in status panel 1 with its letter and the
// reason the root could not be opened, "无法读取磁盘 C:（没有这个驱动器）" (or "拒绝访问",
// "驱动器未就绪", "不是 NTFS 卷，也无法识别其文件系统", "设备已断开", "网络连接已断开",
// "磁盘已更换或取出", "错误 n"), instead of the time taken; panel 0 still shows the count.
//
// A walk cut off midway (the drive removed, its tree taken away, a share dropped: see
// scan/folder_walk.h) saves nothing, because a part of the tree saved as the index would replace
// a good saved one and be loaded later as the whole drive: the earlier index files stay as they
// were, and panel 1 says "读取磁盘 C: 时中断（reason），未保存索引" with the reasons above.
//
// Errors: an EInOutError of the index files leaves the run. A load error leaves it before the rows
// or the status texts change; a save error after both status texts are set, with the index and the
// results kept.
//
// `preload`, when given, may hold the saved index of a drive being read, or read already, since the
// window came up. A run that loads the saved index of that very letter waits for what is left of
// that read and takes its result instead of reading the files again, and from there goes on as
// with a load of its own: the same outcomes, texts and errors (an error the read met is raised
// now). A run that builds that letter anew ("新建文件索引") drops it; a run of another letter
// leaves it alone and does not wait for it.
void Button4Click(SearchView& view, SearchState& state, IndexPreload* preload = nullptr);

// The results follow the index: the last search (its text and folder option, as the run that made
// it read them) runs again over the index in memory, never building one; the rows and panel 0 are
// replaced, panel 1 is left to the caller, and the entry that was selected stays selected when it
// is still among the results (the same name in the same folder). Nothing happens while a run is in
// progress (the caller waits for it to end); before any search was made only `change` is made.
// The index files are not touched.
// `change`, when given, is made to the state between taking note of the selected entry and the
// search (an index swapped in, changes applied), so that the entry is found by its place before
// and after.
void RefreshResults(SearchView& view, SearchState& state, const std::function<void()>& change = {});

// The seconds from tick `start` to tick `end` as "%.2f" writes them, with `decimalSeparator`.
std::u16string SecondsText(std::uint32_t start, std::uint32_t end, char16_t decimalSeparator);

// What panel 1 says when the drive behind the letter could be read neither through its change
// journal nor folder by folder: "无法读取磁盘 C:（拒绝访问）".
std::u16string UnreadableText(char16_t driveLetter, std::uint32_t error);

// The search box's key handler: Enter (13) runs Button4Click whatever Shift, Ctrl and Alt say;
// every other key is left alone.
void Edit1KeyDown(SearchView& view, SearchState& state, std::uint16_t key,
                  IndexPreload* preload = nullptr);

// The streaming scan's callback: appends the entry to the running state's DirList (a folder) or
// FileList (a file), in delivery order. For each file it counts ScanCount up, shows the progress on
// every tenth file and lets the window process its pending messages once. Outside a run it does
// nothing: there is no state to fill.
void OnScanEntry(const TFileInfo& entry);

// True while a run is in progress.
bool SearchRunning();
