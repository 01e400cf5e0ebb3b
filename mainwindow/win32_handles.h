// One owner per kind of Win32 handle the window keeps: each releases its handle exactly once.
// Windows-only header: included by *_win32.cpp files alone.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <unknwn.h>

#include <utility>

// Ties each handle type to its release function at compile time, so the destructor, move
// assignment and reset all give a handle up through one Release call. A value equal to H{} (null)
// means nothing is owned and is never released. Ownership passes on by moving, which leaves the
// source null. The COM pointer below follows the same pattern with Release on the object itself,
// but can be neither copied nor moved.
template <class H, void (*Release)(H)>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(H h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, H{})) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        // Without this test a self-move would release the handle and end up holding null.
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, H{});
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    H get() const { return h_; }
    explicit operator bool() const { return h_ != H{}; }
    void reset(H h = H{}) {
        if (h_) Release(h_);
        h_ = h;
    }

  private:
    H h_{};
};

namespace handles_detail {
inline void DeleteGdi(HGDIOBJ h) { DeleteObject(h); }
// The template needs a void function taking exactly H, whereas DeleteObject takes HGDIOBJ and
// returns BOOL; hence these thin wrappers.
inline void DeleteFont(HFONT h) { DeleteObject(h); }
inline void DeleteBitmap(HBITMAP h) { DeleteObject(h); }
inline void DestroyMenuHandle(HMENU h) { DestroyMenu(h); }
inline void DestroyIconHandle(HICON h) { DestroyIcon(h); }
inline void DestroyImageList(HIMAGELIST h) { ImageList_Destroy(h); }
// For contexts from CreateCompatibleDC; one from GetDC has to go back through ReleaseDC instead.
inline void DeleteMemoryDc(HDC h) { DeleteDC(h); }
} // namespace handles_detail

using UniqueFont = UniqueHandle<HFONT, handles_detail::DeleteFont>;
using UniqueBitmap = UniqueHandle<HBITMAP, handles_detail::DeleteBitmap>;
using UniqueMenu = UniqueHandle<HMENU, handles_detail::DestroyMenuHandle>;
using UniqueIcon = UniqueHandle<HICON, handles_detail::DestroyIconHandle>;
using UniqueImageList = UniqueHandle<HIMAGELIST, handles_detail::DestroyImageList>;
using UniqueMemoryDc = UniqueHandle<HDC, handles_detail::DeleteMemoryDc>;

// A COM interface pointer that releases its reference.
template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // Lends the pointer without AddRef, so it is valid only as long as this owner keeps its
    // reference.
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    // For calls that return an interface through an out parameter: they overwrite the pointer, so
    // the old reference has to be released first.
    T** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

  private:
    T* p_ = nullptr;
};
