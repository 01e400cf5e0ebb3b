// The scan's loop over a buffer in AVX2 instructions: only called when the processor has them
// (scan::NarrowKernelRuns), so the rest of the program stays baseline x86-64. Everything this file
// includes is compiled for the baseline; only what follows the target switch is wide.
#include "scan/enum_buffer_walk.h"
#include "scan/tfileinfos1.h"
#include "scan/utf16_narrow.h"

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "scan/enum_buffer_append_loop.h"

namespace {

// Bit k set when byte k of a packed block stands for one of the first `units` units. Packing two
// 16-unit halves works within each 128-bit lane, so the bytes stand for units 0-7, 16-23, 8-15
// and 24-31 in that order.
constexpr std::uint32_t PackedUnitMask(std::size_t units) {
    std::uint32_t mask = 0;
    for (std::uint32_t k = 0; k < 32; ++k) {
        const std::uint32_t unit = k < 8 ? k : k < 16 ? k + 8 : k < 24 ? k - 8 : k;
        if (unit < units) mask |= std::uint32_t(1) << k;
    }
    return mask;
}
struct PackedUnitMasks {
    std::uint32_t mask[33];
    constexpr PackedUnitMasks() : mask() {
        for (std::size_t u = 0; u <= 32; ++u) mask[u] = PackedUnitMask(u);
    }
};
constexpr PackedUnitMasks kPackedUnitMasks;

struct NarrowAvx2 {
    // As scan::NarrowBlockIfFits: reads exactly 64 bytes, writes exactly 32.
    [[gnu::always_inline]] static inline bool block(std::uint8_t* dst, const std::uint8_t* src,
                                                    std::size_t units) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
        // A unit of 256 or more saturates, but then the name is not kept narrow.
        const __m256i low = _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), low);
        const __m256i high =
            _mm256_packus_epi16(_mm256_srli_epi16(v0, 8), _mm256_srli_epi16(v1, 8));
        const std::uint32_t highZero = std::uint32_t(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, _mm256_setzero_si256())));
        return (~highZero & kPackedUnitMasks.mask[units]) == 0;
    }
};

} // namespace

std::size_t Tfileinfos1::Utf16leAppender::appendRecordsAvx2(const std::uint8_t* buffer,
                                                            std::size_t count,
                                                            Utf16leAppender& files,
                                                            Utf16leAppender& dirs) {
    return appendRecords<NarrowAvx2>(buffer, count, files, dirs);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else // no x86: never called (scan::NarrowKernelRuns says no)

#include "scan/enum_buffer_append_loop.h"

namespace {
struct NarrowPlainHere {
    static bool block(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
        return scan::NarrowBlockIfFitsPlain(dst, src, units);
    }
};
} // namespace

std::size_t Tfileinfos1::Utf16leAppender::appendRecordsAvx2(const std::uint8_t* buffer,
                                                            std::size_t count,
                                                            Utf16leAppender& files,
                                                            Utf16leAppender& dirs) {
    return appendRecords<NarrowPlainHere>(buffer, count, files, dirs);
}

#endif
