/*
 * Substring search over stored names, in plain C++, SSE2 and AVX2 forms meant to give the same
 * matches. One family scans a range of positions in a byte buffer and stops at the first stretch
 * holding candidates, positions where the first, middle and last byte of the text fit; such a
 * candidate still has to be compared in full. The other family takes an array of names, of bytes
 * or of UTF-16LE units, compares candidates whole, and lists the indices of the names that contain
 * the text. The selectors at the end turn a kernel choice into a function pointer, falling back to
 * the plain form.
 */
#include "search/name_scan_kernels.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The target attributes, __builtin_ctz and immintrin.h below are used in their GCC and Clang form,
// so other compilers get the plain functions only.
#define QLXQ_X86 1
#include <immintrin.h>
#endif
#if defined(QLXQ_X86) && defined(__SSE2__)
// The SSE2 functions carry no target attribute, so they exist only when the whole build may use
// SSE2. The AVX2 ones do carry it and are compiled regardless, which is why their use depends on a
// check at run time.
#define QLXQ_SSE2 1
#endif

namespace search {

namespace {

// Returns a base position, a mask whose bit j stands for base + j, and the number of positions the
// mask covers; {end, 0, 0} means no candidate. The text length must be at least 1, and since q
// counts starting positions, the buffer must be readable for length - 1 bytes past end. Here the
// base is itself a candidate, so bit 0 is set; the vector forms return a block's start, where bit
// 0 may be clear.
Candidates NarrowPlain(const std::uint8_t* d, std::size_t q, std::size_t end, const NarrowProbe& p) {
    const std::size_t back = p.length - 1;
    auto at = [&](std::size_t k) {
        return d[k] == p.first && d[k + p.middleAt] == p.middle && d[k + back] == p.last;
    };
    while (q < end) {
        // Jumps straight to the next first byte, so the three-byte test runs only where that byte
        // already fits.
        const void* hit = std::memchr(d + q, p.first, end - q);
        if (!hit) break;
        q = std::size_t(static_cast<const std::uint8_t*>(hit) - d);
        if (at(q)) {
            // Bit 0 is the hit just found. The others are tested up to 64 positions or the end:
            // with 10 positions left, bits 0 to 9 are filled and the count returned is 10.
            std::uint64_t mask = 1;
            for (std::size_t j = 1; j < 64 && q + j < end; ++j) mask |= std::uint64_t(at(q + j)) << j;
            return {q, mask, std::min<std::size_t>(64, end - q)};
        }
        // The first byte fitted but another did not; without this step memchr would find the same
        // position again for ever.
        ++q;
    }
    return {end, 0, 0};
}

// Writes the indices of the matching names to matched in ascending order and returns how many
// there are. The text must not be empty, as text[0] is read.
std::size_t NamesPlain(const NarrowName* names, std::size_t count, const std::uint8_t* text,
                       std::size_t length, std::uint32_t* matched) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* d = names[k].data;
        const std::size_t units = names[k].units;
        bool hit = false;
        // Written as a sum, because units - length would wrap round for a name shorter than the
        // text.
        for (std::size_t p = 0; !hit && p + length <= units; ++p)
            hit = d[p] == text[0] && std::memcmp(d + p, text, length) == 0;
        // Stored for every name, but n moves on only after a hit, so a miss is overwritten by the
        // next name. With hits at 1 and 3 of four names, matched ends as 1, 3 and n as 2. The
        // array therefore needs room for count entries, and the slot after the last match may hold
        // a leftover index.
        matched[n] = std::uint32_t(k);
        n += hit;
    }
    return n;
}

// Unit i of a name stored as UTF-16LE.
inline char16_t UnitAt(const std::uint8_t* d, std::size_t i) {
    // Built from single bytes, low one first, so the name may start at an odd address.
    return char16_t(d[2 * i] | (d[2 * i + 1] << 8));
}

