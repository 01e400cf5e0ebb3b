/*
 * Runs tables of UTF-16 names through PathStepFault, which says why a name cannot serve as one
 * step of a path, and VisibleName, which replaces hidden characters with their code in angle
 * brackets. Each name is tested as plain text and again after being stored in a Tfileinfos1, whose
 * names can be narrow or wide, because both forms must give the same answer. The last test goes
 * through all 65536 code units to fix how many count as hidden. Look-alike separators are where
 * the two functions part: they are spelled out for display but are no fault.
 */
#include "mainwindow/icon_cache.h"
#include "mainwindow/path_step.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StepCase {
    // Becomes part of the test's name in googletest, so it must be unique within the table and use
    // only letters and digits.
    const char* name;
    // A text with an embedded NUL needs the s suffix on its literal. Without it the conversion
    // stops at the NUL, and "evil.exe\0.pdf" would be tested as the harmless "evil.exe".
    std::u16string text;
    NameFault fault;
};

class PathStep : public testing::TestWithParam<StepCase> {};

TEST_P(PathStep, FaultIsTheSameForTextAndStoredName) {
    EXPECT_EQ(PathStepFault(GetParam().text), GetParam().fault);
    Tfileinfos1 list;
    // The 1 and the 5 are the entry's number and its parent's number; the fault depends on
    // neither.
    list.append(GetParam().text, 1, 5);
    // The message names the storage form, because a failure here with the check above passing
    // points to the reading of that form.
    EXPECT_EQ(PathStepFault(list.name(0)), GetParam().fault) << "stored " << (list.name(0).wide() ? "wide" : "narrow");
}

using namespace std::string_literals;

