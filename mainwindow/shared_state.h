// The state the window's handlers share, alive for the whole run.
#pragma once

#include "scan/tfileinfos1.h"

#include <cstdint>

extern Tfileinfos1 FileList;    // the file entries of the drive IndexedDrive names
extern Tfileinfos1 DirList;     // its folder entries
extern Tfileinfos1 ResultList;  // copies of the last search's matches; element k backs row k
extern char16_t IndexedDrive;   // whose index the lists hold; 'A' when none
extern std::int32_t ScanCount;  // files delivered so far by the running streaming scan

// The volume an index was built from.
struct IndexOriginInfo {
    std::uint32_t volumeSerial = 0;
    bool volumeSerialKnown = false;
};
extern IndexOriginInfo IndexOrigin;
