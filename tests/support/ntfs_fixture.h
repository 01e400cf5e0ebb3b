// The NTFS image fixtures (tests/fixtures/ntfs/*.tar.xz, made by make-images there) and what
// ntfs-3g listed of each when it was made.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ntfsfixture {

// The layouts stored, by archive name.
const std::vector<std::string>& Layouts();

// Unpacks the layout's archive once into the build's temp folder (a folder per archive content,
// so a changed fixture is unpacked anew) and returns that folder, which holds LAYOUT.img and
// listing.tsv. Safe when several test processes unpack at once. Throws std::runtime_error when
// the archive is missing or does not unpack.
std::string Unpack(const std::string& layout);

// One file record as ntfs-3g showed it.
struct ListedRecord {
    std::vector<std::string> paths; // UTF-8, "\"-separated, no drive, folders end in "\"
    bool directory = false;
    std::uint32_t attributes = 0; // as ntfs-3g reports them
    std::uint16_t sequence = 0;   // 0 when not read
};

// listing.tsv by record number. Throws std::runtime_error on a malformed line.
std::map<std::uint64_t, ListedRecord> ReadListing(const std::string& path);

} // namespace ntfsfixture