// The cases pin down the edges of each rule. The first bad character decides, so U+202E before a
// backslash gives DirectionControl. A device name is recognised in any letter case and with an
// extension, and spaces before the dot do not hide it: "aux .log" counts as "aux". The
// superscripts one to three work as port digits, while superscript zero and four do not, and
// "COM1" followed by a superscript is an ordinary name again.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathStep,
    testing::Values(
        StepCase{"Plain", u"report.docx", NameFault::None},
        StepCase{"Chinese", u"报告.doc", NameFault::None},
        StepCase{"DotFile", u".profile", NameFault::None},
        StepCase{"InnerDotsAndSpaces", u"a. b .c", NameFault::None},
        StepCase{"DeviceLettersInsideAName", u"console.log", NameFault::None},
        StepCase{"ComWithoutDigit", u"COM.txt", NameFault::None},
        StepCase{"ComZero", u"COM0", NameFault::None},
        StepCase{"LatinOneAbove9F", u"caf\u00E9\u00A0x", NameFault::None},
        StepCase{"Empty", u"", NameFault::Empty},
        StepCase{"BackslashClimbsOut", u"a.pdf\\..\\..\\Public\\x.exe", NameFault::PathCharacter},
        StepCase{"Slash", u"a/b", NameFault::PathCharacter},
        StepCase{"ColonStream", u"a.txt:evil.exe", NameFault::PathCharacter},
        StepCase{"DriveInName", u"C:x", NameFault::PathCharacter},
        StepCase{"Wildcard", u"*.exe", NameFault::PathCharacter},
        StepCase{"Question", u"a?b", NameFault::PathCharacter},
        StepCase{"Quote", u"a\"b", NameFault::PathCharacter},
        StepCase{"Angle", u"a<b>", NameFault::PathCharacter},
        StepCase{"Pipe", u"a|b", NameFault::PathCharacter},
        StepCase{"NulHidesTheProgram", u"evil.exe\0.pdf"s, NameFault::ControlCharacter},
        StepCase{"Tab", u"a\tb", NameFault::ControlCharacter},
        StepCase{"LineFeedAtEnd", u"a.txt\n", NameFault::ControlCharacter},
        StepCase{"Delete", u"a\u007Fb", NameFault::ControlCharacter},
        StepCase{"C1Control", u"a\u0085b", NameFault::ControlCharacter},
        StepCase{"RightToLeftOverride", u"invoice\u202Efdp.exe", NameFault::DirectionControl},
        StepCase{"LeftToRightEmbedding", u"\u202Aa", NameFault::DirectionControl},
        StepCase{"PopDirectional", u"a\u202C", NameFault::DirectionControl},
        StepCase{"LeftToRightIsolate", u"a\u2066b", NameFault::DirectionControl},
        StepCase{"PopIsolate", u"a\u2069b", NameFault::DirectionControl},
        StepCase{"RightToLeftMark", u"a\u200Fb", NameFault::DirectionControl},
        StepCase{"ArabicLetterMark", u"a\u061Cb", NameFault::DirectionControl},
        StepCase{"JustPastTheIsolates", u"a\u206Ab", NameFault::None},
        StepCase{"JustBeforeTheEmbeddings", u"a\u2029b", NameFault::None},
        StepCase{"FirstFaultDecides", u"a\u202E\\b", NameFault::DirectionControl},
        StepCase{"TrailingDot", u"a.txt.", NameFault::TrailingDotOrSpace},
        StepCase{"TrailingSpace", u"a.txt ", NameFault::TrailingDotOrSpace},
        StepCase{"Dot", u".", NameFault::TrailingDotOrSpace},
        StepCase{"DotDot", u"..", NameFault::TrailingDotOrSpace},
        StepCase{"Con", u"CON", NameFault::DeviceName},
        StepCase{"NulWithExtension", u"nul.txt", NameFault::DeviceName},
        StepCase{"AuxSpaceBeforeDot", u"aux .log", NameFault::DeviceName},
        StepCase{"Com9", u"com9", NameFault::DeviceName},
        StepCase{"Lpt1LongExtension", u"Lpt1.averyveryverylongextension", NameFault::DeviceName},
        StepCase{"ConsoleInput", u"CONIN$", NameFault::DeviceName},
        StepCase{"ConsoleOutput", u"conout$.x", NameFault::DeviceName},
        StepCase{"ComSuperscriptOne", u"COM\u00B9", NameFault::DeviceName},
        StepCase{"ComSuperscriptTwoWithExtension", u"com\u00B2.txt", NameFault::DeviceName},
        StepCase{"ComSuperscriptThreeSpaceBeforeDot", u"Com\u00B3 .log", NameFault::DeviceName},
        StepCase{"LptSuperscriptOne", u"lpt\u00B9", NameFault::DeviceName},
        StepCase{"LptSuperscriptTwo", u"LPT\u00B2.doc", NameFault::DeviceName},
        StepCase{"LptSuperscriptThree", u"LPT\u00B3", NameFault::DeviceName},
        StepCase{"SuperscriptFourIsNoDevice", u"COM\u2074", NameFault::None},
        StepCase{"SuperscriptZeroIsNoDevice", u"LPT\u2070", NameFault::None},
        StepCase{"SuperscriptAfterTheDigit", u"COM1\u00B9", NameFault::None},
        StepCase{"LookAlikeSlashesAreOrdinaryCharacters", u"AC\u2044DC \u2215 \uFF0F\uFF3C\u29F5\u29F8\u29F9.mp3",
                 NameFault::None}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// One name with the form the user is to see. The expected extension is taken from the shown form,
// so for a name with a NUL before ".pdf" it is ".pdf".
struct VisibleCase {
    const char* name;
    std::u16string text;
    std::u16string shown;
    std::u16string extension; // of the name as shown
};

class Visible : public testing::TestWithParam<VisibleCase> {};

TEST_P(Visible, HiddenCharactersAreSpelledOutAndTheExtensionIsTheShownOne) {
    EXPECT_EQ(VisibleName(GetParam().text), GetParam().shown);
    Tfileinfos1 list;
    // Stored names go through VisibleName as well, since the lists hand out their own name type
    // and not a string.
    list.append(GetParam().text, 1, 5);
    EXPECT_EQ(VisibleName(list.name(0)), GetParam().shown);
    EXPECT_EQ(ExtensionOf(std::u16string_view(GetParam().shown)), GetParam().extension);
}

// Characters next to the hidden ranges are included unchanged, so a range that is one too wide
// fails here. Ordinary path characters such as the backslash also stay as they are, although
// PathStepFault refuses them. An extension is expected only where the shown text has a dot: the
// marks alone give an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Visible,
    testing::Values(
        VisibleCase{"PlainUnchanged", u"report.final.docx", u"report.final.docx", u".docx"},
        VisibleCase{"ChineseUnchanged", u"报告.doc", u"报告.doc", u".doc"},
        VisibleCase{"PathCharactersStayAsTheyAre", u"a\\b.txt", u"a\\b.txt", u".txt"},
        VisibleCase{"Override", u"invoice\u202Efdp.exe", u"invoice<U+202E>fdp.exe", u".exe"},
        VisibleCase{"Nul", u"evil.exe\0.pdf"s, u"evil.exe<U+0000>.pdf", u".pdf"},
        VisibleCase{"Isolates", u"\u2066x\u2069.txt", u"<U+2066>x<U+2069>.txt", u".txt"},
        VisibleCase{"C1AndDelete", u"a\u009F\u007F", u"a<U+009F><U+007F>", u""},
        VisibleCase{"Marks", u"\u200E\u200F\u061C", u"<U+200E><U+200F><U+061C>", u""},
        VisibleCase{"NextToHidden", u"\u2065\u202F\u00A0", u"\u2065\u202F\u00A0", u""},
        VisibleCase{"DivisionSlashMakesNoFolder", u"Windows\u2215System32\u2215cmd.exe",
                    u"Windows<U+2215>System32<U+2215>cmd.exe", u".exe"},
        VisibleCase{"EveryLookAlikeSeparator", u"\u2215\u2044\uFF0F\uFF3C\u29F5\u29F8\u29F9",
                    u"<U+2215><U+2044><U+FF0F><U+FF3C><U+29F5><U+29F8><U+29F9>", u""},
        VisibleCase{"FullwidthBackslashBeforeTheExtension", u"report\uFF3Cx.pdf", u"report<U+FF3C>x.pdf", u".pdf"},
        VisibleCase{"NextToTheLookAlikes", u"\u2214\u2216\u2043\u2045\uFF0E\u29F4\u29F6\u29F7\u29FA",
                    u"\u2214\u2216\u2043\u2045\uFF0E\u29F4\u29F6\u29F7\u29FA", u""}),
    [](const testing::TestParamInfo<VisibleCase>& info) { return std::string(info.param.name); });

TEST(HiddenCharacter, ExactlyTheControlDirectionAndLookAlikeSeparatorCharacters) {
    int hidden = 0, lookAlike = 0;
    // The counter is wider than char16_t on purpose: a 16-bit counter would wrap from 0xFFFF to 0
    // and the loop would not end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (IsHiddenCharacter(char16_t(c))) ++hidden;
        if (IsLookAlikeSeparator(char16_t(c))) {
            ++lookAlike;
            // A look-alike has to be hidden, so that it gets spelled out, yet it must not be a
            // fault, because it does not separate folders and a file may really carry it.
            EXPECT_TRUE(IsHiddenCharacter(char16_t(c)));
            EXPECT_EQ(PathStepFault(std::u16string(1, char16_t(c))), NameFault::None);
        }
    }
    // 32 C0 + DEL + 32 C1 + ALM + LRM + RLM + 5 embeddings and overrides + 4 isolates + 7 look-alikes
    EXPECT_EQ(hidden, 32 + 1 + 32 + 3 + 5 + 4 + 7);
    // Counted separately, because the total of 84 above would also come out if one look-alike were
    // lost and some other character gained.
    EXPECT_EQ(lookAlike, 7);
}

} // namespace
