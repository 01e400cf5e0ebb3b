/*
 * Empties, restarts and moves the index and result lists, resetting all that describes an index
 * together with its entries.
 */
#include "mainwindow/search_state.h"

#include <utility>

void SearchState::ForgetIndex() {
    FileList.clear();
    DirList.clear();
    IndexedDrive = u'A';
    origin = IndexOrigin{};
    splitRenames = {};
    ++indexGeneration;
    dirty = false;
}

void SearchState::BeginIndex(char16_t letter) {
    FileList.clear();
    DirList.clear();
    IndexedDrive = letter;
    origin = IndexOrigin{};
    splitRenames = {};
    ++indexGeneration;
    dirty = false;
}

void SearchState::MoveResultsAside() {
    // After a run that ended early, ResultList is empty while older rows are still on screen;
    // moving it then would wipe the results behind them.
    if (!ResultList.empty()) {
        previousRows_ = std::move(ResultList);
        ResultList.clear();
    }
}

void SearchState::DropShownRows() {
    previousRows_.clear();
}

void SearchState::ClearResults() {
    ResultList.clear();
    previousRows_.clear();
}

void SearchState::Clear() {
    ClearResults();
    last = LastSearch{};
    ForgetIndex();
}
