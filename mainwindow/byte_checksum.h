// A 64-bit checksum of a run of bytes, fed in pieces of any size, that a save and a load compute
// while the bytes pass through them anyway: four lanes of 64-bit words, each a running sum and a
// sum of those sums (so that a word's place counts, not only its value), folded together at the
// end with the length. It tells two saves apart; it is not meant to withstand a forger.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteChecksum {
  public:
    void add(const std::uint8_t* data, std::size_t bytes);
    // The checksum of every byte added so far; adding may go on afterwards.
    std::uint64_t value() const;
    std::uint64_t length() const { return length_; }

  private:
    static constexpr std::size_t kStripe = 32; // four lanes of eight bytes
    void addStripes(const std::uint8_t* data, std::size_t stripes);

    std::uint64_t sum_[4] = {};
    std::uint64_t sumOfSums_[4] = {};
    std::uint8_t pending_[kStripe] = {}; // the start of a stripe not yet whole
    std::size_t pendingBytes_ = 0;
    std::uint64_t length_ = 0;
};
