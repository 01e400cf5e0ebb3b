// The native stand-in for the private-profile functions: a UTF-8 INI file edited line by line, so
// that the settings logic runs and is tested without Windows.
#include "platform/ini_calls.h"

#include "platform/native/host_path_native.h"
#include "platform/text.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace platform {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Lines keep their own terminators, so lines we do not touch are written back byte for byte.
std::vector<std::string> ReadLines(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = bool(in);
    std::vector<std::string> lines;
    if (!in) return lines;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// "[name]" gives name; anything else is not a section header.
bool SectionName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

// "key=value" gives key and value, both trimmed.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';') return false;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

} // namespace

std::u16string sys::ReadIniString(const std::u16string& path, const std::u16string& section,
                             const std::u16string& key, const std::u16string& fallback) {
    bool exists = false;
    const std::vector<std::string> lines = ReadLines(HostPath(path), exists);
    const std::string wantSection = ToUtf8(section), wantKey = ToUtf8(key);
    bool inSection = false;
    for (const std::string& line : lines) {
        std::string_view name, k, v;
        if (SectionName(line, name)) {
            inSection = SameName(name, wantSection);
        } else if (inSection && KeyValue(line, k, v) && SameName(k, wantKey)) {
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return FromUtf8(v);
        }
    }
    return fallback;
}

bool sys::TryWriteIniString(const std::u16string& path, const std::u16string& section,
                       const std::u16string& key, const std::u16string& value) {
    const std::string file = HostPath(path);
    bool exists = false;
    std::vector<std::string> lines = ReadLines(file, exists);
    const std::string wantSection = ToUtf8(section), wantKey = ToUtf8(key);
    const std::string newLine = wantKey + "=" + ToUtf8(value) + "\r\n";

    bool inSection = false, sectionSeen = false, done = false;
    std::size_t insertAt = 0; // after the last key line of the section (or its header)
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string_view name, k, v;
        if (SectionName(lines[i], name)) {
            if (inSection) break; // the key is not in the section: insert at insertAt
            inSection = SameName(name, wantSection);
            if (inSection) {
                sectionSeen = true;
                insertAt = i + 1;
            }
        } else if (inSection && KeyValue(lines[i], k, v)) {
            if (SameName(k, wantKey)) {
                lines[i] = newLine;
                done = true;
            } else {
                insertAt = i + 1;
            }
        }
    }
    if (!done) {
        if (sectionSeen) {
            // A last line without its line end would run into the new one.
            if (insertAt > 0 && lines[insertAt - 1].back() != '\n') lines[insertAt - 1] += "\r\n";
            lines.insert(lines.begin() + std::ptrdiff_t(insertAt), newLine);
        } else {
            if (!lines.empty() && lines.back().back() != '\n') lines.back() += "\r\n";
            lines.push_back("[" + wantSection + "]\r\n");
            lines.push_back(newLine);
        }
    }

    // Written beside the target and moved over it, so a failed write leaves the file as it was.
    const std::string temp = file + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const std::string& line : lines) out << line;
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace platform
