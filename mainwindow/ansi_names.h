// Entry names to and from the name field of index records, in an ANSI code page.
//
// Saving a name: its first 50 UTF-16 code units converted to the code page (the system's standard
// conversion, no flags), then cut to 50 bytes, which can keep a double-byte character's lead byte
// without its trail byte. Loading: the stored bytes converted back with the standard conversion.
//
// The answers are those of the platform's conversion calls; the calls are skipped where they
// cannot change anything: a name of ASCII only (all bytes or units below 0x80) reads the same in
// every ANSI code page, and in a single-byte code page each character converts on its own, so the
// codec asks the system once per character value and keeps the answers in tables (for the units
// from 256 up, the first time each one is met; a name holding half of a surrogate pair still goes
// to the system whole).
#pragma once

#include "scan/tfileinfos1.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class AnsiNames {
  public:
    explicit AnsiNames(std::uint32_t codePage);

    std::uint32_t codePage() const { return codePage_; }

    // Writes the stored form of `name` into out[0..50) and returns how many bytes it takes (0..50).
    // Bytes of `out` past that are left alone.
    std::size_t encode(const NameView& name, std::uint8_t* out) const;

    // Appends to `list` an entry whose name is `bytes` (at most 50) read back from the code page.
    void appendDecoded(Tfileinfos1& list, const std::uint8_t* bytes, std::size_t count,
                       std::uint64_t frn, std::uint64_t parent) const;

    // The same through an appender, for a load; Tfileinfos1::Latin1Appender::kReadable bytes must
    // be readable at `bytes`.
    void appendDecoded(Tfileinfos1::Latin1Appender& to, const std::uint8_t* bytes,
                       std::size_t count, std::uint64_t frn, std::uint64_t parent) const;

  private:
    // The stored bytes (at most 50) as UTF-16 in text[0 ..); returns how many units.
    std::size_t decode(const std::uint8_t* bytes, std::size_t count, char16_t* text) const;
    std::size_t encodeWithSystem(const NameView& name, std::uint8_t* out) const;
    // Single-byte code pages: the name unit by unit from the tables; false (and `out` unusable)
    // when some unit is not one byte there on its own.
    bool encodeWideSingleByte(const NameView& name, std::size_t units, std::uint8_t* out) const;

    std::uint32_t codePage_;
    bool singleByte_ = false;
    std::array<std::uint8_t, 256> toAnsi_{}; // Latin-1 unit -> byte, single-byte code pages
    std::array<char16_t, 256> fromAnsi_{};   // byte -> unit, single-byte code pages
    // Unit (256 and up) -> 0x100 | byte once asked, kNotOneByte when the system gave no single
    // byte, 0 before it was asked. Filled as names are saved.
    mutable std::vector<std::uint16_t> wideToAnsi_;
    static constexpr std::uint16_t kNotOneByte = 0xFFFF;
};

// True for the ANSI code pages whose characters are all one byte (874 and 1250 to 1258).
bool IsSingleByteCodePage(std::uint32_t codePage);
