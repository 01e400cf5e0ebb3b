// The inner loops of the name search: where in a run of stored bytes the first and the last unit of
// the search text both occur at the right distance. Everything else about the search (which
// element a position belongs to, the full comparison, the order of the matches) is the caller's.
//
// Three builds of each loop: a plain one for any processor, one 16 bytes at a time (SSE2) and one
// 32 bytes at a time (AVX2). The wide one is compiled for its instruction set alone and is only
// called when the processor has it, so the rest of the program stays baseline x86-64.
#pragma once

#include "scan/utf16_narrow.h"

#include <cstddef>
#include <cstdint>

namespace search {

// The same choice of instruction set as the scan's: one answer to which ones this processor runs.
using Kernel = scan::NarrowKernel;

// True when this build holds the kernel and this processor can run it.
inline bool KernelRuns(Kernel kernel) { return scan::NarrowKernelRuns(kernel); }
// The fastest kernel that runs here.
inline Kernel FastestKernel() { return scan::FastestNarrowKernel(); }
inline const char* KernelName(Kernel kernel) { return scan::NarrowKernelName(kernel); }

// Candidate positions of one narrow (one byte per unit) search: bit j of `mask` stands for position
// `at + j`. A result with mask 0 means there is none left before the end that was given.
struct Candidates {
    std::size_t at;
    std::uint64_t mask;
    std::size_t span; // positions [at, at + span) were looked at (span <= 64)
};

// What a narrow search filters on: three of the text's bytes (its first, one in the middle and its
// last), which few positions of real names have all at once.
struct NarrowProbe {
    std::uint8_t first, middle, last;
    std::size_t middleAt; // 0 for a text of one or two units
    std::size_t length;   // >= 1
};
NarrowProbe ProbeOf(const std::uint8_t* text, std::size_t length);

// Positions p in [from, end) where data[p], data[p + middleAt] and data[p + length - 1] are the
// probe's bytes, from the first block that holds any: the block covers [at, at + span). Reads only
// bytes data[from .. end + length - 2].
using NarrowFinder = Candidates (*)(const std::uint8_t* data, std::size_t from, std::size_t end,
                                    const NarrowProbe& probe);
NarrowFinder NarrowFinderFor(Kernel kernel);

// Where hits are dense, names are tested one by one instead: one narrow (one byte per unit) name
// of a batch, with at least 32 readable bytes after its end. A name of 0 units never matches.
struct NarrowName {
    const std::uint8_t* data;
    std::size_t units;
};
// Writes the positions k of the names that hold the text (`length` >= 1 bytes at `text`) to
// `matched`, in ascending order, and returns how many there are. The test of each name ends in a
// store that counts or not, rather than a branch: where half the names match, a branch would be
// mispredicted every other name.
using NarrowNamesFilter = std::size_t (*)(const NarrowName* names, std::size_t count,
                                          const std::uint8_t* text, std::size_t length,
                                          std::uint32_t* matched);
NarrowNamesFilter NarrowNamesFilterFor(Kernel kernel);

// Names stored wide (UTF-16LE) are tested a batch at a time too: one such name, with at least 32
// readable bytes after its end. A name of 0 units never matches.
struct WideName {
    const std::uint8_t* data;
    std::size_t units;
};
// Writes the positions k of the names that hold the text (`length` >= 1 units at `text`) to
// `matched`, in ascending order, and returns how many there are.
using WideNamesFilter = std::size_t (*)(const WideName* names, std::size_t count,
                                        const char16_t* text, std::size_t length,
                                        std::uint32_t* matched);
WideNamesFilter WideNamesFilterFor(Kernel kernel);

} // namespace search
