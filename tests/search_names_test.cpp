#include "search/search_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string ToNarrow(std::u16string_view t) {
    std::string s;
    for (char16_t u : t) s += char(u);
    return s;
}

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

// --- every path of the search: plain, SSE2 and AVX2 loops, on one thread and on two ---------

struct Path {
    search::Kernel kernel;
    unsigned threads;
    // Elements per stretch: the default, or so few that the search changes between walking the
    // store and testing each name many times within every list.
    std::size_t stretch = SearchTuning{}.stretchElements;
    // Bytes per slice of the store walk, and hits waiting at once: the defaults, or so few that
    // hits of many slices wait and the room for them runs out often.
    std::size_t slice = SearchTuning{}.sliceBytes;
    std::size_t room = SearchTuning{}.hitRoom;
};

std::string PathName(const testing::TestParamInfo<Path>& info) {
    return std::string(search::KernelName(info.param.kernel)) + "_" +
           std::to_string(info.param.threads) + "_threads" +
           (info.param.stretch == SearchTuning{}.stretchElements
                ? ""
                : "_stretches_of_" + std::to_string(info.param.stretch)) +
           (info.param.slice == SearchTuning{}.sliceBytes
                ? ""
                : "_slices_of_" + std::to_string(info.param.slice) + "_room_" + std::to_string(info.param.room));
}

Tfileinfos1 Numbered(const std::vector<std::u16string>& names) {
    Tfileinfos1 list;
    for (std::size_t i = 0; i < names.size(); ++i) list.append(names[i], i, 7);
    return list;
}

class SearchPaths : public testing::TestWithParam<Path> {
  protected:
    void SetUp() override {
        if (!search::KernelRuns(GetParam().kernel))
            GTEST_SKIP() << "this processor or build has no " << search::KernelName(GetParam().kernel);
    }
    // Every list, however small, is split between the threads.
    SearchTuning tuning() const {
        return SearchTuning{GetParam().kernel, GetParam().threads, 0, GetParam().stretch,
                            GetParam().slice, GetParam().room};
    }

    // The search of `list` (made of `names` by Numbered) against std::u16string::find: the same
    // elements in the same order, each action right after its append and given its name.
    void expectReference(const std::vector<std::u16string>& names, const Tfileinfos1& list,
                         std::u16string_view text, const std::string& what) {
        std::vector<std::uint64_t> expected;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!text.empty() && names[i].find(text) != std::u16string::npos) expected.push_back(i);
        Tfileinfos1 results;
        std::size_t actions = 0;
        bool actionsRight = true;
        SearchNames(text, list, Tfileinfos1{}, false, results,
                    [&](const NameView& n) {
                        ++actions;
                        actionsRight &= results.size() == actions &&
                                        n == names[results.fileReferenceNumber(actions - 1)];
                    },
                    tuning());
        ASSERT_EQ(results.size(), expected.size()) << what;
        EXPECT_EQ(actions, expected.size()) << what;
        EXPECT_TRUE(actionsRight) << what;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(results.fileReferenceNumber(k), expected[k]) << what << ", match " << k;
            ASSERT_TRUE(results.name(k) == names[expected[k]]) << what << ", match " << k;
        }
    }
};

// The text at every position of a name from 0 to 130 (across the 16-, 32- and 64-byte blocks),
// names that end or start with it, and names that hold only its front or back half, next to a
// name holding the other half, so a match across two names would show.
TEST_P(SearchPaths, TextAtEveryPositionOfTheBlocks) {
    const std::u16string text = u"zqk";
    std::vector<std::u16string> names;
    for (std::size_t at = 0; at <= 130; ++at) {
        names.push_back(std::u16string(at, u'z') + text + std::u16string(at % 5, u'k'));
        names.push_back(std::u16string(at, u'q') + u"zq");
        names.push_back(u"k" + std::u16string(at % 40, u'x'));
        names.push_back(std::u16string(at, u'-'));
    }
    const Tfileinfos1 list = Numbered(names);
    for (std::u16string_view t : {std::u16string_view(text), std::u16string_view(u"zq"),
                                  std::u16string_view(u"k"), std::u16string_view(u"zqkk"),
                                  std::u16string_view(u"qzqk")})
        expectReference(names, list, t, "text " + std::to_string(t.size()));
}

