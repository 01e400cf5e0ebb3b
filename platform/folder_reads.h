// How many folders the folder walk reads at once on a drive.
//
// Reading several folders at once overlaps each folder's open, identification and read with the
// others' (the system's calls wait on the file system, the disk or, under Wine, the wineserver and
// the mount manager). Where that is not faster, one folder is read at a time: a network share
// (each read a round trip the server may take in turn), a removable drive or a disc (slow media
// read in order), a disk that seeks (several folders at once only move its head back and forth).
// A fixed drive whose seek penalty cannot be read is taken for one that has none: the query needs
// a storage driver that answers it, and most fixed drives today are solid state.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Measured in bench/walk.md: what the walk of a fixed solid-state drive uses.
inline constexpr unsigned kFoldersReadAtOnce = 4;

enum class SeekPenalty { Yes, No, Unknown };

// The decision itself, from the drive's type (as DriveType returns it) and its seek penalty.
unsigned FoldersReadAtOnceFor(std::uint32_t driveType, SeekPenalty penalty);

// For the drive that holds `root` (a Windows-form folder path: "C:\", "C:\Users\", "\\?\C:\",
// "\\server\share\").
unsigned FoldersReadAtOnce(const std::u16string& root);

// Makes FoldersReadAtOnce answer `n` for every drive (benchmarks measure each degree; tests whose
// listings must happen in the walk's own order ask for 1); 0 asks the drives again. Returns the
// value installed before.
unsigned SetFoldersReadAtOnce(unsigned n);

} // namespace platform
