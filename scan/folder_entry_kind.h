// What the folder walk does with one listed entry: whether it goes into it.
#pragma once

#include "platform/folder_listing.h"

#include <cstddef>

enum class EntryKind {
    File,
    Link,    // a folder that leads elsewhere, or may: delivered, never entered
    TooLong, // a folder whose path the system would not open: delivered, counted as skipped
    Folder,  // entered
};

// The longest path the system opens (32,767 units with the long-path prefix), less room for it.
inline constexpr std::size_t kMaxFolderPath = 32760;

// `parentPathUnits`: the length of the listed folder's path, with its final "\".
inline EntryKind KindOf(const platform::ListedEntry& e, std::size_t parentPathUnits) {
    if (!(e.attributes & platform::kFileAttributeDirectory)) return EntryKind::File;
    // A name surrogate (junction, symbolic link, mount point) leads elsewhere; any other tag (a
    // cloud placeholder) is this folder with its data kept elsewhere. A tag that could not be read
    // is taken for a link.
    if ((e.attributes & platform::kFileAttributeReparsePoint) &&
        (e.reparseTag == 0 || (e.reparseTag & platform::kReparseTagNameSurrogate)))
        return EntryKind::Link;
    if (parentPathUnits + e.nameUnits + 1 > kMaxFolderPath) return EntryKind::TooLong;
    return EntryKind::Folder;
}

// Whether a folder entered through this entry must have its volume read. On Windows a walk moves
// to another volume only through a reparse point: a mount point, which it never enters, or one it
// enters (a cloud placeholder, a DFS link of a share), which is read to be sure. A plain folder is
// on its parent's volume. (Under Wine a Unix mount point inside a drive is a plain folder; Wine
// names no volume of its own for most of them either.)
inline platform::FolderVolume VolumeOf(const platform::ListedEntry& e) {
    return (e.attributes & platform::kFileAttributeReparsePoint) ? platform::FolderVolume::Read
                                                                 : platform::FolderVolume::Inherited;
}