// The wide counterpart of NamesPlain: units counts 16-bit units, so a name takes twice as many
// bytes, while positions and length stay in units.
std::size_t WideNamesPlain(const WideName* names, std::size_t count, const char16_t* text,
                           std::size_t length, std::uint32_t* matched) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* d = names[k].data;
        bool hit = false;
        for (std::size_t p = 0; !hit && p + length <= names[k].units; ++p) {
            std::size_t j = 0;
            while (j < length && UnitAt(d, p + j) == text[j]) ++j;
            // The comparison stopped at the first difference, so only a full run reaches length.
            hit = j == length;
        }
        matched[n] = std::uint32_t(k);
        n += hit;
    }
    return n;
}

// Whether a candidate mask of a wide name (bits 2j and 2j + 1: unit position from + j has the
// first and the last unit) holds the whole text. No call, as AnyWhole.
inline bool AnyWholeWide(std::uint32_t mask, const std::uint8_t* d, std::size_t from,
                         const char16_t* text, std::size_t length) {
    // The first and last unit are the whole text here, so a set bit is already a match.
    if (length <= 2) return mask != 0;
    // A 16-bit compare sets two mask bits per unit, hence two lowest bits are cleared per turn.
    // Mask 0x30 has its lowest bit at 4, which halves to unit position from + 2.
    for (; mask != 0; mask &= mask - 1, mask &= mask - 1) {
        const std::size_t at = from + std::size_t(__builtin_ctz(mask)) / 2;
        // The two ends are known to fit, so only units 1 to length - 2 are compared.
        std::size_t k = 1;
        while (k + 1 < length && UnitAt(d, at + k) == text[k]) ++k;
        if (k + 1 == length) return true;
    }
    return false;
}

// Whether a candidate mask (bit j: position from + j has the first and the last byte) holds the
// whole text; texts of one or two bytes need no look. No call in here: the wide loops that use it
// keep vector values live, which a call would spill to a stack slot the Windows ABI may leave
// misaligned.
inline bool AnyWhole(std::uint32_t mask, const std::uint8_t* d, std::size_t from,
                     const std::uint8_t* text, std::size_t length) {
    if (length <= 2) return mask != 0;
    for (; mask != 0; mask &= mask - 1) {
        // The loop condition keeps the mask nonzero here, as __builtin_ctz has no defined result
        // for 0.
        const std::uint8_t* at = d + from + std::size_t(__builtin_ctz(mask));
        std::size_t k = 1;
        while (k + 1 < length && at[k] == text[k]) ++k;
        if (k + 1 == length) return true;
    }
    return false;
}

// The last few positions of a range, one at a time.
inline Candidates NarrowTail(const std::uint8_t* d, std::size_t q, std::size_t end,
                             const NarrowProbe& p) {
    // Takes at most 64 positions, since each one is a bit of the mask; the SSE2 caller leaves
    // fewer than 16. With no candidate the base becomes end, while the count still tells how many
    // positions were tested.
    std::uint64_t mask = 0;
    const std::size_t at = q;
    for (; q < end; ++q)
        mask |= std::uint64_t(d[q] == p.first && d[q + p.middleAt] == p.middle &&
                              d[q + p.length - 1] == p.last)
                << (q - at);
    return {mask ? at : end, mask, q - at};
}

#ifdef QLXQ_SSE2

