// Folder path reconstruction: the full path of a folder, rebuilt from parent reference numbers.
#pragma once

#include "scan/tfileinfos1.h"

#include <cstdint>
#include <string>
#include <vector>

// The path of the folder whose reference number is `startNumber`, on drive `driveLetter`:
// the letter (its case kept), ":\", then the names of the folders from the top of the chain down
// to the start folder, each followed by "\". The folder list is only read. The chain is the one that
// repeated passes over the whole list give (a map from numbers to folders, built on the first call
// for a list and kept until it changes, finds the same folders without the passes):
//   - a pass looks at every element from index 0 on; an element whose FileReferenceNumber equals
//     the current number (all 64 bits) is a match: its name goes in front of the path, the current
//     number becomes its ParentFileReferenceNumber, and the pass goes on with the next element;
//   - a pass that found a match is followed by another one; a pass without a match ends the walk.
// When two elements carry the current number, the first one met in that order wins. Removed
// elements (Tfileinfos1::removed) are passed over, as if they were not in the list.
//
// Failure results, never an error:
//   - a number no element carries (or an empty list) gives the bare root, "X:\";
//   - a chain that breaks partway gives the folders found below the break, right after ":\".
//   - a chain that comes back on itself (a folder that is its own parent, folders that name each
//     other, any longer loop, as damaged index files can hold) ends as soon as an element would be
//     matched a second time: from then on the walk would only repeat itself. The result holds each
//     folder of the chain once, in the order met, the loop included: for A (parent B) and B
//     (parent A) started at A, it is "X:\B\A\".
std::u16string BuildFolderPath(char16_t driveLetter, const Tfileinfos1& dirs,
                               std::uint64_t startNumber);

// The walk behind BuildFolderPath, for callers that want to see how it went.
struct FolderChain {
    std::vector<std::size_t> elements; // indices into the list, the start folder first
    std::size_t passes = 0;            // passes made over the list, the last (fruitless) one too
    bool looped = false;               // the walk stopped because an element came back
};
FolderChain WalkFolderChain(const Tfileinfos1& dirs, std::uint64_t startNumber);
