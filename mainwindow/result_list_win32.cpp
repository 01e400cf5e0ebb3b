// The result list's rows, and the handlers that act on them.
#include "mainwindow/result_list_win32.h"

#include "mainwindow/form1_win32.h"
#include "mainwindow/icon_cache.h"
#include "mainwindow/path_step.h"
#include "mainwindow/row_actions.h"
#include "mainwindow/shared_state.h"

#include <shellapi.h>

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
    images_.push_back(kImageNotResolved);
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

std::u16string ResultRows::ShownCaption(std::size_t row) const {
    return VisibleName(Caption(row));
}

void ResultRows::OnGetDispInfo(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    if (item.iItem < 0) return;
    const std::size_t row = std::size_t(item.iItem);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const std::u16string name = ShownCaption(row);
        const std::size_t n = std::min<std::size_t>(name.size(), std::size_t(item.cchTextMax) - 1);
        for (std::size_t i = 0; i < n; ++i) item.pszText[i] = wchar_t(name[i]);
        item.pszText[n] = L'\0';
    }
    if (item.mask & LVIF_IMAGE) {
        if (Image(row) == kImageNotResolved) {
            if (resolve_) resolve_(row);
            if (Image(row) == kImageNotResolved) SetImage(row, -1);
        }
        item.iImage = Image(row);
    }
}

// --- TForm1: the rows ----------------------------------------------------------------------------

void TForm1::addfl(const NameView& flnm) {
    // The row's caption is ResultList's newest element, which is flnm; its icon is looked up
    // (SetItemIcon) when the list first draws the row.
    (void)flnm;
    rows_.Add();
}

namespace {
bool SameExtensionByLocale(std::u16string_view a, std::u16string_view b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(a.data()),
                          int(a.size()), reinterpret_cast<const wchar_t*>(b.data()), int(b.size())) == CSTR_EQUAL;
}
} // namespace

void TForm1::CreateIconCache() {
    IconCache = std::make_unique<ExtensionIconCache>(
        SameExtensionByLocale, [this](const std::u16string& extension) -> std::optional<int> {
            ++shellIconRequests_;
            SHFILEINFOW info;
            ZeroMemory(&info, sizeof(info));
            // Only the icon handle counts: the return value says nothing more about it.
            SHGetFileInfoW(W(extension), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                           SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
            if (!info.hIcon) return std::nullopt;
            const int index = ImageList_AddIcon(ImageList1.get(), info.hIcon);
            DestroyIcon(info.hIcon); // the image list keeps a copy of its own
            return index;
        });
    rows_.ResolveIconsWith([this](std::size_t row) { SetItemIcon(row); });
}

void TForm1::SetItemIcon(std::size_t row) {
    if (!ImageList1 || !IconCache) return;
    // The icon goes with the extension the row shows, so that it never contradicts the caption.
    const std::u16string caption = rows_.ShownCaption(row);
    const std::optional<int> image = IconCache->Lookup(std::u16string(ExtensionOf(std::u16string_view(caption))));
    rows_.SetImage(row, image.value_or(-1));
}

void TForm1::OpenPopupMenu(POINT screen) {
    ++popupOpens_;
    TrackPopupMenu(PopupMenu1.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x,
                   screen.y, 0, hwnd_, nullptr);
}

// --- TForm1: the row actions ---------------------------------------------------------------------

namespace {
// The row actions' view of the window, read at the moment the action runs.
class ListViewRowActions : public RowActionView {
  public:
    explicit ListViewRowActions(TForm1& form) : f_(form) {}
    long SelectedRow() override {
        return long(SendMessageW(f_.ListView1, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    }
    std::u16string DriveText() override { return WindowText(f_.ComboBox1); }
    void SetStatusText(int panel, const std::u16string& text) override {
        SendMessageW(f_.StatusBar1, SB_SETTEXTW, WPARAM(panel), reinterpret_cast<LPARAM>(W(text)));
    }

  private:
    TForm1& f_;
};
} // namespace

void TForm1::ListView1Click() {
    ListViewRowActions view(*this);
    ShowSelectedPath(view);
}

void TForm1::ListView1DblClick() {
    ListViewRowActions view(*this);
    OpenSelectedEntry(view);
}

void TForm1::N1Click() {
    ListView1DblClick();
}

void TForm1::N2Click() {
    ListViewRowActions view(*this);
    OpenSelectedFolder(view);
}

void TForm1::Image1Click() {
    OpenMakerHomePage();
}

void TForm1::StatusBar1Click() {
    OpenMakerHomePage();
}
