/*
 * Converts an IndexPosition to its fixed 88-byte image and back. Encoding fills a zeroed array
 * field by field and adds a checksum of the preceding bytes last. Decoding checks size, magic,
 * version and checksum before it interprets the other fields, and builds its result in a local
 * value. Both directions use the same literal offsets, so a layout change must be made in both.
 */
#include "mainwindow/index_position.h"

#include "mainwindow/byte_checksum.h"
#include "mainwindow/index_record.h"

#include <cstring>

namespace {

constexpr std::uint8_t kMagic[8] = {'Q', 'L', 'X', 'Q', 'P', 'O', 'S', 0x1A};
constexpr std::size_t kOwnChecksumAt = 80;
constexpr std::uint8_t kSerialKnown = 1;

// Shifting makes the byte order independent of the machine: 0x01020304 is stored as 04 03 02 01.
void storeLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t loadLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Reads bytes 0 to 79 unconditionally, so the caller must have established the size first.
std::uint64_t ownChecksum(const std::uint8_t* bytes) {
    ByteChecksum sum;
    sum.add(bytes, kOwnChecksumAt);
    return sum.value();
}

} // namespace

std::array<std::uint8_t, kIndexPositionSize> EncodeIndexPosition(const IndexPosition& position) {
    std::array<std::uint8_t, kIndexPositionSize> b{};
    const IndexOrigin& o = position.origin;
    std::memcpy(b.data(), kMagic, sizeof kMagic);
    storeLe32(b.data() + 8, kIndexPositionVersion);
    b[12] = std::uint8_t(position.drive);
    b[13] = std::uint8_t(position.drive >> 8);
    const bool scanned = o.build == IndexBuild::Scanned;
    const bool walked = o.build == IndexBuild::Walked;
    // The decoder casts this byte straight back to IndexBuild, so these numbers must match the
    // enum's values.
    b[14] = scanned ? 1 : walked ? 2 : 0;
    b[15] = o.volumeSerialKnown ? kSerialKnown : 0;
    storeLe32(b.data() + 16, o.volumeSerialKnown ? o.volumeSerial : 0);
    StoreLe64(b.data() + 24, scanned ? o.journalId : 0);
    StoreLe64(b.data() + 32, scanned ? std::uint64_t(o.journalUsn) : 0);
    StoreLe64(b.data() + 40, walked ? o.walkStartTime : 0);
    StoreLe64(b.data() + 48, position.files.length);
    StoreLe64(b.data() + 56, position.files.checksum);
    StoreLe64(b.data() + 64, position.folders.length);
    StoreLe64(b.data() + 72, position.folders.checksum);
    // Must stay the last store: a field written afterwards would not be covered, and decoding
    // would refuse the file.
    StoreLe64(b.data() + kOwnChecksumAt, ownChecksum(b.data()));
    return b;
}

bool DecodeIndexPosition(const std::uint8_t* bytes, std::size_t size, char16_t drive,
                         IndexPosition& out) {
    // Comes first because the reads below use fixed offsets up to byte 87.
    if (size != kIndexPositionSize) return false;
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    if (loadLe32(bytes + 8) != kIndexPositionVersion) return false;
    if (LoadLe64(bytes + kOwnChecksumAt) != ownChecksum(bytes)) return false;
    const char16_t letter = char16_t(bytes[12] | (bytes[13] << 8));
    if (letter != drive) return false;
    const std::uint8_t build = bytes[14], flags = bytes[15];
    // Bytes 20 to 23 are never stored by the encoder and keep their initial zero. Flags of 3 leave
    // 2 after masking and are refused.
    if (build > 2 || (flags & ~kSerialKnown) != 0 || loadLe32(bytes + 20) != 0) return false;
    IndexPosition p;
    p.drive = letter;
    IndexOrigin& o = p.origin;
    o.build = IndexBuild(build);
    o.volumeSerialKnown = (flags & kSerialKnown) != 0;
    o.volumeSerial = loadLe32(bytes + 16);
    o.journalId = LoadLe64(bytes + 24);
    o.journalUsn = std::int64_t(LoadLe64(bytes + 32));
    o.walkStartTime = LoadLe64(bytes + 40);
    // What a writer of this version leaves 0 is 0, or the file is not its.
    if (!o.volumeSerialKnown && o.volumeSerial != 0) return false;
    if (o.build != IndexBuild::Scanned && (o.journalId != 0 || o.journalUsn != 0)) return false;
    if (o.build != IndexBuild::Walked && o.walkStartTime != 0) return false;
    p.files = {LoadLe64(bytes + 48), LoadLe64(bytes + 56)};
    p.folders = {LoadLe64(bytes + 64), LoadLe64(bytes + 72)};
    // Assigned only after the last check, so a refusal leaves the caller's value intact.
    out = p;
    return true;
}