// Tests 16 starting positions at once by comparing three loads, shifted by 0, middleAt and length
// - 1, with the three probe bytes. Full blocks only are loaded, so it reads no byte that a
// position-by-position scan of the range could not need.
Candidates NarrowSse2(const std::uint8_t* d, std::size_t q, std::size_t end, const NarrowProbe& p) {
    const std::uint8_t* c = d + p.middleAt;
    const std::uint8_t* b = d + p.length - 1;
    const __m128i f = _mm_set1_epi8(char(p.first));
    const __m128i h = _mm_set1_epi8(char(p.middle));
    const __m128i l = _mm_set1_epi8(char(p.last));
    auto block = [&](std::size_t k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k));
        return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(x, f), _mm_cmpeq_epi8(y, l)), _mm_cmpeq_epi8(z, h)))));
    };
    for (; q + 64 <= end; q += 64) {
        // Joins four 16-bit masks in position order: bit 5 of the third block becomes bit 37, that
        // is q + 37.
        const std::uint64_t mask =
            block(q) | block(q + 16) << 16 | block(q + 32) << 32 | block(q + 48) << 48;
        if (mask) return {q, mask, 64};
    }
    for (; q + 16 <= end; q += 16)
        if (const std::uint64_t mask = block(q)) return {q, mask, 16};
    return NarrowTail(d, q, end, p);
}

// Loads run past the end of a name: the last one may start at its final byte, so 15 readable bytes
// must follow each name that is at least as long as the text.
std::size_t NamesSse2(const NarrowName* names, std::size_t count, const std::uint8_t* text,
                      std::size_t length, std::uint32_t* matched) {
    const __m128i f = _mm_set1_epi8(char(text[0]));
    const __m128i l = _mm_set1_epi8(char(text[length - 1]));
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* d = names[k].data;
        const std::size_t units = names[k].units;
        bool hit = false;
        if (units >= length) {
            // The number of places the text can start, at least 1 here; a 10-byte name and a
            // 4-byte text give 7.
            const std::size_t positions = units - length + 1;
            auto block = [&](std::size_t from) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + from));
                const __m128i y =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + from + length - 1));
                std::uint32_t mask = std::uint32_t(
                    _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, f), _mm_cmpeq_epi8(y, l))));
                // Drops hits that lie in the bytes after the name. With 7 positions left the mask
                // is cut to its low 7 bits, 0x7F.
                if (positions - from < 16) mask &= (std::uint32_t(1) << (positions - from)) - 1;
                return AnyWhole(mask, d, from, text, length);
            };
            hit = block(0);
            for (std::size_t from = 16; from < positions; from += 16) hit |= block(from);
        }
        matched[n] = std::uint32_t(k);
        n += hit;
    }
    return n;
}

// Handles 8 unit positions per block. The last load may start at the final unit, so 14 readable
// bytes must follow a name that is long enough to be tested.
std::size_t WideNamesSse2(const WideName* names, std::size_t count, const char16_t* text,
                          std::size_t length, std::uint32_t* matched) {
    const __m128i f = _mm_set1_epi16(std::int16_t(text[0]));
    const __m128i l = _mm_set1_epi16(std::int16_t(text[length - 1]));
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* d = names[k].data;
        const std::size_t units = names[k].units;
        bool hit = false;
        if (units >= length) {
            const std::size_t positions = units - length + 1;
            for (std::size_t from = 0; from < positions; from += 8) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * from));
                const __m128i y = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(d + 2 * (from + length - 1)));
                std::uint32_t mask = std::uint32_t(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi16(x, f), _mm_cmpeq_epi16(y, l))));
                // Two bits per position: a 6-unit name and a 3-unit text leave 4 positions, so the
                // low 8 bits are kept.
                if (positions - from < 8) mask &= (std::uint32_t(1) << (2 * (positions - from))) - 1;
                hit |= AnyWholeWide(mask, d, from, text, length);
            }
        }
        matched[n] = std::uint32_t(k);
        n += hit;
    }
    return n;
}

#endif

#ifdef QLXQ_X86

