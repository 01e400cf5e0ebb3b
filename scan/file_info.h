// The entry records that travel between the scan, the index files, the search and the window.
#pragma once

#include <cstdint>
#include <string>

// One entry as the streaming scan hands it to its callback.
struct TFileInfo {
    std::u16string strFileName; // the entry's own name, as the volume reported it
    bool bDirectory = false;    // true exactly when the directory attribute bit (0x10) was set
    std::uint64_t FileReferenceNumber = 0;
    std::uint64_t ParentFileReferenceNumber = 0;
};

// One entry as the lists hold it. Files and folders are told apart by the list that holds them.
struct TFileInfo1 {
    std::u16string strFileName;
    std::uint64_t FileReferenceNumber = 0;
    std::uint64_t ParentFileReferenceNumber = 0;

    friend bool operator==(const TFileInfo1&, const TFileInfo1&) = default;
};

// The streaming scan's consumer. A plain procedure with no context of its own: whatever state it
// needs lives outside it. The record it is shown is valid only until it returns.
using TFileInfoCallback = void (*)(const TFileInfo&);

// The attribute bit that makes an entry a folder.
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
