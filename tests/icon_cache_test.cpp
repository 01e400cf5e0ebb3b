#include "mainwindow/icon_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ExtensionCase {
    const char* name;
    const char16_t* caption;
    const char16_t* extension;
};

class Extension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(Extension, IsFromTheLastDotWhenNoBackslashOrColonFollowsIt) {
    EXPECT_EQ(ExtensionOf(std::u16string_view(GetParam().caption)), GetParam().extension);
    // The same answer from a name as the lists store it (narrow, or wide when it needs to be).
    Tfileinfos1 list;
    list.append(GetParam().caption, 1, 5);
    EXPECT_EQ(ExtensionOf(list.name(0)), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Extension,
    testing::Values(ExtensionCase{"SeveralDots", u"report.final.docx", u".docx"},
                    ExtensionCase{"NoDot", u"README", u""},
                    ExtensionCase{"LeadingDot", u".profile", u".profile"},
                    ExtensionCase{"TrailingDot", u"name.", u"."},
                    ExtensionCase{"FolderName", u"photos.2019", u".2019"},
                    ExtensionCase{"Empty", u"", u""},
                    ExtensionCase{"BackslashAfterDot", u"a.b\\c", u""},
                    ExtensionCase{"ColonAfterDot", u"a.b:stream", u""},
                    ExtensionCase{"DotAfterColon", u"a:b.txt", u".txt"},
                    ExtensionCase{"Wide", u"报告.文档", u".文档"},
                    ExtensionCase{"UpperCase", u"a.TXT", u".TXT"}),
    [](const testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

// Folds ASCII capitals only, so u'T' becomes u't' while u'文' stays as it is.
char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The cache with a case-blind comparison and a shell that counts what it is asked.
struct Cache : testing::Test {
    std::vector<std::u16string> asked;
    int comparisons = 0;
    bool shellGivesIcon = true;
    int nextImage = 0;
    // The callbacks capture this and use the members above, which are initialised before the cache
    // because they are declared first.
    ExtensionIconCache cache{
        [this](std::u16string_view a, std::u16string_view b) {
            ++comparisons;
            // With unequal lengths ruled out here, the loop can index b by a's length.
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (Fold(a[i]) != Fold(b[i])) return false;
            return true;
        },
        [this](const std::u16string& extension) -> std::optional<int> {
            // Recorded before the refusal below, so an ask that yields no icon counts too.
            asked.push_back(extension);
            if (!shellGivesIcon) return std::nullopt;
            return nextImage++;
        }};

    std::optional<int> Row(std::u16string_view caption) {
        return cache.Lookup(std::u16string(ExtensionOf(caption)));
    }
};

TEST_F(Cache, ExtensionsDifferingInCaseAskOnceAndShareTheImage) {
    // The first row asks for ".TXT" and gets image 0. The second compares equal, so it takes 0 as
    // well, and the pair keeps the spelling seen first.
    const auto first = Row(u"a.TXT");
    const auto second = Row(u"b.txt");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(second, first);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u".TXT"}));
    ASSERT_EQ(cache.Pairs().size(), 1u);
    EXPECT_EQ(cache.Pairs()[0].first, u".TXT");
}

TEST_F(Cache, NamesWithoutExtensionShareTheEmptyOne) {
    const auto makefile = Row(u"Makefile");
    const auto readme = Row(u"README");
    EXPECT_EQ(asked, (std::vector<std::u16string>{u""}));
    ASSERT_TRUE(makefile.has_value());
    EXPECT_EQ(readme, makefile);
}

TEST_F(Cache, DistinctExtensionsGetImagesOfTheirOwn) {
    EXPECT_EQ(Row(u"photos.2019"), 0);
    EXPECT_EQ(Row(u"a.txt"), 1);
    EXPECT_EQ(Row(u"b.2019"), 0);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u".2019", u".txt"}));
}

TEST_F(Cache, NoIconCachesNothingAndTheNextRowAsksAgain) {
    shellGivesIcon = false;
    EXPECT_EQ(Row(u"a.odd"), std::nullopt);
    EXPECT_EQ(Row(u"b.ODD"), std::nullopt);
    EXPECT_TRUE(cache.Pairs().empty());
    shellGivesIcon = true;
    EXPECT_EQ(Row(u"c.odd"), 0);
    EXPECT_EQ(Row(u"d.Odd"), 0);
    // Two refused rows make two asks. The third gets image 0 and is cached, so ".Odd" adds no
    // fourth.
    EXPECT_EQ(asked, (std::vector<std::u16string>{u".odd", u".ODD", u".odd"}));
}

TEST_F(Cache, AnImageListThatCannotTakeTheIconStillAnswersForTheExtension) {
    // -1 is a value, unlike nullopt, so it is cached. A second ask would return 0, because the
    // counter has moved on.
    nextImage = -1;
    EXPECT_EQ(Row(u"a.big"), -1);
    EXPECT_EQ(Row(u"b.big"), -1);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(Cache, ASpellingSeenBeforeCostsNoComparison) {
    // The fourth name puts the ".TXT" spelling through its comparison before the count is taken.
    // The 3000 lookups that follow must add none.
    for (const char16_t* ext : {u"a.txt", u"a.doc", u"a.jpg", u"a.TXT"}) Row(ext);
    const int before = comparisons;
    for (int i = 0; i < 1000; ++i) {
        Row(u"x.txt");
        Row(u"x.TXT");
        Row(u"x.jpg");
    }
    EXPECT_EQ(comparisons, before);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u".txt", u".doc", u".jpg"}));
}

TEST_F(Cache, TheFirstPairThatComparesEqualWins) {
    // With a comparison that lumps ".a" and ".b" together only after both were cached, a new
    // spelling finds the earlier pair, as the linear search over the pairs in order does.
    Row(u"x.a");
    Row(u"x.b");
    EXPECT_EQ(Row(u"x.A"), 0);
    EXPECT_EQ(Row(u"x.B"), 1);
}

} // namespace
