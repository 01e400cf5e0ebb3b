/*
 * Keeps an owner-data list view in step with a list of names that it only points at. Add appends
 * an image slot per row, Flush announces the new total, and the control then asks for text and
 * icons through OnGetDispInfo. Image slot k and element k of the source match by position alone.
 */
#include "mainwindow/result_list_win32.h"

#include "mainwindow/path_step.h"

#include <algorithm>

void ResultRows::Show(const Tfileinfos1& source) {
    // The comparison is by address: showing the same list again repaints nothing, even if its
    // contents have changed.
    if (source_ == &source) return;
    source_ = &source;
    if (list_) InvalidateRect(list_, nullptr, TRUE);
}

void ResultRows::Clear() {
    images_.clear();
    shown_ = 0;
    if (list_) {
        SendMessageW(list_, LVM_SETITEMCOUNT, 0, 0);
        InvalidateRect(list_, nullptr, TRUE);
    }
}

std::size_t ResultRows::Add() {
    images_.push_back(kImageNotResolved);
    return images_.size() - 1;
}

void ResultRows::Flush() {
    // While no list view is attached, shown_ stays behind, so the rows are still announced by a
    // later Flush.
    if (!list_ || shown_ == images_.size()) return;
    // Rows are only ever appended between clears: the rows already drawn stay as they are.
    SendMessageW(list_, LVM_SETITEMCOUNT, WPARAM(images_.size()),
                 LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    shown_ = images_.size();
}

NameView ResultRows::Caption(std::size_t row) const {
    return source_ != nullptr && row < source_->size() ? source_->name(row) : NameView();
}

std::u16string ResultRows::ShownCaption(std::size_t row) const {
    return VisibleName(Caption(row));
}

namespace {
void CopyText(const std::u16string& text, LVITEMW& item) {
    // cchTextMax counts the terminator: 260 leaves room for 259 units. Callers must rule out 0,
    // which would wrap to a huge limit.
    const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(item.cchTextMax) - 1);
    for (std::size_t i = 0; i < n; ++i) item.pszText[i] = wchar_t(text[i]);
    item.pszText[n] = L'\0';
}
} // namespace

void ResultRows::OnGetDispInfo(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    if (item.iItem < 0) return;
    const std::size_t row = std::size_t(item.iItem);
    if (item.iSubItem == kFolderColumn) {
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
            CopyText(folder_ ? folder_(row) : std::u16string(), item);
        return;
    }
    if (item.iSubItem != kNameColumn) return;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) CopyText(ShownCaption(row), item);
    if (item.mask & LVIF_IMAGE) {
        if (Image(row) == kImageNotResolved) {
            if (resolve_) resolve_(row);
            // A lookup that set nothing is recorded as -1, so later draws do not repeat it.
            if (Image(row) == kImageNotResolved) SetImage(row, -1);
        }
        item.iImage = Image(row);
    }
}
