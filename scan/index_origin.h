// How an index in memory was built, and from which point of its volume's history.
#pragma once

#include <cstdint>

enum class IndexBuild : std::uint8_t { Unknown = 0, Scanned = 1, Walked = 2 };

struct IndexOrigin {
    IndexBuild build = IndexBuild::Unknown;
    bool volumeSerialKnown = false;
    std::uint32_t volumeSerial = 0;
    std::uint64_t journalId = 0;
    std::int64_t journalUsn = 0;
    std::uint64_t walkStartTime = 0; /* FILETIME units */
};
