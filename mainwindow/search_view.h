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
    virtual void ClearRows() = 0;                                          // ListView1: every row goes
    virtual void AddRow(const NameView& name) = 0;                          // addfl: one row at the end
    virtual void ProcessMessages() = 0; // let the platform process every pending window message

    // Platform values.
    virtual std::uint32_t TickCount() = 0;   // GetTickCount
    virtual char16_t DecimalSeparator() = 0; // of the user's regional settings

    // A run is starting or has ended (also on an error): a window that disables its search
    // controls while a run is in progress does it here.
    virtual void RunStateChanged(bool running) { (void)running; }
};
