// The rows of the result list ListView1, an owner-data list view: the list keeps no text of its
// own, it asks for row k's caption when it draws it, and the answer is element k of the list the
// rows were last told to show. A row adds nothing but a count and an image slot, so a million
// matches cost no per-row message. The second column, the row's folder, is asked for the same
// way and built only then: only the rows drawn pay for their folder's path.
//
// Which list that is, and when the rows are cleared, is the search command's to say; the rows
// only draw. Windows-only header.
#pragma once

#include "scan/tfileinfos1.h"

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ResultRows {
  public:
    void Attach(HWND listView) { list_ = listView; }
    // Gives row k its image the first time the list asks for it (SetItemIcon): with a million
    // rows only the ones drawn need an extension looked up.
    void ResolveIconsWith(std::function<void(std::size_t row)> resolve) { resolve_ = std::move(resolve); }
    // Gives row k's folder column its text when the list asks for it.
    void FolderTextsFrom(std::function<std::u16string(std::size_t row)> folder) { folder_ = std::move(folder); }
    // The columns: the name ("文件名") and the folder that holds it ("所在文件夹").
    static constexpr int kNameColumn = 0;
    static constexpr int kFolderColumn = 1;
    // The image of a row whose icon has not been looked up yet.
    static constexpr int kImageNotResolved = -2;

    // From now on row k shows element k of `source`, which must outlive the rows' use of it.
    void Show(const Tfileinfos1& source);
    // Every row goes.
    void Clear();
    // One row at the end, for the shown list's element at that position; shown at the next Flush().
    std::size_t Add();
    // Tells the list view how many rows there are, once for all rows added since the last time.
    void Flush();

    std::size_t Count() const { return images_.size(); }
    // The caption row k shows; empty when the shown list has no element there.
    NameView Caption(std::size_t row) const;
    // What row k shows: its caption with every control and direction character spelled out
    // (VisibleName), so that no caption hides the name's real extension.
    std::u16string ShownCaption(std::size_t row) const;
    int Image(std::size_t row) const { return row < images_.size() ? images_[row] : -1; }
    void SetImage(std::size_t row, int image) {
        if (row < images_.size()) images_[row] = image;
    }

    // LVN_GETDISPINFOW: fills in the caption and the image of the row asked for, or its folder.
    void OnGetDispInfo(NMLVDISPINFOW& info);

  private:
    HWND list_ = nullptr;
    std::function<void(std::size_t)> resolve_;
    std::function<std::u16string(std::size_t)> folder_;
    const Tfileinfos1* source_ = nullptr;
    std::vector<int> images_; // per row, -1 for none, kImageNotResolved until first drawn
    std::size_t shown_ = 0;   // rows the list view has been told about
};
