/*
 * Checks the UTF-16 and UTF-8 conversions and the decimal writer against tables of fixed answers.
 * A row holds an input and its expected output, and the parameterised tests turn both the result
 * and the expectation into hex text before comparing, so a failure shows the exact bytes or units.
 * A round trip then ties the two conversions together.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The loop variable is unsigned because a signed char such as 0xC3 would be negative and index
// before the digits. The bytes C3 A9 come out as "C3 A9".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Units(const std::u16string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char16_t u : text) {
        if (!out.empty()) out += ' ';
        // Takes the top four bits first, so 0x00E9 is written as 00E9 with its leading zeros.
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(u >> shift) & 15];
    }
    return out;
}

// UTF-16 to UTF-8: every length of sequence, and every way a surrogate can be unpaired.
struct ToCase {
    // Also becomes the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char* name;
    std::u16string text;
    std::string utf8;
};
// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of ToCase.
void PrintTo(const ToCase& c, std::ostream* os) {
    *os << c.name;
}

class ToUtf8Test : public testing::TestWithParam<ToCase> {};

TEST_P(ToUtf8Test, GivesTheBytes) {
    EXPECT_EQ(Hex(platform::ToUtf8(GetParam().text)), Hex(GetParam().utf8));
}

// The row with a NUL gives its length, 3, since a string built from the bare literal would end
// after "a". Where a letter follows a hex escape the literal is split, or "b" would be read as
// another hex digit. In the last row the first D83D meets another high surrogate and is replaced,
// while the second pairs with DE00.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToUtf8Test,
    testing::Values(ToCase{"empty", u"", ""}, ToCase{"ascii", u"C:\\a.txt", "C:\\a.txt"},
                    ToCase{"nul_is_kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
                    ToCase{"two_bytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
                    ToCase{"three_bytes", u"\u0800\u6587\uFFFF", "\xE0\xA0\x80\xE6\x96\x87\xEF\xBF\xBF"},
                    ToCase{"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                    ToCase{"last_pair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
                    // An unpaired surrogate becomes U+FFFD, one for each unit.
                    ToCase{"lone_high", u"a\xD83D" u"b", "a\xEF\xBF\xBD" "b"},
                    ToCase{"lone_low", u"a\xDE00", "a\xEF\xBF\xBD"},
                    ToCase{"high_at_the_end", u"x\xD800", "x\xEF\xBF\xBD"},
                    ToCase{"low_before_high", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    ToCase{"two_highs_then_low", u"\xD83D\xD83D\xDE00",
                           "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// UTF-8 to UTF-16: every byte that begins no valid sequence is one U+FFFD of its own.
struct FromCase {
    const char* name;
    std::string utf8;
    std::u16string text;
};
void PrintTo(const FromCase& c, std::ostream* os) {
    *os << c.name;
}

class FromUtf8Test : public testing::TestWithParam<FromCase> {};

TEST_P(FromUtf8Test, GivesTheUnits) {
    EXPECT_EQ(Units(platform::FromUtf8(GetParam().utf8)), Units(GetParam().text));
}

// E6 96 lacks its third byte, so both bytes are replaced separately. F4 may be followed by 8F at
// most, so F4 90 80 80 gives four replacements.
INSTANTIATE_TEST_SUITE_P(
    Texts, FromUtf8Test,
    testing::Values(FromCase{"empty", "", u""}, FromCase{"ascii", "C:/a.txt", u"C:/a.txt"},
                    FromCase{"two_and_three_bytes", "\xC3\xA9\xE6\x96\x87", u"\u00E9\u6587"},
                    FromCase{"four_bytes_make_a_pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    FromCase{"stray_continuation", "a\x80" "b", u"a\uFFFD" "b"},
                    FromCase{"cut_short_at_the_end", "a\xE6\x96", u"a\uFFFD\uFFFD"},
                    FromCase{"cut_short_before_ascii", "\xE6" "a", u"\uFFFD" "a"},
                    FromCase{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    // A surrogate written as three bytes is no character: the rule is one way.
                    FromCase{"encoded_surrogate", "\xED\xA0\xBD", u"\uFFFD\uFFFD\uFFFD"},
                    FromCase{"past_10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    FromCase{"invalid_lead", "\xFF" "a", u"\uFFFD" "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextRoundTrip, EveryUnitOfTheBasicPlaneOutsideTheSurrogatesComesBack) {
    std::u16string all;
    // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and never
    // end the loop. Surrogates are skipped since unpaired ones come back as U+FFFD.
    for (std::uint32_t u = 1; u <= 0xFFFF; ++u)
        if (u < 0xD800 || u > 0xDFFF) all += char16_t(u);
    all += u"\U0001F600\U00010000\U0010FFFF";
    EXPECT_EQ(platform::FromUtf8(platform::ToUtf8(all)), all);
}

struct DecimalCase {
    std::int64_t n;
    std::u16string text;
};

TEST(DecimalText, WritesDigitsWithASignWhenNegative) {
    // INT64_MIN has no positive counterpart in 64 bits, so plain negation would overflow on it.
    const DecimalCase cases[] = {{0, u"0"},
                                 {7, u"7"},
                                 {4294967295, u"4294967295"},
                                 {-12, u"-12"},
                                 {INT64_MIN, u"-9223372036854775808"},
                                 {INT64_MAX, u"9223372036854775807"}};
    for (const DecimalCase& c : cases)
        EXPECT_EQ(platform::DecimalText(c.n), c.text) << c.n;
}

} // namespace
