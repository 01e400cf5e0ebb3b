// Synthetic volumes from the corpus generator, for tests that cross-check against an independent
// writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corpus {

// The generator's path, or nothing when it is not on this machine: the environment's
// QLXQ_CORPUS_TOOL when set, else the build's QLXQ_CORPUS_TOOL (by default
// "../shared/corpus/make-volume" beside the repository). Nothing else is tried.
std::optional<std::string> GeneratorPath();
// Why GeneratorPath() found nothing, for a test that skips itself.
std::string GeneratorMissingReason();

// Generates a volume of `entries` entries (seed 1) into a fresh folder under the system's temp
// folder and returns that folder. Throws std::runtime_error when the generator fails.
std::string Generate(std::size_t entries, const std::string& extraArgs = "");

struct QueryCount {
    std::u16string text;
    std::size_t files, folders;       // over the names as scanned
    std::size_t dbFiles, dbFolders;   // over the names as the index files keep them
};

struct Manifest {
    std::size_t files = 0, folders = 0;
    std::vector<QueryCount> queries;
};

// Reads the counts of manifest.json in `dir`.
Manifest ReadManifest(const std::string& dir);

// The lines of a UTF-8 text file.
std::vector<std::string> ReadLines(const std::string& path);

} // namespace corpus
