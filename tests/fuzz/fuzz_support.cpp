/*
 * Turns the fuzzer's bytes into strings and buffers, and gives targets files to work on in a
 * per-process temp folder. Reads share one cursor, so the order of calls decides which bytes each
 * value gets. A failed check aborts the process.
 */
#include "fuzz_support.h"

#include "platform/native/host_path_native.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace fuzz {

std::vector<std::uint8_t> Input::bytes(std::size_t n) {
    // Cut to what is left, not padded with zeros, so the result can be shorter than n.
    if (n > left()) n = left();
    std::vector<std::uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
}

char16_t Input::unit() {
    // The first byte picks the class and, in two classes, the unit: 0x43 is 67, 67 % 8 is 3,
    // giving 'A'.
    const std::uint8_t b = byte();
    if (b < 0x60) return char16_t(u"abcA.\\ \x00e9"[b % 8]);
    if (b < 0xA0) return char16_t(byte());
    if (b < 0xE0) return char16_t(u"\x4E2D\x6587\x0100\xD800\xDC00\xFFFD"[b % 6]);
    return char16_t(u16());
}

std::u16string Input::units(std::size_t n) {
    std::u16string s;
    // Stops at the end of input, where unit() would keep returning 'a'.
    for (std::size_t i = 0; i < n && !empty(); ++i) s += unit();
    return s;
}

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

const std::string& ScratchFolder() {
    // Never destroyed, so the clean-up at exit can still read it.
    static const std::string* folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto* path = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/qlxq-fuzz-XXXXXX");
        if (!mkdtemp(path->data())) throw std::runtime_error("no scratch folder");
        // Runs at normal exit only; abort() in Check skips it and leaves the folder.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

std::u16string ScratchFolderWindows() {
    return platform::WindowsPathOfHost(ScratchFolder()) + u'\\';
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Check(bool(out), "scratch file written");
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace fuzz
