/*
 * Turns entry names into code page bytes and back, trying the cheapest route first. Encoding
 * copies a narrow ASCII name as it is, then tries the tables, and passes the whole name to the
 * system only when those cannot answer. Decoding sends ASCII bytes straight to the list and the
 * rest through the table or the system. The constructor decides once whether the tables may be
 * used. Encoding fills a further table inside a const method without a lock, so one object must
 * not encode on two threads at once.
 */
#include "mainwindow/ansi_names.h"

#include "mainwindow/index_record.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// ORs the bytes together, so a single test of the top bits answers for the whole name; an empty
// name counts as ASCII.
bool isAscii(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        high |= word;
    }
    for (; i < count; ++i)
        high |= bytes[i];
    return (high & 0x8080808080808080ull) == 0;
}

// isAscii for a name field of which 56 bytes may be read: seven whole words, each cut to the
// name's length by a mask, with no branch on the length.
bool isAsciiField(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t high = 0;
    for (std::size_t w = 0; w < 7; ++w) {
        std::uint64_t word;
        std::memcpy(&word, bytes + 8 * w, 8);
        const std::size_t left = count > 8 * w ? count - 8 * w : 0;
        // With count 11, word 0 is kept whole, word 1 has 3 bytes left and the mask 0xFFFFFF, and
        // later words are masked to nothing. A full word is handled apart because shifting a
        // 64-bit value by 64 is undefined.
        const std::uint64_t keep = left >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * left)) - 1;
        high |= word & keep;
    }
    return (high & 0x8080808080808080ull) == 0;
}

} // namespace

bool IsSingleByteCodePage(std::uint32_t codePage) {
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258);
}

AnsiNames::AnsiNames(std::uint32_t codePage) : codePage_(codePage) {
    if (!IsSingleByteCodePage(codePage)) return;
    // Ask the system about every value once; any surprise leaves the tables unused.
    bool complete = true;
    for (unsigned v = 0; v < 256 && complete; ++v) {
        const char16_t unit = char16_t(v);
        char byte[8];
        complete = platform::WideToMultiByte(codePage, &unit, 1, byte, sizeof byte) == 1 || v == 0;
        toAnsi_[v] = v == 0 ? 0 : std::uint8_t(byte[0]);
        const char in = char(v);
        char16_t back[4];
        complete =
            complete && (platform::MultiByteToWide(codePage, &in, 1, back, 4) == 1 || v == 0);
        fromAnsi_[v] = v == 0 ? 0 : back[0];
    }
    singleByte_ = complete;
}

std::size_t AnsiNames::encode(const NameView& name, std::uint8_t* out) const {
    const std::size_t units = std::min(name.size(), kIndexNameUnits);
    if (units == 0) return 0;
    if (!name.wide()) {
        const std::uint8_t* bytes = name.bytes();
        // Copied and tested in one pass: nearly every name is ASCII.
        std::uint64_t high = 0;
        std::size_t i = 0;
        for (; i + 8 <= units; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            std::memcpy(out + i, &word, 8);
            high |= word;
        }
        for (; i < units; ++i) {
            out[i] = bytes[i];
            high |= bytes[i];
        }
        if ((high & 0x8080808080808080ull) == 0) return units;
        std::memset(out, 0, units); // what follows may store fewer bytes
        if (singleByte_) {
            // A narrow name's bytes are Latin-1 units, so each one indexes the table directly:
            // byte 0xE9 looks up U+00E9.
            for (std::size_t i = 0; i < units; ++i)
                out[i] = toAnsi_[bytes[i]];
            return units;
        }
    } else if (singleByte_ && encodeWideSingleByte(name, units, out)) {
        return units;
    }
    return encodeWithSystem(name, out);
}

bool AnsiNames::encodeWideSingleByte(const NameView& name, std::size_t units,
                                     std::uint8_t* out) const {
    // 65536 entries of two bytes, 128 KiB, taken only once a wide name meets a single-byte code
    // page.
    if (wideToAnsi_.empty()) wideToAnsi_.assign(0x10000, 0);
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = name[i];
        if (unit < 256) {
            out[i] = toAnsi_[unit];
            continue;
        }
        // A surrogate's answer can depend on its partner.
        if (unit >= 0xD800 && unit <= 0xDFFF) return false;
        std::uint16_t& known = wideToAnsi_[unit];
        if (known == 0) {
            char byte[8];
            // The 0x100 flag keeps an answer of byte 0 apart from "not asked yet". Byte 0x80 is
            // stored as 0x180, and the cast below drops the flag again; the largest such value,
            // 0x1FF, cannot collide with kNotOneByte.
            known = platform::WideToMultiByte(codePage_, &unit, 1, byte, sizeof byte) == 1
                        ? std::uint16_t(0x100 | std::uint8_t(byte[0]))
                        : kNotOneByte;
        }
        if (known == kNotOneByte) return false;
        out[i] = std::uint8_t(known);
    }
    return true;
}

std::size_t AnsiNames::encodeWithSystem(const NameView& name, std::uint8_t* out) const {
    const std::size_t units = std::min(name.size(), kIndexNameUnits);
    char16_t text[kIndexNameUnits];
    for (std::size_t i = 0; i < units; ++i)
        text[i] = name[i];
    // Larger than the stored field because the conversion is cut only afterwards: 50 double-byte
    // characters give 100 bytes, of which the first 25 characters are kept.
    char converted[4 * kIndexNameUnits];
    const std::size_t bytes =
        platform::WideToMultiByte(codePage_, text, units, converted, sizeof converted);
    // The cut ignores character boundaries: a double-byte character may keep only its lead byte.
    const std::size_t kept = std::min(bytes, kIndexNameBytes);
    std::memcpy(out, converted, kept);
    return kept;
}

void AnsiNames::appendDecoded(Tfileinfos1::Latin1Appender& to, const std::uint8_t* bytes,
                              std::size_t count, std::uint64_t frn, std::uint64_t parent) const {
    // Cutting first keeps the count within the 56 bytes that isAsciiField tests and within the 50
    // units of the text buffer.
    count = std::min(count, kIndexNameBytes);
    if (isAsciiField(bytes, count)) {
        to.append(bytes, count, frn, parent);
        return;
    }
    char16_t text[kIndexNameBytes];
    to.appendOther(std::u16string_view(text, decode(bytes, count, text)), frn, parent);
}

// The table route does not check the count, so callers cut it to kIndexNameBytes first and give
// text room for that many units.
std::size_t AnsiNames::decode(const std::uint8_t* bytes, std::size_t count, char16_t* text) const {
    if (singleByte_) {
        for (std::size_t i = 0; i < count; ++i)
            text[i] = fromAnsi_[bytes[i]];
        return count;
    }
    return platform::MultiByteToWide(codePage_, reinterpret_cast<const char*>(bytes), count, text,
                                     kIndexNameBytes);
}

// Tests with isAscii, which reads no further than count, so the bytes need no readable space after
// them.
void AnsiNames::appendDecoded(Tfileinfos1& list, const std::uint8_t* bytes, std::size_t count,
                              std::uint64_t frn, std::uint64_t parent) const {
    count = std::min(count, kIndexNameBytes);
    if (isAscii(bytes, count)) {
        list.appendLatin1(bytes, count, frn, parent);
        return;
    }
    char16_t text[kIndexNameBytes];
    list.append(std::u16string_view(text, decode(bytes, count, text)), frn, parent);
}
