// The window as the search command sees it: the controls it reads and the outputs it writes.
// The real window implements this; tests implement it with a recording fake.
#pragma once

#include "scan/tfileinfos1.h"

#include <cstdint>
#include <string>

class SearchView {
  public:
    virtual ~SearchView() = default;

    // Inputs, read at the step of a run that needs them.
    virtual std::u16string DriveText() = 0;  // ComboBox1's text
    virtual bool NewIndexChosen() = 0;       // RadioButton1 "新建文件索引" checked
    virtual bool ShowProgress() = 0;         // CheckBox2 "显示搜索过程" ticked
    virtual std::u16string SearchText() = 0; // Edit1's text
    virtual bool SearchFolders() = 0;        // CheckBox3 "搜索文件夹" ticked
    virtual bool DoNotSaveIndex() = 0;       // CheckBox1 "用完即走，不保存索引" ticked

    // Outputs.
    virtual void SetStatusText(int panel, const std::u16string& text) = 0; // StatusBar1 panel 0/1
    // From now on row k of ListView1 shows element k of `rows`. The list stays the command's and
    // outlives the view; the view keeps a reference and reads it whenever it draws a row.
    virtual void ShowRowsOf(const Tfileinfos1& rows) = 0;
    virtual void ClearRows() = 0; // ListView1: every row goes
    // addfl: one row at the end; `name` is the newest element of the list the rows show.
    virtual void AddRow(const NameView& name) = 0;
    virtual void ProcessMessages() = 0; // let the platform process every pending window message

    // Platform values.
    virtual std::uint32_t TickCount() = 0;   // GetTickCount
    virtual char16_t DecimalSeparator() = 0; // of the user's regional settings

    // A run is starting or has ended (also on an error). A window that shows added rows only in
    // batches shows the last of them when a run ends; one that marks its search button busy while
    // a run is in progress does it here.
    virtual void RunStateChanged(bool running) { (void)running; }

    // The selected row (-1 when none), and selecting one (-1: none), for results refreshed under
    // the user's eyes.
    virtual long SelectedRow() { return -1; }
    // What status panel 0/1 says now.
    virtual std::u16string StatusText(int panel) { (void)panel; return {}; }
    virtual void SelectRow(long row) { (void)row; }
};
