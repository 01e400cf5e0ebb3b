/*
 * Gives tests an unpacked NTFS image and its expected listing. The archive's bytes are hashed into
 * the folder name, so an existing folder is reused as long as the archive stays the same;
 * otherwise the archive is unpacked in a private work folder and renamed into place. The listing
 * is then parsed separately into a map keyed by record number, where lines with the same number
 * are gathered into one record.
 */
#include "support/ntfs_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace ntfsfixture {

namespace fs = std::filesystem;

namespace {

std::string contentKey(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path);
    std::uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
    char buf[65536];
    // The last, shorter block makes read() fail but still leaves a nonzero gcount(), so it is
    // hashed too; the loop ends on the read that yields nothing.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= std::uint8_t(buf[i]);
            h *= 0x100000001b3ull;
        }
    }
    // A 64-bit value takes 16 hex digits, plus the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

} // namespace

const std::vector<std::string>& Layouts() {
    static const std::vector<std::string> layouts = {"c4k-r1k", "c512-r1k", "c64k-r1k", "c4k-r4k"};
    return layouts;
}

std::string Unpack(const std::string& layout) {
    const fs::path archive =
        fs::path(QLXQ_SOURCE_DIR) / "tests/fixtures/ntfs" / (layout + ".tar.xz");
    const fs::path root = fs::path(QLXQ_TEMP_DIR) / "ntfs";
    const fs::path done = root / (layout + "-" + contentKey(archive.string()));
    // listing.tsv marks a finished folder: its presence is checked here, after the unpacking and
    // again after the rename.
    if (fs::exists(done / "listing.tsv")) return done.string();

    // Unpacked beside its final place and renamed into it in one step, so a test process never
    // sees another one's half-written image.
    fs::create_directories(root);
    // The random suffix keeps processes that unpack the same layout from working in one folder.
    std::random_device rd;
    const fs::path work = root / (".unpack-" + layout + "-" + std::to_string(rd()));
    fs::create_directories(work);
    const std::string command = "cd " + quoted(work) + " && " + quoted(QLXQ_CMAKE_COMMAND) +
                                " -E tar xf " + quoted(archive);
    if (std::system(command.c_str()) != 0 || !fs::exists(work / "listing.tsv")) {
        fs::remove_all(work);
        throw std::runtime_error("cannot unpack " + archive.string());
    }
    std::error_code ec;
    // The error code form is used because failure is expected when another process has already
    // filled the target. This process then drops its own copy and uses the other's; the check
    // below catches a rename that failed for another reason.
    fs::rename(work, done, ec);
    if (ec) fs::remove_all(work); // another process got there first
    if (!fs::exists(done / "listing.tsv")) throw std::runtime_error("cannot unpack " + layout);
    return done.string();
}

std::map<std::uint64_t, ListedRecord> ReadListing(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::map<std::uint64_t, ListedRecord> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string record, sequence, attributes, entryPath;
        // The path is read up to the end of the line, not to a tab, so a tab within a name stays
        // part of it.
        if (!std::getline(fields, record, '\t') || !std::getline(fields, sequence, '\t') ||
            !std::getline(fields, attributes, '\t') || !std::getline(fields, entryPath) ||
            entryPath.empty())
            throw std::runtime_error("malformed line in " + path + ": " + line);
        // Hard links appear as several lines with one record number: each adds a path, while the
        // other fields keep the last line's values.
        ListedRecord& r = out[std::stoull(record)];
        r.paths.push_back(entryPath);
        r.directory = entryPath.back() == '\\';
        // Attributes are hexadecimal while record and sequence are decimal: fields 40, 2 and 20
        // give record 40, sequence 2 and attributes 0x20, which is 32.
        r.attributes = std::uint32_t(std::stoul(attributes, nullptr, 16));
        r.sequence = std::uint16_t(std::stoul(sequence));
    }
    return out;
}

} // namespace ntfsfixture
