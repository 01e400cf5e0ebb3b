// Code pages on POSIX, through iconv. The ANSI code page is 1252, as on a Western Windows system.
#include "platform/codepage_calls.h"

#include <cerrno>
#include <iconv.h>

#include <map>
#include <string>
#include <utility>

namespace platform::sys {

namespace {

std::string iconvName(std::uint32_t codePage) {
    if (codePage == 65001) return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// The code pages whose characters are all one byte: an invalid byte stands for itself there, as
// the system maps the unassigned bytes of 1252 to the control characters of the same value.
bool singleByte(std::uint32_t codePage) {
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258) ||
           (codePage >= 28591 && codePage <= 28605) || codePage == 437 || codePage == 850;
}

// One converter per direction and code page, opened on first use and kept for the thread's life.
class Converters {
  public:
    ~Converters() {
        for (auto& [key, cd] : open_)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    iconv_t get(std::uint32_t codePage, bool toWide) {
        auto key = std::make_pair(codePage, toWide);
        auto it = open_.find(key);
        if (it != open_.end()) return it->second;
        const std::string cp = iconvName(codePage);
        iconv_t cd =
            toWide ? iconv_open("UTF-16LE", cp.c_str()) : iconv_open(cp.c_str(), "UTF-32LE");
        open_.emplace(key, cd);
        return cd;
    }

  private:
    std::map<std::pair<std::uint32_t, bool>, iconv_t> open_;
};

// A converter carries the state of the conversion it is in, so two threads must never share one
// (a saved index is read on a thread of its own while the window's thread saves another); the
// system's calls keep no such state.
Converters& converters() {
    thread_local Converters c;
    return c;
}

bool failed(iconv_t cd) {
    return cd == reinterpret_cast<iconv_t>(-1);
}

// True when `byte` stands for no character in a single-byte code page (0x81 in 1252).
bool isHole(std::uint32_t codePage, std::uint8_t byte) {
    if (!singleByte(codePage)) return false;
    iconv_t cd = converters().get(codePage, true);
    if (failed(cd)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = char(byte);
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char out[8];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    return iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == std::size_t(-1);
}

} // namespace

std::uint32_t GetAnsiCodePage() {
    return 1252;
}

std::size_t WideToMultiByte(std::uint32_t codePage, const char16_t* text, std::size_t units,
                            char* out, std::size_t capacity) {
    iconv_t cd = converters().get(codePage, false);
    if (failed(cd)) return 0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = text[i];
        bool valid = true;
        // Outside UTF-8 the system converts code unit by code unit: each half of a surrogate
        // pair becomes a "?" of its own.
        if (codePage == 65001 && c >= 0xD800 && c <= 0xDBFF && i + 1 < units &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            valid = false; // a lone surrogate
        }
        if (valid && c < 0x80) {
            if (used == capacity) return 0;
            out[used++] = char(c);
            continue;
        }
        char one[8];
        std::size_t written = 0;
        if (valid) {
            unsigned char in[4] = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16),
                                   std::uint8_t(c >> 24)};
            char* inPtr = reinterpret_cast<char*>(in);
            std::size_t inLeft = 4;
            char* outPtr = one;
            std::size_t outLeft = sizeof one;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) && inLeft == 0)
                written = sizeof one - outLeft;
        }
        if (written == 0 && valid && c >= 0x80 && c <= 0xFF && isHole(codePage, std::uint8_t(c))) {
            // The system gives the unassigned bytes of a single-byte code page back unchanged.
            one[0] = char(c);
            written = 1;
        }
        if (written == 0) {
            one[0] = '?';
            written = 1;
        }
        if (capacity - used < written) return 0;
        for (std::size_t k = 0; k < written; ++k)
            out[used++] = one[k];
    }
    return used;
}

std::size_t MultiByteToWide(std::uint32_t codePage, const char* bytes, std::size_t count,
                            char16_t* out, std::size_t capacity) {
    iconv_t cd = converters().get(codePage, true);
    if (failed(cd)) return 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(bytes);
    std::size_t inLeft = count;
    std::size_t used = 0;
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(out + used);
        std::size_t outLeft = (capacity - used) * 2;
        std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used = capacity - outLeft / 2;
        if (r != std::size_t(-1)) break;
        if (errno == E2BIG) return 0;
        // An invalid or incomplete sequence: one unit for its first byte, then go on after it.
        if (used == capacity) return 0;
        const std::uint8_t bad = std::uint8_t(*inPtr);
        if (codePage == 65001) {
            out[used++] = u'\uFFFD';
        } else {
            out[used++] = singleByte(codePage) ? char16_t(bad) : u'?';
        }
        ++inPtr;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return used;
}

} // namespace platform::sys
