// The program's end: a close saves the settings and ends the UI loop; a close during a streaming
// scan saves at once and lets the search finish first; the lists are cleared at exit, exit code 0.
#include "window_fixture.h"

#include "mainwindow/search_command.h"
#include "platform/module_path.h"
#include "platform/sim/sim_volume.h"
#include "platform/text.h"

namespace windowtest {
namespace {

std::shared_ptr<sim::SimVolumeState> FileVolume(int files) {
    auto state = std::make_shared<sim::SimVolumeState>();
    sim::EnumBufferBuilder buffer(0x10000);
    for (int i = 1; i <= files; ++i)
        buffer.add(u"doc" + platform::DecimalText(i) + u".txt", 0x20, 100 + i, 5);
    state->buffers.push_back(buffer.bytes());
    return state;
}

using Lifecycle = WindowTest;

TEST_F(Lifecycle, CloseDuringAStreamingScanSavesAtOnceAndLetsTheSearchFinish) {
    auto volume = FileVolume(30);
    sim::SimVolumeInstall install(u'D', volume);
    Open(u"CDE");
    SetText(form().Edit1, u"doc1");
    SetCheck(form().CheckBox2, true);

    Driver driver;
    std::u16string pAtClose, mAtClose;
    bool runningAtClose = false, visibleAfterClose = true, destroyedDuringScan = true;
    driver.Post([&] {
        SetText(form().ComboBox1, u"D:\\x");
        SetCheck(form().RadioButton1, false);
        SetCheck(form().RadioButton2, true);
        SendMessageW(form().Handle(), WM_CLOSE, 0, 0);
        // Written at once, with what the controls held at the close.
        pAtClose = Setting(u"p");
        mAtClose = Setting(u"m");
        runningAtClose = SearchRunning();
        visibleAfterClose = IsWindowVisible(form().Handle()) != FALSE;
        destroyedDuringScan = form().Destroyed();
    });
    SendMessageW(form().Button4, BM_CLICK, 0, 0);

    EXPECT_EQ(driver.ran(), 1);
    EXPECT_EQ(pAtClose, u"D:\\x");
    EXPECT_EQ(mAtClose, u"2");
    EXPECT_TRUE(runningAtClose);
    EXPECT_FALSE(visibleAfterClose);
    EXPECT_FALSE(destroyedDuringScan);
    // The search ran to its end after the close: the whole scan, the rows, the texts, the save.
    EXPECT_EQ(form().State().FileList.size(), 30u);
    EXPECT_EQ(form().State().ResultList.size(), 11u); // doc1 and doc10 to doc19
    EXPECT_EQ(Rows().size(), 11u);
    EXPECT_EQ(Panel(0), u"找到11个文件");
    EXPECT_TRUE(std::filesystem::exists(File("Df.db")));
    // Only then does the window go, and the UI loop end.
    EXPECT_FALSE(form().Destroyed());
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_TRUE(form().Destroyed());
}

TEST_F(Lifecycle, TheProgramEndsWithExitCodeZeroAndItsWindowGone) {
    auto volume = FileVolume(5);
    sim::SimVolumeInstall install(u'D', volume);
    WriteFile("set.ini", "[set]\r\np=D:\\\r\nm=1\r\nn=1\r\n");
    bool shown = false;
    std::size_t rows = 0;
    const int code = RunApplication(GetModuleHandleW(nullptr), TForm1::Options{[] { return std::u16string(u"CDE"); }, {}},
                                    [&](TForm1& f) {
                                        shown = IsWindowVisible(f.Handle()) != FALSE;
                                        SetText(f.Edit1, u"doc");
                                        SendMessageW(f.Button4, BM_CLICK, 0, 0);
                                        rows = f.State().ResultList.size();
                                        PostMessageW(f.Handle(), WM_CLOSE, 0, 0);
                                    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(rows, 5u);
    // The lists are the window's: they went with it.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Setting(u"p"), u"D:\\");
    EXPECT_EQ(Setting(u"n"), u"1");
}

TEST_F(Lifecycle, AnErrorInAHandlerIsShownAndTheWindowGoesOn) {
    // An index file held open by another with no sharing cannot be read: the load raises the
    // I/O error.
    WriteFile("Cf.db", std::string(72, '\0'));
    WriteFile("Cp.db", std::string(72, '\0'));
    HANDLE held = CreateFileW(platform::W(WinPath(File("Cf.db"))), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WriteFile("set.ini", "[set]\r\np=C:\\\r\nm=2\r\n");
    Open(u"CDE");
    SetText(form().Edit1, u"x");
    MessageBoxAnswerer answerer;
    ClickSearch();
    CloseHandle(held);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].caption, u"qlxq");
    EXPECT_TRUE(answerer.seen()[0].errorIcon);
    EXPECT_FALSE(answerer.seen()[0].text.empty());
    EXPECT_TRUE(IsWindowVisible(form().Handle()));
    EXPECT_FALSE(SearchRunning());
    EXPECT_TRUE(Close());
}

} // namespace
} // namespace windowtest
