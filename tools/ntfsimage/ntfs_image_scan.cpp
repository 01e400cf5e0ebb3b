// Developer tool: scans an NTFS image file through the program's own change-journal scan and
// prints every entry's full path, one a line in UTF-8, folders with a trailing backslash.
//
//   ntfs_image_scan [--stream] [--root] [--no-extend] [--drive X] IMAGE
//
// Without --stream the bulk scan runs and the folder list is printed before the file list; with
// it, entries come in the order the streaming scan delivers them. --root makes the volume
// enumerate its root folder (printed as "X:\"), --no-extend hides the records under $Extend.
// The paths can be compared with what ntfs-3g lists of the same image.
#include "platform/text.h"
#include "support/ntfs_image_volume.h"
#include "support/scan_paths.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

int usage() {
    std::fputs("usage: ntfs_image_scan [--stream] [--root] [--no-extend] [--drive X] IMAGE\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool streaming = false;
    char16_t drive = u'X';
    ntfs::ImageVolumeOptions options;
    std::string image;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--stream")
            streaming = true;
        else if (arg == "--root")
            options.enumerateRoot = true;
        else if (arg == "--no-extend")
            options.enumerateExtendChildren = false;
        else if (arg == "--drive" && i + 1 < argc && std::strlen(argv[i + 1]) == 1)
            drive = char16_t(argv[++i][0]);
        else if (!arg.empty() && arg[0] != '-' && image.empty())
            image = arg;
        else
            return usage();
    }
    if (image.empty()) return usage();

    try {
        auto state = std::make_shared<ntfs::ImageVolumeState>();
        state->image = ntfs::NtfsImage::Load(image);
        state->options = options;
        ntfs::ImageVolumeInstall install(drive, state);
        const scanpaths::ScanResult result = scanpaths::ScanWithPaths(drive, streaming);
        if (!result.ok) {
            std::fprintf(stderr, "%s: the scan failed\n", image.c_str());
            return 1;
        }
        std::string out;
        for (const scanpaths::PathEntry& e : result.entries) {
            out += platform::ToUtf8(e.path);
            out += '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fprintf(
            stderr, "%zu entries, %d enumeration calls, %zu runs in the master file table\n",
            result.entries.size(), state->enumCallsFilled, state->image->mftExtents().size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
