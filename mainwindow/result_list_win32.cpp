// The result list's rows, and the handlers that act on them.
#include "mainwindow/result_list_win32.h"

#include "mainwindow/form1_win32.h"
#include "mainwindow/shared_state.h"

#include <algorithm>

void ResultRows::HoldPreviousRows() {
    if (holding_) return; // still showing the rows of an earlier run that never cleared them
    previous_ = std::move(ResultList);
    ResultList.clear();
    holding_ = true;
}

void ResultRows::Clear() {
    images_.clear();
    previous_.clear();
    holding_ = false;
    shown_ = 0;
    if (list_) {
        SendMessageW(list_, LVM_SETITEMCOUNT, 0, 0);
        InvalidateRect(list_, nullptr, TRUE);
    }
}

std::size_t ResultRows::Add() {
    images_.push_back(-1);
    return images_.size() - 1;
}

void ResultRows::Flush() {
    if (!list_ || shown_ == images_.size()) return;
    // Rows are only ever appended between clears: the rows already drawn stay as they are.
    SendMessageW(list_, LVM_SETITEMCOUNT, WPARAM(images_.size()),
                 LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    shown_ = images_.size();
}

NameView ResultRows::Caption(std::size_t row) const {
    const Tfileinfos1& source = holding_ ? previous_ : ResultList;
    return row < source.size() ? source.name(row) : NameView();
}

void ResultRows::OnGetDispInfo(NMLVDISPINFOW& info) const {
    LVITEMW& item = info.item;
    if (item.iItem < 0) return;
    const std::size_t row = std::size_t(item.iItem);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const NameView name = Caption(row);
        const std::size_t n = std::min<std::size_t>(name.size(), std::size_t(item.cchTextMax) - 1);
        for (std::size_t i = 0; i < n; ++i) item.pszText[i] = wchar_t(name[i]);
        item.pszText[n] = L'\0';
    }
    if (item.mask & LVIF_IMAGE) item.iImage = Image(row);
}

// --- TForm1: the rows ----------------------------------------------------------------------------

void TForm1::addfl(const NameView& flnm) {
    const std::size_t row = rows_.Add();
    // The icon of the row's extension goes here (SetItemIcon through IconCache): it sets
    // rows_.SetImage(row, index). Until then every row shows no image.
    (void)flnm;
    (void)row;
}

void TForm1::OpenPopupMenu(POINT screen) {
    ++popupOpens_;
    TrackPopupMenu(PopupMenu1.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x,
                   screen.y, 0, hwnd_, nullptr);
}

// --- TForm1: the row actions ---------------------------------------------------------------------
// Each begins with the selected row (LVM_GETNEXTITEM, LVNI_SELECTED) and ResultList's element at
// that position; a row with no element behind it does nothing.

void TForm1::ListView1Click() {}

void TForm1::ListView1DblClick() {}

void TForm1::N1Click() {}

void TForm1::N2Click() {}

// The maker's home page, from the banner and from the status bar.
void TForm1::Image1Click() {}

void TForm1::StatusBar1Click() {}
