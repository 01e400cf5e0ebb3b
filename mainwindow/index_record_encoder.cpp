#include "mainwindow/index_record_encoder.h"

#include "mainwindow/index_record.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define QLXQ_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kFieldAndGap = 56; // the length byte, the name field and the gap

void encodeAnyName(const NameView& name, const AnsiNames& names, std::uint8_t* record) {
    std::memset(record, 0, kFieldAndGap);
    record[0] = std::uint8_t(names.encode(name, record + 1));
}

#ifdef QLXQ_SSE2
// Nearly every name is one byte a unit and ASCII, stored as it is. Such a name is taken 64 bytes
// at once, whatever its length, so that no branch depends on the length: a list's name store keeps
// 64 readable bytes after the first byte of every name in it (Tfileinfos1::Chunk). The bytes past
// the stored length are cleared, and four stores write the field and the gap; the last one runs
// 9 bytes into the numbers, which are written after it. False, with nothing written, when a kept
// byte is not ASCII.
bool encodeAsciiName(const NameView& name, std::uint8_t* record) {
    const std::uint8_t* bytes = name.bytes();
    const __m128i length = _mm_set1_epi8(char(std::min(name.size(), kIndexNameUnits)));
    const __m128i at = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i sixteen = _mm_set1_epi8(16);
    __m128i part[4];
    __m128i position = at;
    __m128i any = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        part[k] = _mm_and_si128(loaded, _mm_cmpgt_epi8(length, position));
        any = _mm_or_si128(any, part[k]);
        position = _mm_add_epi8(position, sixteen);
    }
    if (_mm_movemask_epi8(any) != 0) return false;
    record[0] = std::uint8_t(std::min(name.size(), kIndexNameUnits));
    for (int k = 0; k < 4; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(record + 1 + 16 * k), part[k]);
    return true;
}
#endif

void encodeName(const NameView& name, const AnsiNames& names, std::uint8_t* record) {
#ifdef QLXQ_SSE2
    if (!name.empty() && !name.wide() && encodeAsciiName(name, record)) return;
#endif
    encodeAnyName(name, names, record);
}

} // namespace

void EncodeIndexRecords(const Tfileinfos1& list, std::size_t first, std::size_t count,
                        const AnsiNames& names, std::uint8_t* out) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = first + k;
        // Everything read before anything is written: a byte store could alias the list, which
        // would make the compiler read the element's place again for each field.
        const NameView name = list.name(i);
        const std::uint64_t frn = list.fileReferenceNumber(i);
        const std::uint64_t parent = list.parentFileReferenceNumber(i);
        std::uint8_t* record = out + k * kIndexRecordSize;
        encodeName(name, names, record);
        StoreLe64(record + 56, frn);
        StoreLe64(record + 64, parent);
    }
}
