// The window tests' fixture: a fresh folder that stands for the executable's folder (set.ini and
// the index files go there), the real window created over it, and small helpers that drive the
// window with messages and read it back.
#pragma once

#include "mainwindow/app_error.h"
#include "mainwindow/application_win32.h"
#include "mainwindow/window_text_win32.h"
#include "platform/win32/wide_text_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace windowtest {

// Set by main from the command line.
extern std::wstring g_screenshotFolder;

// A path of this process's file system as Windows sees it.
std::u16string WinPath(const std::filesystem::path& p);

std::u16string Text(HWND hwnd);
void SetText(HWND hwnd, const std::u16string& text);
bool IsChecked(HWND button);
void SetCheck(HWND button, bool checked);

// Runs a piece of test code from inside the window's message processing: what is queued with
// Post() runs the next time anyone pumps this thread's messages (for example the search command
// during a streaming scan).
class Driver {
  public:
    Driver();
    ~Driver();
    void Post(std::function<void()> step);
    int ran() const { return ran_; }

  private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
    std::vector<std::function<void()>> steps_;
    int ran_ = 0;
};

// Answers the message boxes this thread shows, recording their caption and text.
class MessageBoxAnswerer {
  public:
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    struct Seen {
        std::u16string caption;
        std::u16string text;
        bool errorIcon;
    };
    const std::vector<Seen>& seen() const;
};

class WindowTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and shows the window; `drives` stands for GetFixedDriveLetters.
    // `follow`: the index is kept current after each search (background builds, watches); off
    // for the tests of the searches themselves.
    void Open(const std::u16string& drives = u"CDE", bool follow = false);
    // WM_CLOSE as the close box sends it. True when the window is gone afterwards.
    bool Close();

    std::filesystem::path File(const std::string& name) const { return folder_ / name; }
    std::u16string SettingsFile() const { return WinPath(folder_ / "set.ini"); }
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    std::u16string Setting(const std::u16string& key) const;

    std::u16string Panel(int panel) const;
    std::vector<std::u16string> Rows() const;
    std::vector<std::u16string> DriveEntries() const;
    void ClickSearch();      // BM_CLICK on Button4
    void PressEnterInEdit(); // WM_KEYDOWN Return through the UI loop's dialog navigation
    void Pump();             // lets the window process what is queued

    TForm1& form() { return *form_; }

    std::filesystem::path folder_;
    std::unique_ptr<TForm1> form_;
};

} // namespace windowtest
