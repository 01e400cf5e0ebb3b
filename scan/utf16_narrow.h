// UTF-16LE names kept one byte per code unit when every unit is below 256. These run once per
// scanned entry, so they go eight units at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scan {

// The ways a scan narrows its names: one unit at a time, 16 bytes at a time (SSE2), 32 bytes at a
// time (AVX2). The wide one is compiled for its instruction set alone and only run when the
// processor has it.
enum class NarrowKernel { Plain, Sse2, Avx2 };
// True when this build holds the kernel and this processor can run it.
bool NarrowKernelRuns(NarrowKernel kernel);
// The fastest kernel that runs here.
NarrowKernel FastestNarrowKernel();
const char* NarrowKernelName(NarrowKernel kernel);

// NarrowBlockIfFits (below) one unit at a time, for any processor.
inline bool NarrowBlockIfFitsPlain(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
    std::uint8_t high = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        if (i < units) high |= src[2 * i + 1];
        dst[i] = src[2 * i];
    }
    return high == 0;
}

#if defined(__SSE2__)

// True when every one of the `units` UTF-16LE code units at `src` is below 256.
inline bool FitsOneBytePerUnit(const std::uint8_t* src, std::size_t units) {
    const __m128i highBytes = _mm_set1_epi16(std::int16_t(0xFF00));
    std::size_t i = 0;
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= units; i += 8)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(any, highBytes), _mm_setzero_si128())) !=
        0xFFFF)
        return false;
    std::uint8_t high = 0;
    for (; i < units; ++i) high |= src[2 * i + 1];
    return high == 0;
}

// Writes the low byte of each of the `units` UTF-16LE code units at `src` to `dst`.
inline void NarrowUtf16le(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
    std::size_t i = 0;
    for (; i + 8 <= units; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        // The high bytes are zero, so saturating to bytes keeps every value as it is.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
    }
    for (; i < units; ++i) dst[i] = src[2 * i];
}

// Both at once: writes the low bytes to `dst` and returns whether every unit was below 256 (when
// not, `dst` holds bytes to be thrown away).
inline bool NarrowIfFits(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
    __m128i any = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 8 <= units; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        any = _mm_or_si128(any, v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
    }
    std::uint8_t high = 0;
    if (units >= 8 && i < units) {
        // The last eight units again, overlapping: no loop of unknown length to mispredict.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * (units - 8)));
        any = _mm_or_si128(any, v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + units - 8), _mm_packus_epi16(v, v));
    } else {
        for (; i < units; ++i) {
            high |= src[2 * i + 1];
            dst[i] = src[2 * i];
        }
    }
    const __m128i highBytes = _mm_and_si128(any, _mm_set1_epi16(std::int16_t(0xFF00)));
    return high == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(highBytes, _mm_setzero_si128())) == 0xFFFF;
}

// Narrows one block of up to 32 units without a loop of the name's length: reads exactly 64
// bytes at `src` and writes exactly 32 bytes at `dst`, of which the first `units` are the low
// bytes of the units. Returns whether each of the first `units` (at most 32) units is below 256;
// the bytes read past them play no part in the result.
inline bool NarrowBlockIfFits(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
    // A unit of 256 or more saturates, but then the name is not kept narrow.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v0, v1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_packus_epi16(v2, v3));
    const __m128i zero = _mm_setzero_si128();
    const __m128i h01 = _mm_packus_epi16(_mm_srli_epi16(v0, 8), _mm_srli_epi16(v1, 8));
    const __m128i h23 = _mm_packus_epi16(_mm_srli_epi16(v2, 8), _mm_srli_epi16(v3, 8));
    const std::uint32_t highSet =
        std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(h01, zero)) |
                      (_mm_movemask_epi8(_mm_cmpeq_epi8(h23, zero)) << 16)) ^
        0xFFFFFFFFu;
    return (highSet & std::uint32_t((std::uint64_t(1) << units) - 1)) == 0;
}

#else // a processor without SSE2: the same, one unit at a time

inline bool FitsOneBytePerUnit(const std::uint8_t* src, std::size_t units) {
    std::uint8_t high = 0;
    for (std::size_t i = 0; i < units; ++i) high |= src[2 * i + 1];
    return high == 0;
}

inline void NarrowUtf16le(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) dst[i] = src[2 * i];
}

inline bool NarrowIfFits(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
    std::uint8_t high = 0;
    for (std::size_t i = 0; i < units; ++i) {
        high |= src[2 * i + 1];
        dst[i] = src[2 * i];
    }
    return high == 0;
}

inline bool NarrowBlockIfFits(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
    return NarrowBlockIfFitsPlain(dst, src, units);
}

#endif

} // namespace scan
