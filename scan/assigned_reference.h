// Reference numbers that the folder walk gives entries itself, where the file system's ids repeat
// or are zero. Such a number names no file on disk, so nothing can be compared with it.
#pragma once

#include <cstdint>

// The walk's own numbers carry the top bit, which the ids of the file systems it walks leave clear.
inline constexpr std::uint64_t kAssignedReferenceBit = std::uint64_t(1) << 63;

inline constexpr bool IsAssignedReference(std::uint64_t number) {
    return (number & kAssignedReferenceBit) != 0;
}
