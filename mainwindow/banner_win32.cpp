/*
 * Registers a child window class whose window owns one decoded picture and paints it stretched
 * over its client area. WM_NCCREATE decodes the embedded image into a Banner kept in
 * GWLP_USERDATA; painting and the size query read that pointer back and accept null, and
 * WM_NCDESTROY frees it. A failed decode still leaves a working window, filled with the
 * button-face colour. A left button released inside the client area goes to the parent as a
 * command.
 */
#include "mainwindow/banner_win32.h"

#include "mainwindow/resource_ids.h"
#include "mainwindow/window_class_win32.h"
#include "mainwindow/win32_handles.h"

#include <wincodec.h>

#include <memory>

namespace {

const wchar_t kBannerClass[] = L"QlxqBanner";

// Allocated in WM_NCCREATE and deleted in WM_NCDESTROY; size stays 0 x 0 unless picture was
// decoded.
struct Banner {
    UniqueBitmap picture;
    SIZE size{0, 0};
};

// The RCDATA JPEG as a 32-bit top-down DIB section; null when anything fails.
UniqueBitmap DecodeBanner(HINSTANCE instance, SIZE& size) {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDR_QLXQ_BANNER), MAKEINTRESOURCEW(10));
    if (!found) return {};
    // Resource memory belongs to the module and is not freed here, so the early returns need no
    // cleanup.
    HGLOBAL loaded = LoadResource(instance, found);
    const DWORD bytes = SizeofResource(instance, found);
    void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || bytes == 0) return {};

    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put()))))
        return {};
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.put()))) return {};
    // The stream reads the resource bytes in place rather than copying them; they stay mapped
    // while the module is loaded.
    if (FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(data), bytes))) return {};
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.put())))
        return {};
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.put()))) return {};
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.put()))) return {};
    // This format has the byte order of a 32-bit BI_RGB bitmap, so CopyPixels below can write
    // straight into the DIB's memory.
    if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return {};
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return {};

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height); // top-down, as WIC hands out the rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) return {};
    // DIB rows are aligned to four bytes, so 32-bit rows need no padding: a 3 x 2 picture has a
    // stride of 12 and a buffer of 24 bytes.
    if (FAILED(converter->CopyPixels(nullptr, width * 4, width * 4 * height, static_cast<BYTE*>(bits))))
        return {};
    // Set only once the pixels are in place, so a failed decode leaves the caller's size
    // untouched.
    size = SIZE{LONG(width), LONG(height)};
    return dib;
}

void Paint(HWND hwnd, Banner* banner) {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region; without it WM_PAINT would keep coming, so it runs
    // even when there is no picture.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    if (banner && banner->picture) {
        UniqueMemoryDc source(CreateCompatibleDC(dc));
        if (source) {
            HGDIOBJ old = SelectObject(source.get(), banner->picture.get());
            SetStretchBltMode(dc, HALFTONE);
            // HALFTONE mode requires the brush origin to be set again after it is selected, or the
            // brush may be misaligned.
            SetBrushOrgEx(dc, 0, 0, nullptr);
            StretchBlt(dc, 0, 0, client.right, client.bottom, source.get(), 0, 0, banner->size.cx,
                       banner->size.cy, SRCCOPY);
            // The old bitmap goes back before source deletes its DC, so that the picture is not
            // left selected in it.
            SelectObject(source.get(), old);
        }
    } else {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK BannerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* banner = reinterpret_cast<Banner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE: {
        auto* created = new (std::nothrow) Banner;
        if (!created) return FALSE;
        // The result is not checked: an empty picture is a valid state that Paint handles. The
        // break then lets DefWindowProcW answer WM_NCCREATE, whose nonzero result lets creation go
        // on.
        created->picture = DecodeBanner(reinterpret_cast<CREATESTRUCTW*>(lp)->hInstance, created->size);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        break;
    }
    case WM_NCDESTROY:
        delete banner;
        // A message arriving after this finds null instead of a freed Banner.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, FALSE); // stretched: every pixel moves
        return 0;
    case WM_PAINT:
        Paint(hwnd, banner);
        return 0;
    case WM_LBUTTONUP: {
        RECT client;
        GetClientRect(hwnd, &client);
        // The casts keep the sign: a low word of 0xFFFB is -5, left of the window, and not 65531.
        POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
        if (PtInRect(&client, pt)) {
            SendMessageW(GetParent(hwnd), WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(hwnd), STN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

HWND CreateBanner(HWND parent, HINSTANCE instance, int id, int x, int y, int width, int height) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = BannerProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
    wc.lpszClassName = kBannerClass;
    if (!RegisterWindowClassOnce(wc)) return nullptr;
    // For a child window the menu argument carries the control id, which GetDlgCtrlID reads back
    // when a click is reported.
    return CreateWindowExW(0, kBannerClass, L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), instance, nullptr);
}

// The window must come from CreateBanner, since its user data is taken for a Banner pointer
// unchecked.
SIZE BannerPictureSize(HWND hwnd) {
    auto* banner = reinterpret_cast<Banner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return banner && banner->picture ? banner->size : SIZE{0, 0};
}
