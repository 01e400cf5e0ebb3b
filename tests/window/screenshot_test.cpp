// Screenshots of the window after a search, one per DPI, for a person to look at:
// <screenshots>/window-<dpi>dpi.png. The test checks only that the picture was taken and is not
// blank.
#include "window_fixture.h"

#include "platform/sim/sim_volume.h"
#include "window_png.h"

namespace windowtest {
namespace {

class Screenshot : public WindowTest {
  protected:
    // Selects row `row`, lets the window settle, and saves it as
    // <screenshots>/<prefix><dpi>dpi.png.
    void SaveWithRowSelected(int row, const std::wstring& prefix) {
        ListView_SetItemState(form().ListView1, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        RedrawWindow(form().Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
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
    const char16_t* names[] = {u"年度报告 2026.docx", u"report.txt", u"报告草稿.md",
                               u"季度报告-第一季度-财务部门-最终版本-已审核.xlsx", u"weekly report.pdf",
                               u"报告模板", u"README"};
    std::uint64_t frn = 100;
    for (const char16_t* n : names) buffer.add(n, 0x20, frn++, 5);
    volume->buffers.push_back(buffer.bytes());
    sim::SimVolumeInstall install(u'D', volume);

    Open(u"CDE");
    SetText(form().Edit1, u"报告");
    ClickSearch();
    ASSERT_EQ(Rows().size(), 4u);
    SaveWithRowSelected(1, L"window-");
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
