// Screenshots of the window after a search, one per DPI, for a person to look at:
// <screenshots>/window-<dpi>dpi.png. The test checks only that the picture was taken and is not
// blank.
#include "window_fixture.h"

#include "platform/sim/sim_volume.h"

#include <wincodec.h>

namespace windowtest {
namespace {

// The window as the screen shows it, frame included, as a PNG (Windows Imaging Component).
bool SaveWindowPng(HWND hwnd, const std::wstring& path, int& distinctColours) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    auto* pixels = static_cast<DWORD*>(bits);
    std::vector<DWORD> colours(pixels, pixels + std::size_t(width) * height);
    for (DWORD& c : colours) c |= 0xFF000000u;
    std::sort(colours.begin(), colours.end());
    distinctColours = int(std::unique(colours.begin(), colours.end()) - colours.begin());

    bool ok = false;
    IWICImagingFactory* factory = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
        IWICStream* stream = nullptr;
        IWICBitmapEncoder* encoder = nullptr;
        IWICBitmapFrameEncode* frame = nullptr;
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
        ok = SUCCEEDED(factory->CreateStream(&stream)) &&
             SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
             SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
             SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
             SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) &&
             SUCCEEDED(frame->Initialize(nullptr)) &&
             SUCCEEDED(frame->SetSize(UINT(width), UINT(height))) &&
             SUCCEEDED(frame->SetPixelFormat(&format)) &&
             SUCCEEDED(frame->WritePixels(UINT(height), UINT(width) * 4, UINT(width) * 4 * UINT(height),
                                          static_cast<BYTE*>(bits))) &&
             SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
        if (frame) frame->Release();
        if (encoder) encoder->Release();
        if (stream) stream->Release();
        factory->Release();
    }
    DeleteObject(dib);
    return ok;
}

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