// The same for names stored wide: the text (narrow, or with a unit above 255) at every unit
// position from 0 to 70 (across the 8- and 16-unit blocks), with names holding only its front
// or back half and narrow names in between, so that a match of a wide name out of its turn or
// across two names would show.
TEST_P(SearchPaths, TextAtEveryPositionOfWideNames) {
    std::vector<std::u16string> names;
    for (std::size_t at = 0; at <= 70; ++at) {
        names.push_back(u"\u6587" + std::u16string(at, u'z') + u"zq\u4ef6k" + std::u16string(at % 3, u'k'));
        names.push_back(std::u16string(at, u'q') + u"zq\u4ef6");
        names.push_back(u"\u4ef6k" + std::u16string(at % 20, u'x'));
        names.push_back(std::u16string(at, u'z') + u"zq");
        names.push_back(u"\u6587" + std::u16string(at, u'-') + u"zqk");
    }
    const Tfileinfos1 list = Numbered(names);
    for (std::u16string_view t : {u"zq\u4ef6k", u"zq\u4ef6", u"\u4ef6", u"zqk", u"k", u"q\u4ef6kk",
                                  u"\u6587zq"})
        expectReference(names, list, t, "text of " + std::to_string(t.size()) + " units");
}

// A slice of the store (128 KiB) with few hits, whose hits are still waiting to be settled when
// the next slice, where every name matches, fills the room for hits; then few hits again.
TEST_P(SearchPaths, ManyHitsRightAfterASparseSlice) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 15000; ++i) names.push_back(i % 20 == 7 ? u"ab.hit.cd" : u"abcdefghi");
    for (int i = 0; i < 15000; ++i) names.push_back(i % 3 ? u"hit.hit" : u"a.hit");
    for (int i = 0; i < 15000; ++i) names.push_back(i % 50 == 1 ? u"xhit" : u"hix.tih");
    const Tfileinfos1 list = Numbered(names);
    for (std::u16string_view t : {u"hit", u".hit", u"hit."})
        expectReference(names, list, t, "text " + ToNarrow(t));
}

// The same with one, two and three sparse slices before the dense names: the room runs out while
// hits of the slices before wait, noted or placed.
TEST_P(SearchPaths, ManyHitsRightAfterSparseSlices) {
    for (int sparse : {15000, 30000, 45000}) {
        std::vector<std::u16string> names;
        for (int i = 0; i < sparse; ++i) names.push_back(i % 20 == 7 ? u"ab.hit.cd" : u"abcdefghi");
        for (int i = 0; i < 40000; ++i) names.push_back(i % 3 ? u"hit.hit" : u"a.hit");
        for (int i = 0; i < 15000; ++i) names.push_back(i % 50 == 1 ? u"xhit" : u"hix.tih");
        const Tfileinfos1 list = Numbered(names);
        for (std::u16string_view t : {u"hit", u".hit"})
            expectReference(names, list, t, std::to_string(sparse) + " sparse names, text " + ToNarrow(t));
    }
}

// Names of 1,000 to 1,100 units fill the store's 1 MiB chunks unevenly, so names sit at the very
// end and at the very start of a chunk; one in three holds the text at its end, one in five at its
// start.
TEST_P(SearchPaths, NamesAtTheEdgesOfTheStoreChunks) {
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < 3000; ++i) {
        std::u16string n(1000 + i % 101, u'a');
        if (i % 3 == 0) n.replace(n.size() - 3, 3, u"xyz");
        if (i % 5 == 0) n.replace(0, 2, u"xy");
        names.push_back(n);
    }
    const Tfileinfos1 list = Numbered(names);
    ASSERT_GT(list.chunkCount(), 2u);
    for (std::u16string_view t : {u"xyz", u"xy", u"z", u"aax", u"yz"})
        expectReference(names, list, t, "text " + ToNarrow(t));
}

