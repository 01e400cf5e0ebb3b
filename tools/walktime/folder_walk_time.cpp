// folder_walk_time ROOT [REPEATS [AT_ONCE]]: walks ROOT (a Windows-form folder path such as
// "Z:\usr\" or a drive's "C:\"; natively a POSIX path) with the bulk walk REPEATS times (1 by
// default), reading AT_ONCE folders at once (by default what the drive's kind calls for), and
// prints the best time and the walk's report on one line.
#include "platform/folder_reads.h"
#include "scan/folder_walk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: folder_walk_time ROOT [REPEATS]\n");
        return 2;
    }
    const std::string arg = argv[1]; // ASCII paths only: the tool has no code-page conversion
    std::u16string root(arg.begin(), arg.end());
    for (char16_t& c : root)
        if (c == u'/') c = u'\\';
    if (root.back() != u'\\') root += u'\\';
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    if (argc > 3) platform::SetFoldersReadAtOnce(unsigned(std::atoi(argv[3])));
    const unsigned atOnce = platform::FoldersReadAtOnce(root);

    double best = 1e300;
    FolderWalkReport report;
    Tfileinfos1 files, dirs;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!FolderWalkTree(root, files, dirs, &report)) {
            std::printf("walk failed: error %u\n", unsigned(report.rootError));
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    std::printf("seconds=%.3f at_once=%u entries=%llu files=%zu folders=%zu folders_read=%llu "
                "folders_skipped=%llu links_not_entered=%llu entered_before=%llu assigned_numbers=%llu "
                "list_bytes=%zu\n",
                best, atOnce, (unsigned long long)report.entries, files.size(), dirs.size(),
                (unsigned long long)report.foldersRead, (unsigned long long)report.foldersSkipped,
                (unsigned long long)report.linksNotEntered,
                (unsigned long long)report.foldersEnteredBefore,
                (unsigned long long)report.assignedNumbers, files.memoryBytes() + dirs.memoryBytes());
    return 0;
}
