// The one owner of the index in memory and of what the result list shows.
//
// The search command, the row actions, the index files and the window all take the state by
// reference; nothing else holds index lists of its own. Whatever empties, replaces or changes the
// lists goes through here, so that the index, its drive letter and its origin always change
// together, and the rows never show elements of a list that is gone.
#pragma once

#include "scan/index_origin.h"
#include "scan/tfileinfos1.h"
#include "search/index_changes.h"

#include <cstdint>
#include <string>

class SearchState {
  public:
    Tfileinfos1 FileList;   // the file entries of the drive IndexedDrive names
    Tfileinfos1 DirList;    // its folder entries
    Tfileinfos1 ResultList; // copies of the last search's matches; element k backs row k
    char16_t IndexedDrive = u'A'; // whose index the lists hold; 'A' when none
    IndexOrigin origin;           // how the index in the lists was built
    // Old names the last journal read took out while their new names were still to come; goes
    // with the journal position, so it is emptied whenever the origin is set.
    SplitRenames splitRenames;
    std::int32_t ScanCount = 0;   // files delivered so far by the running streaming scan
    // Counts every change of which index the lists hold (another drive, a build begun, the index
    // dropped), so that work begun on one index can tell that it is no longer the one in memory.
    std::uint64_t indexGeneration = 0;
    // Changes were applied to the lists since the index was last built, loaded or saved.
    bool dirty = false;

    // The last search a run made, so that the results can follow the index: its text and
    // options, and whether the index it searched may be behind the drive and cannot be caught up
    // from the change journal (loaded from files that were walked, say nothing of how they were
    // made, or whose journal is gone): such an index is built anew in the background.
    struct LastSearch {
        bool made = false;
        std::u16string text;
        bool folders = false;
        bool stale = false;
    };
    LastSearch last;

    // True when the lists hold the index of a drive.
    bool HasIndex() const { return IndexedDrive != u'A'; }

    // Drops the index: both lists empty, no drive, no origin. The results stay: they are copies.
    void ForgetIndex();

    // Starts the index of `letter` afresh: empty lists, an unknown origin, the letter set.
    void BeginIndex(char16_t letter);

    // A run has begun: ResultList becomes empty, and what the rows were showing (ResultList's
    // elements, or the results already moved aside) stays readable through RowsShown() until
    // DropShownRows().
    void MoveResultsAside();
    // What the rows show between MoveResultsAside and DropShownRows.
    const Tfileinfos1& RowsShown() const { return previousRows_; }
    // The rows show ResultList again: the moved-aside results go.
    void DropShownRows();

    // Empties ResultList and the results moved aside (the window's end).
    void ClearResults();
    // Everything goes: results and index.
    void Clear();

  private:
    Tfileinfos1 previousRows_; // the previous search's results while its rows are still on screen
};