// Random lists with wide names, empty names, repeats and long names, several megabytes of store,
// and some names replaced in place.
TEST_P(SearchPaths, AgreesWithTheReferenceOnRandomLists) {
    std::mt19937 rng(2024);
    const std::u16string alphabet = u"aab.-Tx\u00e9\u00ff文\u0161\xD83D\xDE00 ";
    auto randomName = [&](std::size_t maxLen) {
        std::u16string s(rng() % (maxLen + 1), u' ');
        for (auto& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<std::u16string> names;
        for (int i = 0; i < (round == 0 ? 3000 : 40000); ++i)
            names.push_back(randomName(round == 2 ? 200 : 24));
        Tfileinfos1 list = Numbered(names);
        auto wide = [](const std::u16string& n) {
            for (char16_t u : n)
                if (u > 0xFF) return true;
            return false;
        };
        for (int k = 0; k < 100; ++k) { // shorter names of the same width keep the store in order
            const std::size_t i = rng() % names.size();
            const std::u16string shorter = names[i].substr(0, rng() % (names[i].size() + 1));
            if (!shorter.empty() && wide(shorter) != wide(names[i])) continue;
            names[i] = shorter;
            list.set(i, {names[i], i, 7});
        }
        ASSERT_TRUE(list.namesInOrder());
        for (int q = 0; q < 25; ++q)
            expectReference(names, list, randomName(q < 5 ? 1 : 4),
                            "round " + std::to_string(round) + " query " + std::to_string(q));
        expectReference(names, list, u"\u0161", "a wide text");
        expectReference(names, list, u"\u00ff", "a text below 256 also found in wide names");
    }
}

// An exception from the action reaches the caller with the matches appended before it, and the
// helper thread is gone (a second search runs normally).
TEST_P(SearchPaths, AnExceptionFromTheActionEndsTheSearch) {
    std::vector<std::u16string> names(200000, u"file.txt");
    const Tfileinfos1 list = Numbered(names);
    Tfileinfos1 results;
    std::size_t actions = 0;
    EXPECT_THROW(SearchNames(u"txt", list, Tfileinfos1{}, false, results,
                             [&](const NameView&) {
                                 if (++actions == 3) throw std::runtime_error("stop");
                             },
                             tuning()),
                 std::runtime_error);
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(results.fileReferenceNumber(2), 2u);
    Tfileinfos1 again;
    SearchNames(u"txt", list, Tfileinfos1{}, false, again, nullptr, tuning());
    EXPECT_EQ(again.size(), names.size());
    EXPECT_EQ(again.fileReferenceNumber(names.size() - 1), names.size() - 1);
}

// The same for a match in the back half of the list, which two threads find on the helper
// thread: the results still end at the match whose action threw.
TEST_P(SearchPaths, AnExceptionLateInTheListEndsTheSearchThere) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 200000; ++i) names.push_back(i % 4 ? u"file.txt" : u"\u6587file.txt");
    const Tfileinfos1 list = Numbered(names);
    Tfileinfos1 results;
    std::size_t actions = 0;
    EXPECT_THROW(SearchNames(u"txt", list, Tfileinfos1{}, false, results,
                             [&](const NameView&) {
                                 if (++actions == 170001) throw std::runtime_error("stop");
                             },
                             tuning()),
                 std::runtime_error);
    ASSERT_EQ(results.size(), 170001u);
    EXPECT_EQ(results.fileReferenceNumber(170000), 170000u);
    EXPECT_EQ(results.wideIndices().back(), 170000u);
    results.append(u"after", 1, 1); // still a whole list
    EXPECT_TRUE(results.name(170001) == u"after");
}

