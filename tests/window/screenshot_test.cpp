// Screenshots of the window after a search, one per DPI, for a person to look at:
// <screenshots>/window-<dpi>dpi.png. The test checks only that the picture was taken and is not
// blank.
#include "window_fixture.h"
#include "window_picture.h"

#include "platform/sim/sim_volume.h"

namespace windowtest {
namespace {

class Screenshot : public WindowTest {
  protected:
    // Selects row `row`, rests the mouse on row `hover` (when not -1) until its tip shows, lets
    // the window settle, and saves it as <screenshots>/<prefix><dpi>dpi.png.
    void SaveWithRowSelected(int row, const std::wstring& prefix, int hover = -1) {
        ListView_SetItemState(form().ListView1, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        RedrawWindow(form().Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (hover >= 0) {
            RECT r{};
            r.left = LVIR_LABEL;
            SendMessageW(form().ListView1, LVM_GETITEMRECT, hover, reinterpret_cast<LPARAM>(&r));
            POINT at{r.left + 10, (r.top + r.bottom) / 2};
            const LPARAM inList = MAKELPARAM(at.x, at.y);
            ClientToScreen(form().ListView1, &at);
            SetCursorPos(at.x, at.y);
            PostMessageW(form().ListView1, WM_MOUSEMOVE, 0, inList);
            for (int i = 0; i < 150 && !IsWindowVisible(form().RowTip()); ++i) {
                Pump();
                Sleep(20);
            }
            EXPECT_TRUE(IsWindowVisible(form().RowTip()));
        }
        for (int i = 0; i < 10; ++i) {
            Pump();
            Sleep(30);
        }
        CreateDirectoryW(g_screenshotFolder.c_str(), nullptr);
        const std::wstring path =
            g_screenshotFolder + L"\\" + prefix + std::to_wstring(form().Dpi()) + L"dpi.png";
        int colours = 0;
        ASSERT_TRUE(SaveWindowPng(form().Handle(), path, colours));
        // A blank or one-colour capture means the display showed nothing.
        EXPECT_GT(colours, 50);
    }
};

TEST_F(Screenshot, AfterASearch) {
    if (g_screenshotFolder.empty()) GTEST_SKIP() << "no --screenshots folder given";
    auto volume = std::make_shared<sim::SimVolumeState>();
    sim::EnumBufferBuilder buffer(0x10000);
    // Folders: 财务部 (50) in the root, 2026年 (51) in it, 项目 (52) in the root.
    buffer.add(u"财务部", 0x10, 50, 5);
    buffer.add(u"2026年", 0x10, 51, 50);
    buffer.add(u"项目", 0x10, 52, 5);
    const std::pair<const char16_t*, std::uint64_t> names[] = {
        {u"年度报告 2026.docx", 51}, {u"report.txt", 5}, {u"报告草稿.md", 52},
        {u"季度报告-第一季度-财务部门-最终版本-已审核.xlsx", 51}, {u"weekly report.pdf", 52},
        {u"报告模板", 5}, {u"README", 5}};
    std::uint64_t frn = 100;
    for (const auto& [n, folder] : names) buffer.add(n, 0x20, frn++, folder);
    volume->buffers.push_back(buffer.bytes());
    sim::SimVolumeInstall install(u'D', volume);

    Open(u"CDE");
    SetText(form().Edit1, u"报告");
    ClickSearch();
    ASSERT_EQ(Rows().size(), 4u);
    SaveWithRowSelected(1, L"window-", 2);
}

// What a new user sees under Wine: drive C:, "新建文件索引", a search; the change journal cannot be
// read there, so the drive's folders are walked: <screenshots>/window-walk-<dpi>dpi.png.
TEST_F(Screenshot, AfterASearchOfTheRealDriveC) {
    if (g_screenshotFolder.empty()) GTEST_SKIP() << "no --screenshots folder given";
    Open(u"CDE");
    SetText(form().ComboBox1, u"C:\\");
    SetText(form().Edit1, u"shell32");
    ClickSearch();
    ASSERT_FALSE(Rows().empty());
    SaveWithRowSelected(0, L"window-walk-");
}

} // namespace
} // namespace windowtest
