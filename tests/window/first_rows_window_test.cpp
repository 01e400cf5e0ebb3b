// From the window's start to the rows of a search typed at once, run by bench/first_rows.sh only
// (disabled in the normal run): with "用历史的文件索引" and a large saved index of C:, against the
// same start with a saved index of one entry plus a plain read of the large index's two files.
// The window reads the saved index from its start; the search waits only for what is left.
//
// QLXQ_BENCH_INDEX: the Windows path of a folder holding Cf.db and Cp.db.
// QLXQ_BENCH_TEXT: the search text (default "report"). QLXQ_BENCH_ROUNDS: rounds (default 3).
#include "window_fixture.h"
#include "bench_clock.h"

#include "mainwindow/index_files.h"
#include "mainwindow/search_state.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace windowtest {
namespace {

// Reads the file whole, in 1 MiB blocks, into memory it keeps until the next call.
std::uint64_t ReadWhole(const std::filesystem::path& path) {
    static std::unique_ptr<char[]> buffer;
    const std::uint64_t size = std::filesystem::file_size(path);
    buffer.reset(new char[size + 1]);
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    std::uint64_t done = 0;
    DWORD got = 0;
    while (done < size &&
           ReadFile(file, buffer.get() + done, DWORD(std::min<std::uint64_t>(size - done, 1 << 20)),
                    &got, nullptr) &&
           got > 0)
        done += got;
    CloseHandle(file);
    return done;
}

class FirstRows : public WindowTest {
  protected:
    // Creates the window as the program starts it, types the text and presses the search button
    // at once; the time until the rows are drawn.
    double StartAndSearch(const std::u16string& text, std::size_t& rows) {
        const LARGE_INTEGER start = Now();
        Open(u"CDE");
        SetWindowTextW(form().Edit1, platform::W(text));
        SendMessageW(form().Button4, BM_CLICK, 0, 0);
        UpdateWindow(form().Handle());
        const double seconds = Seconds(start, Now());
        rows = std::size_t(SendMessageW(form().ListView1, LVM_GETITEMCOUNT, 0, 0));
        EXPECT_TRUE(Close());
        form_.reset();
        Pump();
        return seconds;
    }
};

TEST_F(FirstRows, DISABLED_FromTheStartToTheRowsOfASearch) {
    const std::string index = Env("QLXQ_BENCH_INDEX", "");
    ASSERT_FALSE(index.empty()) << "QLXQ_BENCH_INDEX names the folder of Cf.db and Cp.db";
    const std::u16string text = platform::FromUtf8(Env("QLXQ_BENCH_TEXT", "report"));
    const int rounds = std::stoi(Env("QLXQ_BENCH_ROUNDS", "3"));
    const std::filesystem::path big = std::filesystem::path(index);

    double large = 1e300, small = 1e300, raw = 1e300;
    std::size_t largeRows = 0, smallRows = 0;
    std::uint64_t rawBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        // One entry, saved by the program's own writer.
        SearchState one;
        one.FileList.append(u"report.txt", 100, 5);
        one.IndexedDrive = u'C';
        savedt(one);
        WriteFile("set.ini", "[set]\r\np=C:\\\r\nm=2\r\n");
        small = std::min(small, StartAndSearch(text, smallRows));

        // The large index.
        for (const char* name : {"Cf.db", "Cp.db"}) {
            std::filesystem::copy_file(big / name, File(name),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::remove(File("Cs.db"));
        WriteFile("set.ini", "[set]\r\np=C:\\\r\nm=2\r\n");
        large = std::min(large, StartAndSearch(text, largeRows));

        // Its two files read whole.
        const LARGE_INTEGER start = Now();
        rawBytes = ReadWhole(File("Cf.db")) + ReadWhole(File("Cp.db"));
        raw = std::min(raw, Seconds(start, Now()));
    }
    EXPECT_EQ(smallRows, 1u);
    EXPECT_GT(largeRows, 0u);
    EXPECT_EQ(rawBytes, std::filesystem::file_size(big / "Cf.db") +
                            std::filesystem::file_size(big / "Cp.db"));
    std::printf("first-rows: rounds=%d large_rows=%zu large_s=%.3f one_entry_s=%.3f raw_read_s=%.3f "
                "ratio=%.2f (goal <= 1.5)\n",
                rounds, largeRows, large, small, raw, large / (small + raw));
    std::fflush(stdout);
}

} // namespace
} // namespace windowtest