// Stretches where most names hold the text and stretches where few do, in turn, so that the
// search changes between settling each hit at once and noting hits to settle later, with more
// sparse hits than it notes at a time; wide names, empty names and long names in between.
TEST_P(SearchPaths, DenseAndSparseHitsInTurn) {
    std::vector<std::u16string> names;
    for (int stretch = 0; stretch < 12; ++stretch) {
        const int every = stretch % 3 == 0 ? 1 : stretch % 3 == 1 ? 11 : 4;
        for (int i = 0; i < 7000; ++i) {
            // Short names where hits are sparse, so that a slice holds more than are noted at once.
            std::u16string n = every == 11 ? std::u16string(i % 7, u'n') : u"name " + std::u16string(i % 37, u'n');
            if (i % every == 0) n.insert(std::min<std::size_t>(i % 5, n.size()), u"hit");
            if (i % 97 == 0) n += u"文hit"; // wide, and holding the text
            if (i % 89 == 0) n.clear();
            if (i % 1009 == 0) n = std::u16string(2000, u'h') + u"hit";
            names.push_back(n);
        }
    }
    const Tfileinfos1 list = Numbered(names);
    for (std::u16string_view t : {u"hit", u"h", u"it", u"e hi", u"文"})
        expectReference(names, list, t, "text " + ToNarrow(t));
}

// The same when the hits are sparse and the action throws: the hits noted but not yet settled
// are dropped, and those before reach the results in order.
TEST_P(SearchPaths, AnExceptionAmongSparseHitsEndsTheSearch) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 100000; ++i) names.push_back(i % 9 == 7 ? u"a.txt" : u"a.doc");
    const Tfileinfos1 list = Numbered(names);
    Tfileinfos1 results;
    std::size_t actions = 0;
    EXPECT_THROW(SearchNames(u"txt", list, Tfileinfos1{}, false, results,
                             [&](const NameView&) {
                                 if (++actions == 1500) throw std::runtime_error("stop");
                             },
                             tuning()),
                 std::runtime_error);
    ASSERT_EQ(results.size(), 1500u);
    for (std::size_t k = 0; k < results.size(); ++k) ASSERT_EQ(results.fileReferenceNumber(k), 9 * k + 7);
}

// Files before folders, each list in its own order, whichever thread found them.
TEST_P(SearchPaths, FilesThenFoldersInListOrder) {
    std::vector<std::u16string> files, dirs;
    for (int i = 0; i < 5000; ++i) {
        files.push_back(i % 3 ? u"plain" : u"a report " + std::u16string(i % 7, u'x'));
        dirs.push_back(i % 4 ? u"dir" : u"report dir");
    }
    const Tfileinfos1 f = Numbered(files), d = Numbered(dirs);
    Tfileinfos1 results;
    SearchNames(u"report", f, d, true, results, nullptr, tuning());
    std::vector<std::uint64_t> got, expected;
    for (std::size_t k = 0; k < results.size(); ++k) got.push_back(results.fileReferenceNumber(k));
    for (int i = 0; i < 5000; i += 3) expected.push_back(i);
    for (int i = 0; i < 5000; i += 4) expected.push_back(i);
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, SearchPaths,
                         testing::Values(Path{search::Kernel::Plain, 1}, Path{search::Kernel::Sse2, 1},
                                         Path{search::Kernel::Avx2, 1}, Path{search::Kernel::Plain, 2},
                                         Path{search::Kernel::Sse2, 2}, Path{search::Kernel::Avx2, 2},
                                         Path{search::Kernel::Plain, 1, 7}, Path{search::Kernel::Sse2, 1, 7},
                                         Path{search::Kernel::Avx2, 1, 7}, Path{search::Kernel::Plain, 2, 7},
                                         Path{search::Kernel::Sse2, 2, 7}, Path{search::Kernel::Avx2, 2, 7},
                                         Path{search::Kernel::Plain, 1, 65536, 200, 30},
                                         Path{search::Kernel::Sse2, 2, 65536, 1000, 7},
                                         Path{search::Kernel::Avx2, 1, 65536, 333, 100}),
                         PathName);

TEST(SearchKernels, TheFastestRunsAndThePlainOneAlways) {
    EXPECT_TRUE(search::KernelRuns(search::Kernel::Plain));
    EXPECT_TRUE(search::KernelRuns(search::FastestKernel()));
#if defined(__x86_64__)
    EXPECT_TRUE(search::KernelRuns(search::Kernel::Sse2)); // every x86-64 has it
    EXPECT_NE(search::FastestKernel(), search::Kernel::Plain);
#endif
}

} // namespace
