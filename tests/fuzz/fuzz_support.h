// What the fuzz targets share: reading typed values off the fuzzer's bytes, a check that stops the
// run with a message (libFuzzer then keeps the input), and a scratch folder for file-based targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Consumes the input front to back; past its end every read gives zeros.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::size_t left() const { return size_ - pos_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() { return std::uint16_t(byte() | (byte() << 8)); }
    std::uint32_t u32() { return std::uint32_t(u16()) | (std::uint32_t(u16()) << 16); }
    std::uint64_t u64() { return std::uint64_t(u32()) | (std::uint64_t(u32()) << 32); }
    std::vector<std::uint8_t> bytes(std::size_t n);
    std::vector<std::uint8_t> rest() { return bytes(left()); }
    // A code unit drawn mostly from a few letters, so that names and texts share runs: letters,
    // then any byte value, then units above 255 (stored wide), then any unit.
    char16_t unit();
    std::u16string units(std::size_t n);

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Stops the run (abort) with `what` when `ok` is false.
void Check(bool ok, const char* what);

// A folder of our own under the system's temp folder, made once per process; its path in POSIX
// form and in the Windows form the program's file layer takes (with a final "\").
const std::string& ScratchFolder();
std::u16string ScratchFolderWindows();
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

} // namespace fuzz
