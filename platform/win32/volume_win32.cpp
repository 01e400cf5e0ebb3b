// The raw volume device of the Windows build: "\\.\X:" opened with CreateFileW, every control one
// synchronous DeviceIoControl, the handle closed when the device is destroyed.
#include "platform/volume_calls.h"

#include "platform/win32/wide_text_win32.h"

#include <windows.h>

namespace platform {

namespace {

class Win32Volume final : public VolumeDevice {
  public:
    explicit Win32Volume(HANDLE handle) : handle_(handle) {}
    ~Win32Volume() override { CloseHandle(handle_); }
    Win32Volume(const Win32Volume&) = delete;
    Win32Volume& operator=(const Win32Volume&) = delete;

    bool control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t& returned) override {
        DWORD bytes = 0;
        // The input records are only read; the API takes them through a non-const pointer.
        const BOOL ok = DeviceIoControl(handle_, code, const_cast<void*>(in), inSize, out, outSize,
                                        &bytes, nullptr);
        returned = ok ? bytes : 0;
        return ok != FALSE;
    }

  private:
    HANDLE handle_;
};

} // namespace

namespace sys {

std::unique_ptr<VolumeDevice> OpenVolume(const std::u16string& path) {
    HANDLE handle = CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32Volume>(handle);
}

} // namespace sys

} // namespace platform
