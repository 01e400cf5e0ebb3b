#include "mainwindow/byte_checksum.h"

#include "mainwindow/index_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

std::uint64_t mix(std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    v *= 0xC4CEB9FE1A85EC53ull;
    v ^= v >> 33;
    return v;
}

} // namespace

void ByteChecksum::addStripes(const std::uint8_t* data, std::size_t stripes) {
    // Two lanes to a vector register (SSE2 on x86-64, NEON on ARM): a stripe is two loads and four
    // adds, and the loop keeps pace with the cache the bytes come from.
    using Lanes = std::uint64_t __attribute__((vector_size(16)));
    Lanes s01 = {sum_[0], sum_[1]}, s23 = {sum_[2], sum_[3]};
    Lanes t01 = {sumOfSums_[0], sumOfSums_[1]}, t23 = {sumOfSums_[2], sumOfSums_[3]};
    for (std::size_t k = 0; k < stripes; ++k, data += kStripe) {
        Lanes a, b;
        std::memcpy(&a, data, 16); // the lanes are little-endian words on x86 and ARM alike
        std::memcpy(&b, data + 16, 16);
        if constexpr (std::endian::native != std::endian::little) {
            a = Lanes{LoadLe64(data), LoadLe64(data + 8)};
            b = Lanes{LoadLe64(data + 16), LoadLe64(data + 24)};
        }
        s01 += a;
        s23 += b;
        t01 += s01;
        t23 += s23;
    }
    sum_[0] = s01[0], sum_[1] = s01[1], sum_[2] = s23[0], sum_[3] = s23[1];
    sumOfSums_[0] = t01[0], sumOfSums_[1] = t01[1], sumOfSums_[2] = t23[0], sumOfSums_[3] = t23[1];
}

void ByteChecksum::add(const std::uint8_t* data, std::size_t bytes) {
    if (bytes == 0) return; // no bytes may come with no pointer, which memcpy must not see
    length_ += bytes;
    if (pendingBytes_ != 0) {
        const std::size_t take = std::min(bytes, kStripe - pendingBytes_);
        std::memcpy(pending_ + pendingBytes_, data, take);
        pendingBytes_ += take;
        data += take;
        bytes -= take;
        if (pendingBytes_ < kStripe) return;
        addStripes(pending_, 1);
        pendingBytes_ = 0;
    }
    const std::size_t stripes = bytes / kStripe;
    addStripes(data, stripes);
    pendingBytes_ = bytes - stripes * kStripe;
    // An empty block may come with no bytes at all (a null pointer), which memcpy must not see.
    if (pendingBytes_ != 0) std::memcpy(pending_, data + stripes * kStripe, pendingBytes_);
}

std::uint64_t ByteChecksum::value() const {
    // The unfinished stripe counts as one padded with zeros; the length then tells "ab" from
    // "ab\0".
    ByteChecksum last = *this;
    if (last.pendingBytes_ != 0) {
        std::memset(last.pending_ + last.pendingBytes_, 0, kStripe - last.pendingBytes_);
        last.addStripes(last.pending_, 1);
    }
    std::uint64_t h = mix(length_ ^ 0x9E3779B97F4A7C15ull);
    for (int lane = 0; lane < 4; ++lane) {
        h = mix(h ^ last.sum_[lane]);
        h = mix(h ^ last.sumOfSums_[lane]);
    }
    return h;
}
