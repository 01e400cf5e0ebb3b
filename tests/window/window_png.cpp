/*
 * Copies a window's rectangle from the screen into a 32-bit bitmap, counts its distinct colours,
 * and encodes the same pixels as a PNG. The bitmap's memory serves both the count and the encoder,
 * so it is freed last. The calling thread must have COM initialised, or the factory can't be
 * created and the result is false, though the colour count is set by then.
 */
#include "window_png.h"

#include <wincodec.h>

#include <algorithm>
#include <vector>

namespace windowtest {

bool SaveWindowPng(HWND hwnd, const std::wstring& path, int& distinctColours) {
    RECT r;
    // These are screen coordinates, so whatever covers the window at that moment is captured too.
    GetWindowRect(hwnd, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first, the order in which WritePixels takes rows.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    // Takes the bitmap out of the DC before that is deleted; `bits` stays valid until
    // DeleteObject.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    auto* pixels = static_cast<DWORD*>(bits);
    std::vector<DWORD> colours(pixels, pixels + std::size_t(width) * height);
    // The fourth byte carries no colour. Forcing it to one value keeps 0x00FFFFFF and 0xFFFFFFFF
    // from counting as two colours.
    for (DWORD& c : colours) c |= 0xFF000000u;
    std::sort(colours.begin(), colours.end());
    // unique needs the sorted order to bring equal colours together; a capture of a single colour
    // gives 1.
    distinctColours = int(std::unique(colours.begin(), colours.end()) - colours.begin());

    bool ok = false;
    IWICImagingFactory* factory = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
        IWICStream* stream = nullptr;
        IWICBitmapEncoder* encoder = nullptr;
        IWICBitmapFrameEncode* frame = nullptr;
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
        // The chain stops at the first failure, leaving later pointers null, hence the checks
        // before each Release. The frame must be committed before the encoder.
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

} // namespace windowtest
