// Reference numbers that the folder walk gives entries itself, where the file system's ids cannot
// tell folders apart (an id of 0, or one already met in the same walk: Unix file systems mounted
// under one drive letter, or ids cut to 64 bits).
//
// They carry the tag 0xFFFFFF in their top 24 bits, with a running count below. No NTFS reference
// number has it (the record number's upper 16 bits, bits 32 to 47, are always 0), and a walk never
// keeps an id of the file system that has it: such an id is replaced by an assigned one too, so
// within a walked index the test below is exact. An assigned number names no file on the volume,
// so nothing can be opened or checked by it.
#pragma once

#include <cstdint>

inline constexpr std::uint64_t kAssignedReferenceTag = 0xFFFFFF00'00000000ull;

// True when `reference` is one that the folder walk assigned, not the file system's.
inline constexpr bool IsAssignedReference(std::uint64_t reference) {
    return (reference & kAssignedReferenceTag) == kAssignedReferenceTag;
}
