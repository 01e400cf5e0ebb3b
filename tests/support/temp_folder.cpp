/*
 * Makes and removes a test's own folder, converts paths between host and Windows form, and reads,
 * writes and lists files. Outside Windows the conversion only swaps the separators.
 */
#include "support/temp_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // The counter keeps names apart when two folders are made within one clock tick.
    static std::atomic<unsigned> made{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    host_ = fs::temp_directory_path() /
            ("qlxq-test-" + std::to_string(stamp) + "-" + std::to_string(++made));
    fs::create_directories(host_);
}

TempFolder::~TempFolder() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(host_, ec);
}

std::u16string TempFolder::windows() const {
    std::u16string p = WindowsPath(host_);
    if (p.empty() || p.back() != u'\\') p += u'\\';
    return p;
}

fs::path HostPath(const std::u16string& windowsPath) {
#ifdef _WIN32
    return fs::path(windowsPath);
#else
    std::u16string p = windowsPath;
    std::replace(p.begin(), p.end(), u'\\', u'/');
    return fs::path(p);
#endif
}

fs::path LongHostPath(const fs::path& host) {
#ifdef _WIN32
    std::u16string p = fs::absolute(host).u16string();
    std::replace(p.begin(), p.end(), u'/', u'\\');
    if (p.rfind(u"\\\\?\\", 0) == 0) return fs::path(p);
    return fs::path(u"\\\\?\\" + p);
#else
    return host;
#endif
}

std::u16string WindowsPath(const fs::path& host) {
    std::u16string p = host.u16string();
    std::replace(p.begin(), p.end(), u'/', u'\\');
    return p;
}

// An empty file gives an empty vector; one that cannot be opened throws.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // The directory iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}
