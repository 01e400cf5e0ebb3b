// The cost of showing a very large result, run by bench/million_rows.sh only (disabled in the
// normal run): a saved index is searched in the real window, from the click of the search button
// to the count in panel 0 with the first rows drawn, and the same matches are then inserted one by
// one into an ordinary list view for comparison.
//
// QLXQ_BENCH_INDEX: the Windows path of a folder holding Cf.db and Cp.db.
// QLXQ_BENCH_TEXT: the search text (default "."). QLXQ_BENCH_ONE_BY_ONE: rows to insert one by one
// (default 50000; the figure for all rows is extrapolated from it).
#include "window_fixture.h"
#include "bench_clock.h"

#include "mainwindow/icon_cache.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace windowtest {
namespace {

using MillionRows = WindowTest;

TEST_F(MillionRows, DISABLED_SearchShowsCountAndFirstRows) {
    const std::string index = Env("QLXQ_BENCH_INDEX", "");
    ASSERT_FALSE(index.empty()) << "QLXQ_BENCH_INDEX names the folder of Cf.db and Cp.db";
    for (const char* name : {"Cf.db", "Cp.db"})
        std::filesystem::copy_file(std::filesystem::path(index) / name, File(name));
    WriteFile("set.ini", "[set]\r\np=C:\\\r\nm=2\r\n");
    Open(u"CDE");
    SetText(form().Edit1, platform::FromUtf8(Env("QLXQ_BENCH_TEXT", ".")));

    double searches[2] = {};
    for (double& seconds : searches) {
        const LARGE_INTEGER start = Now();
        SendMessageW(form().Button4, BM_CLICK, 0, 0);
        UpdateWindow(form().Handle());
        seconds = Seconds(start, Now());
        Pump();
    }
    const std::size_t matches = form().State().ResultList.size();
    ASSERT_GT(matches, 0u);
    EXPECT_EQ(Panel(0), u"找到" + platform::DecimalText(matches) + u"个文件");
    EXPECT_EQ(std::size_t(SendMessageW(form().ListView1, LVM_GETITEMCOUNT, 0, 0)), matches);

    // The last match, scrolled to, with its icon.
    const int last = int(matches) - 1;
    const LARGE_INTEGER scrollStart = Now();
    SendMessageW(form().ListView1, LVM_ENSUREVISIBLE, last, FALSE);
    UpdateWindow(form().ListView1);
    const double scroll = Seconds(scrollStart, Now());
    wchar_t text[512] = {};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = last;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(form().ListView1, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(form().State().ResultList.name(std::size_t(last)).str(), platform::U(text));
    EXPECT_GE(item.iImage, 0);

    std::printf("million-rows: matches=%zu first_search_s=%.3f second_search_s=%.3f scroll_to_last_s=%.3f\n",
                matches, searches[0], searches[1], scroll);
    std::fflush(stdout);

    // The same rows, inserted one by one into an ordinary list view of the same size and image
    // list, each with its caption and its image looked up through the window's cache.
    const std::size_t oneByOne = std::min<std::size_t>(matches, std::stoul(Env("QLXQ_BENCH_ONE_BY_ONE", "50000")));
    RECT r;
    GetWindowRect(form().ListView1, &r);
    HWND host = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(host);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 400;
    column.pszText = const_cast<wchar_t*>(L"文件名");
    SendMessageW(host, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    SendMessageW(host, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(form().ImageList1.get()));
    const LARGE_INTEGER insertStart = Now();
    for (std::size_t k = 0; k < oneByOne; ++k) {
        const std::u16string name = form().State().ResultList.name(k).str();
        LVITEMW row{};
        row.mask = LVIF_TEXT | LVIF_IMAGE;
        row.iItem = int(k);
        row.pszText = const_cast<wchar_t*>(platform::W(name));
        row.iImage = form().IconCache->Lookup(ExtensionOf(form().State().ResultList.name(k))).value_or(-1);
        SendMessageW(host, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    }
    UpdateWindow(host);
    const double inserted = Seconds(insertStart, Now());
    EXPECT_EQ(std::size_t(SendMessageW(host, LVM_GETITEMCOUNT, 0, 0)), oneByOne);
    DestroyWindow(host);

    const double extrapolated = inserted * double(matches) / double(oneByOne);
    std::printf("million-rows: one_by_one_rows=%zu one_by_one_s=%.3f one_by_one_all_rows_extrapolated_s=%.1f "
                "ratio_one_by_one_to_second_search=%.0f\n",
                oneByOne, inserted, extrapolated, extrapolated / searches[1]);
}

} // namespace
} // namespace windowtest
