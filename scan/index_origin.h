// Where an index in memory came from: how it was built, from which volume, and up to when it is
// known to be current. The search state keeps one for its index; the index files save it with
// the pair of lists, so that a later run can tell whether the saved index can be brought up to
// date from the change journal or has to be built anew.
#pragma once

#include <cstdint>

enum class IndexBuild : std::uint8_t {
    Unknown = 0, // loaded from files that say nothing of how they were made
    Scanned = 1, // read from the change journal's enumeration
    Walked = 2,  // read folder by folder
};

struct IndexOrigin {
    IndexBuild build = IndexBuild::Unknown;
    bool volumeSerialKnown = false;
    std::uint32_t volumeSerial = 0; // of the volume the entries were read from
    // Scanned: the journal that was current when the scan began, and its next USN then; changes
    // from that USN on are not in the index yet.
    std::uint64_t journalId = 0;
    std::int64_t journalUsn = 0;
    // Walked: when the walk began, in FILETIME units (100 ns since 1601, UTC).
    std::uint64_t walkStartTime = 0;

    friend bool operator==(const IndexOrigin&, const IndexOrigin&) = default;
};
