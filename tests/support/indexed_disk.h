// For tests of the row actions over a simulated or hand-made index: the disk holds exactly what
// the index in memory says. While one of these lives, a file id is asked of the path that a row of
// the state's ResultList builds (on any drive letter), and the answer is that element's number, or its
// folder's number for its folder path; every other path is missing (2). The program runs
// unelevated meanwhile, so every request to open reaches the shell executor directly.
#pragma once

#include "platform/file_identity.h"
#include "platform/shell.h"

class SearchState;

class IndexedDisk {
  public:
    explicit IndexedDisk(const SearchState& state);
    ~IndexedDisk();
    IndexedDisk(const IndexedDisk&) = delete;
    IndexedDisk& operator=(const IndexedDisk&) = delete;

  private:
    platform::FileIdReader previousIds_;
    platform::ElevationQuery previousElevation_;
};
