/*
 * Checks by table how an error message gets its closing full stop and how the application's title
 * is taken from a program path.
 */
#include "mainwindow/error_display.h"

#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    std::u16string message;
    std::u16string shown;
};
class ErrorTexts : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorTexts, AddsAFullStopAfterCharactersAboveIt) {
    EXPECT_EQ(ErrorDisplayText(GetParam().message), GetParam().shown) << platform::ToUtf8(GetParam().message);
}

// The last character decides by its code: '!', '-' and the space are below '.' (0x2E) and '.'
// equals it, so nothing is added, while '/' (0x2F), the backslash and 文件 get one. An empty message
// stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTexts,
    testing::Values(TextCase{u"Unable to write to C:\\x\\set.ini", u"Unable to write to C:\\x\\set.ini."},
                    TextCase{u"done.", u"done."}, TextCase{u"what!", u"what!"},
                    TextCase{u"a-", u"a-"},          // '-' is just below '.'
                    TextCase{u"a/", u"a/."},         // '/' is just above it
                    TextCase{u"C:\\", u"C:\\."}, TextCase{u"文件", u"文件."},
                    TextCase{u"", u""}, TextCase{u"a ", u"a "}));

struct TitleCase {
    std::u16string path;
    std::u16string title;
};
class Titles : public testing::TestWithParam<TitleCase> {};

TEST_P(Titles, IsTheFileNameUpToItsFirstDotWithTheRestLowerCased) {
    EXPECT_EQ(ApplicationTitle(GetParam().path), GetParam().title) << platform::ToUtf8(GetParam().path);
}

// A backslash, a slash or a colon ends the folder part, so the dot in "a.b" does not count. The
// first letter keeps its case, and a name that begins with a dot gives an empty title.
INSTANTIATE_TEST_SUITE_P(
    Table, Titles,
    testing::Values(TitleCase{u"C:\\Program Files\\qlxq\\qlxq.exe", u"qlxq"},
                    TitleCase{u"C:\\APPS\\QLXQ.EXE", u"Qlxq"},
                    TitleCase{u"Z:\\a.b\\Window_Tests.exe", u"Window_tests"},
                    TitleCase{u"D:\\My.App.exe", u"My"}, TitleCase{u"D:noext", u"noext"},
                    TitleCase{u"x/ÀBÇ×.exe", u"Àbç×"}, TitleCase{u"C:\\青岚星桥.exe", u"青岚星桥"},
                    TitleCase{u"C:\\dir\\.hidden", u""}));

} // namespace
