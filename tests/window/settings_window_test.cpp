// The start and the close with "set.ini": what the window shows for what the file holds, what it
// writes back, and a write that fails.
#include "window_fixture.h"

#include "platform/ini.h"
#include "platform/module_path.h"

namespace windowtest {
namespace {

using Settings = WindowTest;

// With no file to read, the start falls back to defaults: RadioButton1 on, all three check boxes
// off, and the second listed drive selected.
TEST_F(Settings, FirstStartWithoutSetIni) {
    Open(u"CDE");
    EXPECT_TRUE(IsChecked(form().RadioButton1));
    EXPECT_FALSE(IsChecked(form().RadioButton2));
    EXPECT_FALSE(IsChecked(form().CheckBox1));
    EXPECT_FALSE(IsChecked(form().CheckBox2));
    EXPECT_FALSE(IsChecked(form().CheckBox3));
    EXPECT_EQ(DriveEntries(), (std::vector<std::u16string>{u"C:\\", u"D:\\", u"E:\\"}));
    // CB_GETCURSEL counts from 0, so 1 is the second entry, D:\, and not the first drive in the
    // list.
    EXPECT_EQ(SendMessageW(form().ComboBox1, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(form().ComboBox1), u"D:\\");
    EXPECT_EQ(Panel(0), u"");
    EXPECT_EQ(Panel(1), u"青岚软件工作室，专业定做各类软件");
    EXPECT_EQ(form().State().IndexedDrive, u'A');
    EXPECT_TRUE(Rows().empty());
    // Reading creates nothing.
    EXPECT_FALSE(std::filesystem::exists(File("set.ini")));
}

// The default is the second entry. With a single drive there is none, so the box stays unselected
// (CB_ERR) with empty text instead of falling back to C:\.
TEST_F(Settings, OneFixedDriveSelectsNothing) {
    Open(u"C");
    EXPECT_EQ(DriveEntries(), (std::vector<std::u16string>{u"C:\\"}));
    EXPECT_EQ(SendMessageW(form().ComboBox1, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(Text(form().ComboBox1), u"");
}

TEST_F(Settings, NoFixedDriveLeavesTheBoxEmpty) {
    Open(u"");
    EXPECT_TRUE(DriveEntries().empty());
    EXPECT_EQ(Text(form().ComboBox1), u"");
}

TEST_F(Settings, StoredDriveThatIsListedIsSelected) {
    WriteFile("set.ini", "[set]\r\np=E:\\\r\nm=1\r\nn=0\r\n");
    Open(u"CDE");
    EXPECT_EQ(SendMessageW(form().ComboBox1, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(form().ComboBox1), u"E:\\");
}

TEST_F(Settings, StoredTextThatIsNotADriveGivesTheSecondEntry) {
    WriteFile("set.ini", "[set]\r\np=e\r\n");
    Open(u"CDE");
    EXPECT_EQ(Text(form().ComboBox1), u"D:\\");
}

// One start: the text of set.ini and the expected state of RadioButton1 and CheckBox1.
// RadioButton2 is expected to be the opposite of radio1. The name becomes the test's suffix, so it
// must be unique and hold only letters, digits and underscores.
struct StartCase {
    const char* name;
    const char* file;
    bool radio1;
    bool check1;
};
class SettingsAtStart : public WindowTest, public testing::WithParamInterface<StartCase> {};

TEST_P(SettingsAtStart, SelectTheOptions) {
    WriteFile("set.ini", GetParam().file);
    Open();
    EXPECT_EQ(IsChecked(form().RadioButton1), GetParam().radio1);
    EXPECT_EQ(IsChecked(form().RadioButton2), !GetParam().radio1);
    EXPECT_EQ(IsChecked(form().CheckBox1), GetParam().check1);
}

// A missing m means RadioButton1, as does m=1, while any other value tried, even an empty one,
// means RadioButton2. So "m=" and no m at all differ. For n only "1" checks the box; "true" leaves
// it clear. Keys under another section count as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsAtStart,
    testing::Values(StartCase{"m1_n0", "[set]\r\nm=1\r\nn=0\r\n", true, false},
                    StartCase{"m2", "[set]\r\nm=2\r\n", false, false},
                    StartCase{"mx", "[set]\r\nm=x\r\n", false, false},
                    StartCase{"m_empty", "[set]\r\nm=\r\n", false, false},
                    StartCase{"n1", "[set]\r\nn=1\r\n", true, true},
                    StartCase{"ntrue", "[set]\r\nn=true\r\n", true, false},
                    StartCase{"other_section_only", "[other]\r\nm=2\r\nn=1\r\n", true, false}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(Settings, CloseWritesWhatTheControlsHold) {
    Open();
    // p is written as the text stands in the box: "e" matches no drive entry, yet it is stored
    // unchanged.
    SetText(form().ComboBox1, u"e");
    SetCheck(form().RadioButton1, false);
    SetCheck(form().RadioButton2, true);
    SetCheck(form().CheckBox1, true);
    ASSERT_TRUE(Close());
    EXPECT_EQ(Setting(u"p"), u"e");
    EXPECT_EQ(Setting(u"m"), u"2");
    EXPECT_EQ(Setting(u"n"), u"1");
}

TEST_F(Settings, CloseWithAnEmptyDriveBoxWritesAnEmptyP) {
    Open();
    SetText(form().ComboBox1, u"");
    ASSERT_TRUE(Close());
    EXPECT_EQ(Setting(u"p"), u"");
    // Looks at the raw file, because an empty string read back need not tell a key with no value
    // from a key that is absent.
    EXPECT_NE(ReadFile("set.ini").find("p=\r\n"), std::string::npos) << ReadFile("set.ini");
    EXPECT_EQ(Setting(u"m"), u"1");
    EXPECT_EQ(Setting(u"n"), u"0");
}

TEST_F(Settings, CloseKeepsOtherKeysAndSections) {
    WriteFile("set.ini", "[window]\r\nleft=10\r\n\r\n[set]\r\np=C:\\\r\ncolour=blue\r\n\r\n[z]\r\nq=1\r\n");
    Open(u"CDE");
    EXPECT_EQ(Text(form().ComboBox1), u"C:\\");
    SendMessageW(form().ComboBox1, CB_SETCURSEL, 2, 0);
    ASSERT_TRUE(Close());
    EXPECT_EQ(Setting(u"p"), u"E:\\");
    EXPECT_EQ(Setting(u"m"), u"1");
    EXPECT_EQ(Setting(u"n"), u"0");
    EXPECT_EQ(Setting(u"colour"), u"blue");
    EXPECT_EQ(platform::ReadIniString(SettingsFile(), u"window", u"left", u""), u"10");
    EXPECT_EQ(platform::ReadIniString(SettingsFile(), u"z", u"q", u""), u"1");
}

TEST_F(Settings, SettingsSurviveARestart) {
    Open(u"CDE");
    // Entry 0 and RadioButton2 both differ from the defaults (entry 1, RadioButton1), so a restart
    // that ignored the file would fail here.
    SendMessageW(form().ComboBox1, CB_SETCURSEL, 0, 0);
    SetCheck(form().RadioButton1, false);
    SetCheck(form().RadioButton2, true);
    ASSERT_TRUE(Close());
    // Destroys the first form before the second opens, so that nothing it held can carry over.
    form_.reset();
    Open(u"CDE");
    EXPECT_EQ(Text(form().ComboBox1), u"C:\\");
    EXPECT_TRUE(IsChecked(form().RadioButton2));
}

TEST_F(Settings, FailedWriteShowsTheErrorAndKeepsTheWindowOpen) {
    // The executable's folder does not exist: set.ini cannot be written there.
    const std::filesystem::path missing = folder_ / "gone";
    platform::SetModuleFileNameForTests(WinPath(missing / "qlxq.exe"));
    Open();
    const std::u16string path = WinPath(missing / "set.ini");
    {
        // Must exist before Close: the error box is modal and would otherwise wait for a person.
        MessageBoxAnswerer answerer;
        EXPECT_FALSE(Close());
        EXPECT_TRUE(IsWindow(form().Handle()));
        EXPECT_TRUE(IsWindowVisible(form().Handle()));
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].text, u"Unable to write to " + path + u".");
        EXPECT_EQ(answerer.seen()[0].caption, u"qlxq");
        EXPECT_TRUE(answerer.seen()[0].errorIcon);
        // Every further attempt behaves the same.
        EXPECT_FALSE(Close());
        // The list keeps growing, so 2 means one more box for this attempt.
        EXPECT_EQ(answerer.seen().size(), 2u);
    }
    // The window still works: a search runs.
    SetText(form().ComboBox1, u"A");
    SetText(form().Edit1, u"x");
    ClickSearch();
    // Panel 0 is empty after a start, so even a count of 0 shows that the search ran through.
    EXPECT_EQ(Panel(0), u"找到0个文件");
    // Once the folder is there the close goes through.
    std::filesystem::create_directories(missing);
    EXPECT_TRUE(Close());
    // The fallback "<missing>" keeps an absent p apart from a stored one; "A" is the text typed
    // after the failed attempts.
    EXPECT_EQ(platform::ReadIniString(path, u"set", u"p", u"<missing>"), u"A");
}

} // namespace
} // namespace windowtest
