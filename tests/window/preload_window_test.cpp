// The saved index read from the window's start with "用历史的文件索引": panel 1 says so while it is
// read, the first search answers from what was read without reading the files again, and a close
// during the read ends it at once and keeps nothing.
#include "window_fixture.h"
#include "window_picture.h"

#include "mainwindow/index_files.h"
#include "mainwindow/preload_steps.h"
#include "mainwindow/search_command.h"
#include "mainwindow/search_state.h"
#include "platform/files.h"
#include "platform/sim/sim_volume.h"
#include "platform/text.h"

#include <atomic>
#include <thread>

namespace windowtest {
namespace {

bool StartsWith(const std::u16string& s, std::u16string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

class PreloadWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        platform::ClearFileFaults();
        // C's saved index, by the program's own writer, and the settings of the last close.
        SearchState saved;
        saved.FileList.append(u"report.txt", 100, 5);
        saved.FileList.append(u"photo.jpg", 101, 5);
        saved.FileList.append(u"annual report.docx", 102, 200);
        saved.DirList.append(u"reports", 200, 5);
        saved.IndexedDrive = u'C';
        savedt(saved);
        WriteFile("set.ini", "[set]\r\np=C:\\\r\nm=2\r\n");
    }
    void TearDown() override {
        platform::ClearFileFaults();
        WindowTest::TearDown();
    }

    // The window made as the program makes it, its first messages not yet processed.
    void Create(IndexPreload::Loader loader = {}) {
        TForm1::Options options;
        options.fixedDriveLetters = [] { return std::u16string(u"CDE"); };
        options.preloadLoader = std::move(loader);
        form_ = TForm1::Create(GetModuleHandleW(nullptr), options);
        form_->FollowIndex(false);
    }

    void Screenshot(const std::wstring& name) {
        if (g_screenshotFolder.empty()) return;
        RedrawWindow(form().Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        for (int i = 0; i < 10; ++i) {
            Pump();
            Sleep(30);
        }
        CreateDirectoryW(g_screenshotFolder.c_str(), nullptr);
        int colours = 0;
        EXPECT_TRUE(SaveWindowPng(form().Handle(),
                                  g_screenshotFolder + L"\\" + name + std::to_wstring(form().Dpi()) + L"dpi.png",
                                  colours));
        EXPECT_GT(colours, 50);
    }
};

TEST_F(PreloadWindow, TheFirstSearchAnswersFromTheIndexReadSinceTheStart) {
    auto volume = std::make_shared<sim::SimVolumeState>(); // never to be scanned
    sim::SimVolumeInstall install(u'C', volume);
    Create();
    EXPECT_EQ(Panel(1), kPreloadingText);
    EXPECT_EQ(form().Preload().Drive(), u'C');
    form().Show();

    // The read's message puts the maker's text back; the read waits for the search of C.
    for (int i = 0; i < 400 && Panel(1) != kMakerText; ++i) {
        Pump();
        Sleep(10);
    }
    EXPECT_EQ(Panel(1), kMakerText);
    EXPECT_EQ(form().Preload().Drive(), u'C');
    EXPECT_TRUE(form().Preload().Ended());
    EXPECT_FALSE(form().State().HasIndex());

    // Nothing opens the files again: a second read would meet this.
    platform::InjectFileFault({platform::FileStep::Open, 5, 0, u"Cf.db", 0, {}});
    SetText(form().Edit1, u"report");
    PressEnterInEdit();

    EXPECT_EQ(platform::PendingFileFaults(), 1u);
    EXPECT_EQ(volume->opened, 0);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"report.txt", u"annual report.docx"}));
    EXPECT_EQ(Panel(0), u"找到2个文件");
    EXPECT_TRUE(StartsWith(Panel(1), u"搜索完成,耗时")) << platform::ToUtf8(Panel(1));
    EXPECT_EQ(form().State().IndexedDrive, u'C');
    EXPECT_EQ(form().Preload().Drive(), 0);
}

// A read held until it is stopped: the close comes while it runs, ends it, and the window goes.
TEST_F(PreloadWindow, ACloseDuringTheReadEndsItAtOnce) {
    std::atomic<bool> sawStop{false};
    Create([&](const std::u16string& folder, char16_t drive, Tfileinfos1& files, Tfileinfos1& dirs,
               IndexOrigin& origin, const std::atomic<bool>& stop) {
        // Held as a long read is; a stop that never comes fails the test rather than hang it.
        for (int i = 0; i < 3000 && !stop; ++i) Sleep(10);
        sawStop = stop.load();
        return LoadSavedIndex(folder, drive, files, dirs, origin, stop);
    });
    form().Show();
    Pump();
    EXPECT_EQ(Panel(1), kPreloadingText);
    Screenshot(L"window-preloading-");

    EXPECT_TRUE(Close());

    EXPECT_TRUE(sawStop);
    EXPECT_EQ(form().Preload().Drive(), 0);
    EXPECT_FALSE(form().Preload().Ended());
    EXPECT_FALSE(form().State().HasIndex());
    EXPECT_EQ(Setting(u"m"), u"2");
}

} // namespace
} // namespace windowtest
