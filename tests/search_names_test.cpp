#include "search/search_names.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Tfileinfos1 ListOf(std::initializer_list<std::u16string> names, std::uint64_t firstNumber = 100) {
    Tfileinfos1 list;
    for (const auto& n : names) list.append(n, firstNumber++, 5);
    return list;
}

struct SearchRun {
    Tfileinfos1 results;
    std::vector<std::u16string> actions;
    void search(std::u16string_view text, const Tfileinfos1& files, const Tfileinfos1& dirs,
                bool folders) {
        SearchNames(text, files, dirs, folders, results, [this](const NameView& n) {
            // The action runs after the append: the last result is the name it is given.
            EXPECT_TRUE(n == results[results.size() - 1].strFileName);
            actions.push_back(n.str());
        });
    }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> v;
        for (std::size_t i = 0; i < results.size(); ++i) v.push_back(results[i].strFileName);
        return v;
    }
};

struct Case {
    const char* name;
    std::u16string text;
    bool folders;
    std::vector<std::u16string> expected;
};

const Tfileinfos1 kFiles = ListOf({u"A.TXT", u"x a.doc", u"a.doc", u"star*.txt", u"what?.md",
                                   u"report", u"文件夹报告.docx", u"caf\u00e9", u"\U0001F600.png",
                                   u"", u"ab\u0100cd", u"ＡＢ"});
const Tfileinfos1 kDirs = ListOf({u"data", u"report", u"报告"}, 900);

class SearchCases : public testing::TestWithParam<Case> {};

TEST_P(SearchCases, MatchesCodeUnitsExactlyInListOrder) {
    const Case& c = GetParam();
    SearchRun r;
    r.search(c.text, kFiles, kDirs, c.folders);
    EXPECT_EQ(r.names(), c.expected);
    EXPECT_EQ(r.actions, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchCases,
    testing::Values(
        Case{"empty_text", u"", true, {}},
        Case{"case_counts", u"TXT", false, {u"A.TXT"}},
        Case{"lower_case_does_not_fold", u"txt", false, {u"star*.txt"}},
        Case{"blank_counts", u" a", false, {u"x a.doc"}},
        Case{"star_is_literal", u"*", false, {u"star*.txt"}},
        Case{"question_mark_is_literal", u"?", false, {u"what?.md"}},
        Case{"whole_name", u"report", false, {u"report"}},
        Case{"file_before_folder", u"report", true, {u"report", u"report"}},
        Case{"folders_off", u"data", false, {}},
        Case{"folders_on", u"data", true, {u"data"}},
        Case{"longer_than_every_name", u"a much longer text than any name here", true, {}},
        Case{"chinese", u"报告", true, {u"文件夹报告.docx", u"报告"}},
        Case{"latin1", u"\u00e9", false, {u"caf\u00e9"}},
        Case{"surrogate_pair", u"\U0001F600", false, {u"\U0001F600.png"}},
        Case{"lone_high_surrogate", u"\xD83D", false, {u"\U0001F600.png"}},
        Case{"narrow_text_in_wide_name", u"cd", false, {u"ab\u0100cd"}},
        Case{"fullwidth_differs", u"AB", false, {}},
        Case{"dot", u".", false,
             {u"A.TXT", u"x a.doc", u"a.doc", u"star*.txt", u"what?.md", u"文件夹报告.docx",
              u"\U0001F600.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchNames, ResultsAreCopiesThatOutliveTheIndex) {
    Tfileinfos1 files = ListOf({u"keep.txt"});
    Tfileinfos1 dirs;
    SearchRun r;
    r.search(u"keep", files, dirs, false);
    files.clear();
    files.push_back({u"other", 1, 1});
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0], (TFileInfo1{u"keep.txt", 100, 5}));
}

TEST(SearchNames, AppendsToWhatTheResultsHold) {
    SearchRun r;
    r.results.push_back({u"earlier", 1, 1});
    r.search(u"a.doc", kFiles, kDirs, false);
    EXPECT_EQ(r.names(), (std::vector<std::u16string>{u"earlier", u"x a.doc", u"a.doc"}));
}

TEST(SearchNames, EmptyListsRunNoAction) {
    SearchRun r;
    r.search(u"a", Tfileinfos1{}, Tfileinfos1{}, true);
    EXPECT_TRUE(r.results.empty());
    EXPECT_TRUE(r.actions.empty());
}

// The fast store walk against the plain per-name test, on random names that cross chunk
// boundaries, hold wide names, empty names and repeats, and on a list whose names were replaced
// out of order.
TEST(SearchNames, AgreesWithThePlainTestOnRandomLists) {
    std::mt19937 rng(12345);
    const std::u16string alphabet = u"aab.-Tx\u00e9文\xD83D\xDE00 ";
    auto randomName = [&](std::size_t maxLen) {
        std::u16string s(rng() % (maxLen + 1), u' ');
        for (auto& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 4; ++round) {
        Tfileinfos1 files;
        for (int i = 0; i < 60000; ++i) files.append(randomName(round == 3 ? 300 : 12), i, 0);
        if (round == 2)
            for (int i = 0; i < 200; ++i) files.set(rng() % files.size(), {randomName(20), 1, 2});
        for (int q = 0; q < 40; ++q) {
            std::u16string text = randomName(4);
            Tfileinfos1 results;
            std::size_t actions = 0;
            SearchNames(text, files, Tfileinfos1{}, false, results,
                        [&](const NameView&) { ++actions; });
            std::vector<std::size_t> expected;
            for (std::size_t i = 0; i < files.size(); ++i)
                if (NameContains(files.name(i), text)) expected.push_back(i);
            ASSERT_EQ(results.size(), expected.size()) << "round " << round << " query " << q;
            ASSERT_EQ(actions, expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ(results.fileReferenceNumber(k), files.fileReferenceNumber(expected[k]));
        }
    }
}

TEST(NameContains, PlainDefinition) {
    Tfileinfos1 l = ListOf({u"abcabd", u"ab"});
    EXPECT_TRUE(NameContains(l.name(0), u"abd"));
    EXPECT_TRUE(NameContains(l.name(1), u"ab"));
    EXPECT_FALSE(NameContains(l.name(1), u"abc"));
    EXPECT_FALSE(NameContains(l.name(0), u""));
}

} // namespace
