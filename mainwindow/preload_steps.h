// The window's two steps around the preload of the saved index (mainwindow/index_preload.h): its
// start right after the window's own, and its end, when the load's message arrives. Like the
// search command they reach the window only through SearchView, so they run without any UI
// toolkit.
#pragma once

#include "mainwindow/index_preload.h"
#include "mainwindow/search_state.h"
#include "mainwindow/search_view.h"

#include <string>
#include <string_view>

// What panel 1 says from the start until the first search, or while the saved index is read.
inline constexpr std::u16string_view kMakerText = u"青岚软件工作室，专业定做各类软件";
inline constexpr std::u16string_view kPreloadingText = u"正在加载保存的索引…";

// When the window's options say "用历史的文件索引" and the drive the drive box names (its first
// character) has both its index files in `folder` (ending in "\"), starts reading them and has
// panel 1 say kPreloadingText. Returns whether a load started; otherwise nothing changes.
bool StartPreload(SearchView& view, IndexPreload& preload, const std::u16string& folder);

// When the load has ended (its message) and after every search. An ended load that no search
// will take is dropped, its memory freed: when the drive box no longer names its drive, or the
// state holds that drive's index already. One that still may be taken waits for the search of its
// drive. Panel 1 says kMakerText again once no load runs, if it still says kPreloadingText (a
// search that said something else meanwhile keeps its text). While a load runs nothing happens.
void SettlePreload(SearchView& view, const SearchState& state, IndexPreload& preload);
