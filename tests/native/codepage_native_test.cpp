// The iconv stand-in for the Windows code page conversions.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ToAnsi(std::uint32_t cp, std::u16string_view text) {
    char out[256];
    return std::string(out,
                       platform::WideToMultiByte(cp, text.data(), text.size(), out, sizeof out));
}

std::u16string FromAnsi(std::uint32_t cp, std::string_view bytes) {
    char16_t out[256];
    return std::u16string(out, platform::MultiByteToWide(cp, bytes.data(), bytes.size(), out, 256));
}

TEST(CodePageNative, AnsiCodePageIs1252UnlessSet) {
    EXPECT_EQ(platform::AnsiCodePage(), 1252u);
    platform::SetAnsiCodePageForTests(936);
    EXPECT_EQ(platform::AnsiCodePage(), 936u);
    platform::SetAnsiCodePageForTests(0);
    EXPECT_EQ(platform::AnsiCodePage(), 1252u);
}

struct Case {
    std::uint32_t cp;
    std::u16string text;
    std::string bytes;
};

class ToAnsiTest : public testing::TestWithParam<Case> {};

TEST_P(ToAnsiTest, Converts) {
    EXPECT_EQ(ToAnsi(GetParam().cp, GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToAnsiTest,
    testing::Values(Case{1252, u"abc", "abc"}, Case{1252, u"Café€", "Caf\xE9\x80"},
                    Case{1252, u"文", "?"},
                    // Each half of a surrogate pair, and a lone one, is a "?" of its own.
                    Case{1252, u"a😀b", "a??b"}, Case{1252, u"x\xD800y", "x?y"},
                    // The unassigned bytes of 1252 come back as themselves.
                    Case{1252, u"\u0081\u008D\u0090", "\x81\x8D\x90"},
                    Case{936, u"中文", "\xD6\xD0\xCE\xC4"}, Case{936, u"€", "\x80"},
                    Case{936, u"😀", "??"}, Case{65001, u"é😀", "\xC3\xA9\xF0\x9F\x98\x80"}));

TEST(CodePageNative, FromAnsi) {
    EXPECT_EQ(FromAnsi(1252, "Caf\xE9\x80"), u"Café€");
    EXPECT_EQ(FromAnsi(1252, "\x81\x8D\x8F\x90\x9D"), u"\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(FromAnsi(936, "\xD6\xD0\xCE\xC4"), u"中文");
    // A lead byte without its trail byte, at the end or before a byte that cannot follow it.
    EXPECT_EQ(FromAnsi(936, "a\xCE"), u"a?");
    EXPECT_EQ(FromAnsi(936, "\xCE "), u"? ");
    EXPECT_EQ(FromAnsi(65001, "a\xFF"), u"a\uFFFD");
}

TEST(CodePageNative, UnknownCodePageAndSmallBuffersGiveZero) {
    char out[4];
    const std::u16string text = u"abcdef";
    EXPECT_EQ(platform::WideToMultiByte(12345, text.data(), text.size(), out, sizeof out), 0u);
    EXPECT_EQ(platform::WideToMultiByte(1252, text.data(), text.size(), out, sizeof out), 0u);
    char16_t wide[2];
    EXPECT_EQ(platform::MultiByteToWide(12345, "ab", 2, wide, 2), 0u);
    EXPECT_EQ(platform::MultiByteToWide(1252, "abc", 3, wide, 2), 0u);
    EXPECT_EQ(platform::WideToMultiByte(1252, text.data(), 0, out, sizeof out), 0u);
}

} // namespace