// Leaf functions with few vector values and no calls, so no 32-byte value is ever spilled to a
// stack slot that the Windows ABI might leave misaligned.
__attribute__((target("avx2"))) Candidates NarrowAvx2(const std::uint8_t* d, std::size_t q,
                                                      std::size_t end, const NarrowProbe& p) {
    // Same method and same reach as NarrowSse2, in blocks of 64 and then 32 positions.
    const std::uint8_t* c = d + p.middleAt;
    const std::uint8_t* b = d + p.length - 1;
    const __m256i f = _mm256_set1_epi8(char(p.first));
    const __m256i h = _mm256_set1_epi8(char(p.middle));
    const __m256i l = _mm256_set1_epi8(char(p.last));
    for (; q + 64 <= end; q += 64) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + q));
        const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q));
        const __m256i z0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + q));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + q + 32));
        const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q + 32));
        const __m256i z1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + q + 32));
        // The cast to 32 bits comes before the widening: movemask returns an int, and a hit at
        // position 31 makes it negative, which would otherwise spread ones over the upper half of
        // the mask.
        const std::uint64_t lo = std::uint32_t(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(x0, f), _mm256_cmpeq_epi8(y0, l)),
            _mm256_cmpeq_epi8(z0, h))));
        const std::uint64_t hi = std::uint32_t(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(x1, f), _mm256_cmpeq_epi8(y1, l)),
            _mm256_cmpeq_epi8(z1, h))));
        if (const std::uint64_t mask = lo | hi << 32) return {q, mask, 64};
    }
    for (; q + 32 <= end; q += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + q));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q));
        const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + q));
        if (const std::uint64_t mask = std::uint32_t(_mm256_movemask_epi8(_mm256_and_si256(
                _mm256_and_si256(_mm256_cmpeq_epi8(x, f), _mm256_cmpeq_epi8(y, l)),
                _mm256_cmpeq_epi8(z, h)))))
            return {q, mask, 32};
    }
    // Fewer than 32 positions are left, so the shifts stay in range. The result has the form
    // NarrowTail gives.
    std::uint64_t mask = 0;
    const std::size_t at = q;
    for (; q < end; ++q)
        mask |= std::uint64_t(d[q] == p.first && c[q] == p.middle && b[q] == p.last) << (q - at);
    return {mask ? at : end, mask, q - at};
}

// Positions [from, min(from + 32, positions)) of one name.
__attribute__((target("avx2"), always_inline)) inline bool NameBlockAvx2(const std::uint8_t* d, std::size_t from,
                                                          std::size_t positions, __m256i f,
                                                          __m256i l, const std::uint8_t* text,
                                                          std::size_t length) {
    // The second load may start at the last byte of the name, so 31 readable bytes must follow it.
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + from));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + from + length - 1));
    std::uint32_t mask = std::uint32_t(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, f), _mm256_cmpeq_epi8(y, l))));
    // The test also keeps the shift below 32, beyond which it would be undefined for a 32-bit
    // value.
    if (positions - from < 32) mask &= (std::uint32_t(1) << (positions - from)) - 1;
    return AnyWhole(mask, d, from, text, length);
}

// The candidate mask of 16 unit positions of a wide name whose first units are at x and last at
// y, cleared past the first `valid` of them (valid may exceed 16), without a branch on it.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t WideBlockAvx2(
    const std::uint8_t* x, const std::uint8_t* y, std::size_t valid, __m256i f, __m256i l) {
    const std::uint32_t mask = std::uint32_t(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)), f),
        _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)), l))));
    // The shift is done in 64 bits because 16 valid positions need a shift by 32, which then keeps
    // the whole mask. 3 valid positions keep 0x3F, and 0 keep nothing.
    return mask & std::uint32_t((std::uint64_t(1) << (2 * std::min<std::size_t>(valid, 16))) - 1);
}

