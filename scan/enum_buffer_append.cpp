// The scan's appends in the baseline instruction set (plain and SSE2), and the choice of kernel.
#include "scan/tfileinfos1.h"
#include "scan/utf16_narrow.h"

#include "scan/enum_buffer_append_loop.h"

#include <cstring>

namespace {

struct NarrowPlain {
    static bool block(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
        return scan::NarrowBlockIfFitsPlain(dst, src, units);
    }
};

#if defined(__SSE2__)
struct NarrowSse2 {
    static bool block(std::uint8_t* dst, const std::uint8_t* src, std::size_t units) {
        return scan::NarrowBlockIfFits(dst, src, units);
    }
};
#else
using NarrowSse2 = NarrowPlain;
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
bool ProcessorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

} // namespace

namespace scan {

bool NarrowKernelRuns(NarrowKernel kernel) {
    switch (kernel) {
    case NarrowKernel::Plain:
        return true;
    case NarrowKernel::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case NarrowKernel::Avx2: {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        static const bool has = ProcessorHasAvx2();
        return has;
#else
        return false;
#endif
    }
    }
    return false;
}

NarrowKernel FastestNarrowKernel() {
    for (NarrowKernel k : {NarrowKernel::Avx2, NarrowKernel::Sse2})
        if (NarrowKernelRuns(k)) return k;
    return NarrowKernel::Plain;
}

const char* NarrowKernelName(NarrowKernel kernel) {
    switch (kernel) {
    case NarrowKernel::Plain: return "plain";
    case NarrowKernel::Sse2: return "sse2";
    case NarrowKernel::Avx2: return "avx2";
    }
    return "?";
}

} // namespace scan

void Tfileinfos1::Utf16leAppender::append(const std::uint8_t* bytes, std::size_t units,
                                          std::size_t readable, std::uint64_t frn,
                                          std::uint64_t parent) {
    std::uint8_t numbers[16];
    std::memcpy(numbers, &frn, 8);
    std::memcpy(numbers + 8, &parent, 8);
    Cursor c = cursor_;
    put<NarrowSse2>(*this, c, bytes, units, readable, numbers);
    cursor_ = c;
}

std::size_t Tfileinfos1::Utf16leAppender::appendEnumBuffer(const std::uint8_t* buffer,
                                                           std::size_t count,
                                                           Utf16leAppender& files,
                                                           Utf16leAppender& dirs,
                                                           scan::NarrowKernel kernel) {
    if (kernel == scan::NarrowKernel::Avx2 && scan::NarrowKernelRuns(kernel))
        return appendRecordsAvx2(buffer, count, files, dirs);
    if (kernel == scan::NarrowKernel::Sse2 && scan::NarrowKernelRuns(kernel))
        return appendRecords<NarrowSse2>(buffer, count, files, dirs);
    return appendRecords<NarrowPlain>(buffer, count, files, dirs);
}
