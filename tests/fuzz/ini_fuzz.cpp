// The native INI stand-in on arbitrary file contents: reading never fails; writing a key and
// reading it back gives the value written, leaves another key of the section as it read before,
// and keeps the file's other lines.
//
// Input: u8 section choice, u8 key choice, u8 other key choice, u8 value length, the value's
// bytes (letters and digits), then the file's bytes.
#include "fuzz_support.h"

#include "platform/ini.h"

#include <algorithm>

namespace {

const std::u16string kSections[] = {u"set", u"SET", u"other", u"s e", u""};
const std::u16string kKeys[] = {u"p", u"m", u"n", u"P", u"key", u"k=v"};

// The lines of `text`, each without its terminator (a last line may gain one on a write).
std::vector<std::string> Lines(const std::vector<std::uint8_t>& text) {
    std::vector<std::string> lines(1);
    for (std::uint8_t b : text) {
        if (b == '\n') {
            if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
            lines.emplace_back();
        } else {
            lines.back() += char(b);
        }
    }
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::u16string& section = kSections[in.byte() % std::size(kSections)];
    const std::u16string& key = kKeys[in.byte() % 3];
    const std::u16string& other = kKeys[in.byte() % std::size(kKeys)];
    std::u16string value;
    for (std::size_t n = in.byte() % 8; n > 0; --n)
        value += char16_t(u"ab1Z"[in.byte() % 4]);
    const std::vector<std::uint8_t> contents = in.rest();

    const std::string file = fuzz::ScratchFolder() + "/set.ini";
    const std::u16string path = fuzz::ScratchFolderWindows() + u"set.ini";
    fuzz::WriteFileBytes(file, contents);
    const std::u16string fallback = u"\x1F fallback";
    // Whatever it reads, it reads without failing (a quoted value may keep inner spaces).
    const std::u16string before = platform::ReadIniString(path, section, other, fallback);

    if (section.empty()) return 0; // no section to write into
    fuzz::Check(platform::TryWriteIniString(path, section, key, value), "the file can be written");
    fuzz::Check(platform::ReadIniString(path, section, key, fallback) == value,
                "a written key reads back");
    if (!std::equal(other.begin(), other.end(), key.begin(), key.end(), [](char16_t a, char16_t b) {
            return (a | 0x20) == (b | 0x20);
        })) {
        fuzz::Check(platform::ReadIniString(path, section, other, fallback) == before,
                    "another key keeps its value");
    }
    // The write replaced one line or added lines at one place: apart from at most one line, the
    // old file is what the new one starts and ends with.
    const std::vector<std::string> old = Lines(contents);
    const std::vector<std::string> now = Lines(fuzz::ReadFileBytes(file));
    const std::size_t common = std::min(old.size(), now.size());
    std::size_t head = 0, tail = 0;
    while (head < common && old[head] == now[head]) ++head;
    while (tail < common - head && old[old.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
    fuzz::Check(head + tail + 1 >= old.size(), "the other lines are kept");
    return 0;
}