__attribute__((target("avx2"))) std::size_t WideNamesAvx2(const WideName* names, std::size_t count,
                                                          const char16_t* text, std::size_t length,
                                                          std::uint32_t* matched) {
    const __m256i f = _mm256_set1_epi16(std::int16_t(text[0]));
    const __m256i l = _mm256_set1_epi16(std::int16_t(text[length - 1]));
    // In bytes, unlike the unit counts around it: a 4-unit text has its last unit 6 bytes after
    // its first.
    const std::size_t lastAt = 2 * (length - 1);
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* d = names[k].data;
        const std::size_t units = names[k].units;
        // A name shorter than the text is not read past its 32 readable bytes: it is tested as
        // an empty one, with no branch on which it is.
        const std::size_t positions = units >= length ? units - length + 1 : 0;
        // For a name that is too short both loads read from d, and zero positions clear the mask,
        // so the name cannot match.
        const std::uint8_t* last = units >= length ? d + lastAt : d;
        // The first 16 positions of every name, without a branch on the name's length: nearly
        // every wide name has no more.
        bool hit = AnyWholeWide(WideBlockAvx2(d, last, positions, f, l), d, 0, text, length);
        // A 40-unit name and a 5-unit text give 36 positions: blocks at 0, 16 and 32, the last
        // with 4 valid.
        for (std::size_t from = 16; from < positions; from += 16)
            hit |= AnyWholeWide(WideBlockAvx2(d + 2 * from, last + 2 * from, positions - from, f, l), d,
                                from, text, length);
        matched[n] = std::uint32_t(k);
        n += hit;
    }
    return n;
}

__attribute__((target("avx2"))) std::size_t NamesAvx2(const NarrowName* names, std::size_t count,
                                                      const std::uint8_t* text, std::size_t length,
                                                      std::uint32_t* matched) {
    const __m256i f = _mm256_set1_epi8(char(text[0]));
    const __m256i l = _mm256_set1_epi8(char(text[length - 1]));
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* d = names[k].data;
        const std::size_t units = names[k].units;
        bool hit = false;
        if (units >= length) {
            const std::size_t positions = units - length + 1;
            // Most names take one block; the loop for the rest does not follow the answer.
            hit = NameBlockAvx2(d, 0, positions, f, l, text, length);
            for (std::size_t from = 32; from < positions; from += 32)
                hit |= NameBlockAvx2(d, from, positions, f, l, text, length);
        }
        matched[n] = std::uint32_t(k);
        n += hit;
    }
    return n;
}

#endif

} // namespace

NarrowProbe ProbeOf(const std::uint8_t* text, std::size_t length) {
    // For one or two bytes the middle repeats the first byte, so the three-way test stays right
    // without a special case. A length of 5 probes offset 2. The text must not be empty.
    const std::size_t middleAt = length >= 3 ? length / 2 : 0;
    return NarrowProbe{text[0], text[middleAt], text[length - 1], middleAt, length};
}

// An AVX2 request the processor cannot run gets the plain form, not SSE2. SSE2 needs no check at
// run time, since it is compiled only into builds that already require it.
NarrowFinder NarrowFinderFor(Kernel kernel) {
#ifdef QLXQ_X86
    if (kernel == Kernel::Avx2 && KernelRuns(kernel)) return NarrowAvx2;
#endif
#ifdef QLXQ_SSE2
    if (kernel == Kernel::Sse2) return NarrowSse2;
#endif
    return NarrowPlain;
}

// The choice also sets how much must be readable after a name: nothing for the plain form, 15
// bytes for SSE2, 31 for AVX2.
NarrowNamesFilter NarrowNamesFilterFor(Kernel kernel) {
#ifdef QLXQ_X86
    if (kernel == Kernel::Avx2 && KernelRuns(kernel)) return NamesAvx2;
#endif
#ifdef QLXQ_SSE2
    if (kernel == Kernel::Sse2) return NamesSse2;
#endif
    return NamesPlain;
}

// The AVX2 form returned here also loads 32 bytes from names shorter than the text, which the
// other two skip without reading.
WideNamesFilter WideNamesFilterFor(Kernel kernel) {
#ifdef QLXQ_X86
    if (kernel == Kernel::Avx2 && KernelRuns(kernel)) return WideNamesAvx2;
#endif
#ifdef QLXQ_SSE2
    if (kernel == Kernel::Sse2) return WideNamesSse2;
#endif
    return WideNamesPlain;
}

} // namespace search
