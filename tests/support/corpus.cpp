/*
 * Runs an external generator script to build a synthetic volume on disk, and reads back the counts
 * and lines that tests compare with. Generate() makes the folder, and ReadManifest() then takes
 * that folder's path. The manifest is read by plain text search instead of a JSON parser, so the
 * order and spelling of its keys matter.
 */
#include "support/corpus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corpus {

namespace fs = std::filesystem;

namespace {

// Where the generator is looked for: the environment's QLXQ_CORPUS_TOOL when set, else the
// build's setting, which defaults to the shared folder beside the repository
// ("../shared/corpus/make-volume").
std::string generatorCandidate() {
    // A variable that is set but empty counts as not set.
    if (const char* fromEnvironment = std::getenv("QLXQ_CORPUS_TOOL");
        fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return QLXQ_CORPUS_TOOL;
}

} // namespace

std::optional<std::string> GeneratorPath() {
    const std::string candidate = generatorCandidate();
    std::error_code ec;
    // With the error code, a path that can't be examined counts as missing instead of throwing.
    if (!candidate.empty() && fs::is_regular_file(candidate, ec)) return candidate;
    return std::nullopt;
}

std::string GeneratorMissingReason() {
    const std::string candidate = generatorCandidate();
    return "no corpus generator at '" + candidate +
           "' (set QLXQ_CORPUS_TOOL to the path of make-volume)";
}

std::string Generate(std::size_t entries, const std::string& extraArgs) {
    auto tool = GeneratorPath();
    if (!tool) throw std::runtime_error(GeneratorMissingReason());
    fs::path dir = fs::temp_directory_path() /
                   ("qlxq-corpus-" + std::to_string(entries) + "-" + std::to_string(::rand()) + "-" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(&entries)));
    fs::remove_all(dir);
    // The extra arguments go in without quotes, so that the shell splits them into separate
    // options.
    std::string cmd = "python3 '" + *tool + "' -n " + std::to_string(entries) + " " + extraArgs +
                      " '" + dir.string() + "' > /dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("generator failed: " + cmd);
    return dir.string();
}

namespace {

// Finds the first such key at or after `from`. The quotes keep "files" from matching inside
// "db_files", and the 3 skips two quotes and the colon.
std::size_t NumberAfter(const std::string& text, const std::string& key, std::size_t from) {
    std::size_t at = text.find("\"" + key + "\":", from);
    if (at == std::string::npos) throw std::runtime_error("manifest has no " + key);
    return std::stoull(text.substr(at + key.size() + 3));
}

// Four hex digits make one UTF-16 unit, low byte first: "2e00" gives 0x002E, a full stop. An
// incomplete group at the end is ignored.
std::u16string FromHex(const std::string& hex) {
    std::u16string s;
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
        unsigned lo = std::stoul(hex.substr(i, 2), nullptr, 16);
        unsigned hi = std::stoul(hex.substr(i + 2, 2), nullptr, 16);
        s += char16_t(lo | (hi << 8));
    }
    return s;
}

} // namespace

Manifest ReadManifest(const std::string& dir) {
    std::ifstream in(dir + "/manifest.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    Manifest m;
    // The first match in the text is taken, so the totals must stand before the queries. An
    // unreadable manifest gives empty text and throws here.
    m.files = NumberAfter(text, "files", 0);
    m.folders = NumberAfter(text, "folders", 0);
    const std::string key = "\"query_utf16_hex\": \"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        std::size_t start = at + key.size();
        std::string hex = text.substr(start, text.find('"', start) - start);
        // The search starts at the query's own text, so its counts must follow it.
        m.queries.push_back({FromHex(hex), NumberAfter(text, "files", at),
                             NumberAfter(text, "folders", at), NumberAfter(text, "db_files", at),
                             NumberAfter(text, "db_folders", at)});
    }
    return m;
}

std::vector<std::string> ReadLines(const std::string& path) {
    // Binary mode does no line-end translation.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace corpus
