// The window as the search command, the live index and the saved index's read at start see it:
// what the user chose, and what the program wrote to the panels and rows.
#pragma once

#include "mainwindow/search_view.h"
#include "scan/tfileinfos1.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FakeSearchView : public SearchView {
  public:
    std::u16string drive = u"C:\\";
    bool newIndex = false;
    bool noSave = false;
    bool progress = false;
    bool searchFolders = false;
    std::u16string search = u".txt";
    std::uint32_t tick = 1000;
    // Runs when the command reads the index option, just before it loads: a search that has
    // arrived meanwhile.
    std::function<void()> onNewIndexRead;
    std::function<void()> onAddRow; // runs at every row added: the messages a run lets in

    std::vector<std::u16string> panel[2];
    std::vector<std::u16string> rows;
    const Tfileinfos1* shown = nullptr;
    long selected = -1;
    int clears = 0;

    std::u16string DriveText() override { return drive; }
    bool NewIndexChosen() override {
        if (onNewIndexRead) onNewIndexRead();
        return newIndex;
    }
    bool ShowProgress() override { return progress; }
    std::u16string SearchText() override { return search; }
    bool SearchFolders() override { return searchFolders; }
    bool DoNotSaveIndex() override { return noSave; }
    void SetStatusText(int p, const std::u16string& text) override { panel[p & 1].push_back(text); }
    std::u16string StatusText(int p) override { return Last(p); }
    void ShowRowsOf(const Tfileinfos1& list) override { shown = &list; }
    void ClearRows() override {
        rows.clear();
        selected = -1;
        ++clears;
    }
    void AddRow(const NameView& name) override {
        rows.push_back(name.str());
        if (onAddRow) onAddRow();
    }
    void ProcessMessages() override {}
    std::uint32_t TickCount() override { return tick; }
    char16_t DecimalSeparator() override { return u'.'; }
    long SelectedRow() override { return selected; }
    void SelectRow(long row) override { selected = row; }

    // What panel `p` says last.
    std::u16string Last(int p) const { return panel[p & 1].empty() ? u"" : panel[p & 1].back(); }
    // The selected row's name; empty when none is selected.
    std::u16string SelectedName() const {
        return selected >= 0 && std::size_t(selected) < rows.size() ? rows[std::size_t(selected)] : u"";
    }
};
