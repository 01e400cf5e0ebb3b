#include "scan/tfileinfos1.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const std::u16string kChinese = u"文件报告.txt";
const std::u16string kLatin1 = u"caf\u00e9 na\u00efve.doc";
const std::u16string kEmoji = u"smile \U0001F600.png";

TEST(Tfileinfos1, EmptyListHasLengthZero) {
    Tfileinfos1 list;
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.empty());
}

TEST(Tfileinfos1, AppendKeepsOrderAndEveryKindOfName) {
    Tfileinfos1 list;
    const std::vector<TFileInfo1> values = {
        {u"a.txt", 1, 5},         {kChinese, 2, 5},      {u"", 3, 5},
        {kLatin1, 4, 1},          {kEmoji, 0xFFFF'FFFF'FFFF'FFFFull, 0x8000'0000'0000'0000ull},
        {u"same", 6, 7},          {u"same", 8, 9},
    };
    for (const auto& v : values) list.push_back(v);
    ASSERT_EQ(list.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(list[i], values[i]) << i;
    EXPECT_FALSE(list.name(0).wide());
    EXPECT_TRUE(list.name(1).wide());
    EXPECT_FALSE(list.name(3).wide()) << "Latin-1 names are kept one byte per unit";
    EXPECT_EQ(list.wideIndices(), (std::vector<std::uint32_t>{1, 4}));
}

TEST(Tfileinfos1, CopiedNameIsAStringOfItsOwn) {
    Tfileinfos1 list;
    list.push_back({u"first", 1, 2});
    TFileInfo1 copy = list[0];
    list.set(0, {u"other", 3, 4});
    list.clear();
    EXPECT_EQ(copy.strFileName, u"first");
    EXPECT_EQ(copy.FileReferenceNumber, 1u);
}

TEST(Tfileinfos1, SetLengthAddsEmptyElementsAndDropsFromTheEnd) {
    Tfileinfos1 list;
    list.resize(3);
    ASSERT_EQ(list.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list[i], TFileInfo1{}) << i;
    list.set(1, {kChinese, 10, 11});
    list.push_back({u"four", 4, 4});
    list.resize(2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], (TFileInfo1{kChinese, 10, 11}));
    EXPECT_TRUE(list.wideIndices() == std::vector<std::uint32_t>{1});
    list.resize(4);
    EXPECT_EQ(list[3], TFileInfo1{});
    list.resize(0);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.wideIndices().empty());
}

TEST(Tfileinfos1, SetReplacesNameOfEveryWidthInPlaceOrElsewhere) {
    Tfileinfos1 list;
    for (int i = 0; i < 5; ++i) list.push_back({u"name" + std::u16string(1, u'0' + i), 1, 2});
    list.set(1, {u"x", 9, 9});          // shorter: stays in place
    list.set(2, {kChinese, 8, 8});      // now wide
    list.set(3, {u"a much longer name", 7, 7});
    list.set(2, {u"narrow again", 6, 6}); // wide no more
    EXPECT_EQ(list[0].strFileName, u"name0");
    EXPECT_EQ(list[1], (TFileInfo1{u"x", 9, 9}));
    EXPECT_EQ(list[2], (TFileInfo1{u"narrow again", 6, 6}));
    EXPECT_EQ(list[3], (TFileInfo1{u"a much longer name", 7, 7}));
    EXPECT_EQ(list[4].strFileName, u"name4");
    EXPECT_TRUE(list.wideIndices().empty());
}

TEST(Tfileinfos1, NamesThatFitKeepTheStoreInElementOrder) {
    Tfileinfos1 list;
    for (auto n : {u"alpha", u"文件", u"gamma", u"delta"}) list.append(n, 1, 2);
    list.set(1, {u"", 3, 3});   // emptied in place
    list.set(2, {u"gam", 4, 4}); // shorter
    EXPECT_TRUE(list.namesInOrder());
    EXPECT_TRUE(list.wideIndices().empty());
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_LE(list.nameEnd(i - 1), list.nameBegin(i));
    list.set(0, {u"a longer name than before", 5, 5}); // must move to the end of the store
    EXPECT_FALSE(list.namesInOrder());
    EXPECT_EQ(list[0].strFileName, u"a longer name than before");
}

TEST(Tfileinfos1, CopyAndMoveAreDeep) {
    Tfileinfos1 a;
    a.push_back({u"one", 1, 0});
    a.push_back({kEmoji, 2, 1});
    Tfileinfos1 b = a;
    a.set(0, {u"changed", 5, 5});
    EXPECT_EQ(b[0], (TFileInfo1{u"one", 1, 0}));
    EXPECT_EQ(b[1], (TFileInfo1{kEmoji, 2, 1}));
    Tfileinfos1 c = std::move(b);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(b.size(), 0u);
    c = a;
    EXPECT_EQ(c[0].strFileName, u"changed");
}

TEST(Tfileinfos1, AppendCopyKeepsTheNameWidth) {
    Tfileinfos1 a, b;
    a.push_back({kChinese, 1, 2});
    a.push_back({u"plain", 3, 4});
    b.appendCopy(a, 1);
    b.appendCopy(a, 0);
    b.appendCopy(b, 1); // from itself
    EXPECT_EQ(b[0], a[1]);
    EXPECT_EQ(b[1], a[0]);
    EXPECT_EQ(b[2], a[0]);
    EXPECT_EQ(b.wideIndices(), (std::vector<std::uint32_t>{1, 2}));
}

TEST(Tfileinfos1, ManyEntriesCrossChunkBoundaries) {
    Tfileinfos1 list;
    const std::size_t n = 70000; // several record chunks, several name chunks
    std::u16string longName(200, u'x');
    for (std::size_t i = 0; i < n; ++i) {
        std::u16string name = (i % 7 == 0 ? kChinese : longName) + std::u16string(1, u'a' + i % 26);
        list.append(name, i, i + 1);
    }
    ASSERT_EQ(list.size(), n);
    EXPECT_TRUE(list.namesInOrder());
    for (std::size_t i = 0; i < n; i += 997) {
        std::u16string name = (i % 7 == 0 ? kChinese : longName) + std::u16string(1, u'a' + i % 26);
        ASSERT_EQ(list[i], (TFileInfo1{name, i, i + 1})) << i;
    }
    EXPECT_GT(list.chunkCount(), 1u);
}

TEST(Tfileinfos1, AppendUtf16leNarrowsWhenItCan) {
    const std::uint8_t bytes[] = {'a', 0, 0xE9, 0, 'b', 0};     // a é b
    const std::uint8_t wideBytes[] = {0x87, 0x65, 0xF6, 0x4E};  // 文件
    Tfileinfos1 list;
    list.appendUtf16le(bytes, 3, 1, 2);
    list.appendUtf16le(wideBytes, 2, 3, 4);
    list.appendUtf16le(nullptr, 0, 5, 6);
    EXPECT_EQ(list[0].strFileName, u"a\u00e9b");
    EXPECT_FALSE(list.name(0).wide());
    EXPECT_EQ(list[1].strFileName, u"文件");
    EXPECT_EQ(list[2].strFileName, u"");
}

// Whatever is derived from a list can tell it is stale: every change gives a stamp never seen
// before, on this list or any other, and reading does not change it.
TEST(Tfileinfos1, EveryChangeGivesANewGeneration) {
    Tfileinfos1 list, other;
    std::vector<std::uint64_t> seen{list.generation(), other.generation()};
    EXPECT_NE(seen[0], seen[1]);
    auto expectNew = [&](const char* what) {
        const std::uint64_t g = list.generation();
        EXPECT_EQ(list.generation(), g) << what;
        for (std::uint64_t s : seen) EXPECT_NE(g, s) << what;
        seen.push_back(g);
    };
    list.append(u"a", 1, 2);
    expectNew("append");
    const std::uint8_t latin[] = {'x', 'y'};
    list.appendLatin1(latin, 2, 3, 4);
    expectNew("appendLatin1");
    const std::uint8_t utf16[] = {'z', 0};
    list.appendUtf16le(utf16, 1, 5, 6);
    expectNew("appendUtf16le");
    list.appendCopy(list, 0);
    expectNew("appendCopy");
    list.set(0, {u"b", 1, 2});
    expectNew("set");
    list.resize(10);
    expectNew("resize up");
    list.resize(3);
    expectNew("resize down");
    (void)list[0];
    (void)list.name(1);
    EXPECT_EQ(list.generation(), seen.back()) << "reading";
    Tfileinfos1 copy = list;
    EXPECT_NE(copy.generation(), list.generation());
    other = std::move(list);
    expectNew("moved from");
    for (std::uint64_t s : seen) EXPECT_NE(other.generation(), s) << "moved to";
    list.clear();
    expectNew("clear");
}

// Names of every length around the eight-unit blocks the scan narrows by, with one unit of 256 or
// above at each place in turn (or none): the name reads back unchanged and is stored wide exactly
// when it has such a unit.
TEST(Tfileinfos1, Utf16NamesOfEveryLengthAndWidePlace) {
    Tfileinfos1 list;
    std::vector<std::u16string> expected;
    for (std::size_t units = 1; units <= 40; ++units) {
        for (std::size_t widePlace = 0; widePlace <= units; ++widePlace) { // units: none
            std::u16string name(units, u'a');
            for (std::size_t k = 0; k < units; ++k) name[k] = char16_t(u'a' + k % 26);
            if (widePlace < units) name[widePlace] = u'\u0161';
            std::vector<std::uint8_t> bytes;
            for (char16_t u : name) {
                bytes.push_back(std::uint8_t(u));
                bytes.push_back(std::uint8_t(u >> 8));
            }
            list.appendUtf16le(bytes.data(), units, expected.size(), 0);
            expected.push_back(name);
        }
    }
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        bool wide = false;
        for (char16_t u : expected[i]) wide |= u > 0xFF;
        EXPECT_TRUE(list.name(i) == expected[i]) << i;
        EXPECT_EQ(list.name(i).wide(), wide) << i;
    }
}

} // namespace

// The name steps must agree with the records after every way of appending and changing a list,
// or the search would give a hit to the wrong element: each known step leads from the offset
// before it (the previous name's, or the block's checkpoint) to the element's own, and the last
// element's is never claimed.
namespace {
// Each known name step leads from the offset before it to the element's name.
void ExpectNameSteps(const Tfileinfos1& list, const std::string& what) {
    std::size_t known = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint8_t step = list.nameStep(i);
        if (i + 1 == list.size()) {
            EXPECT_EQ(step, Tfileinfos1::kStepUnknown) << what;
            continue;
        }
        if (step == Tfileinfos1::kStepUnknown) continue;
        ++known;
        const std::uint64_t before = i % Tfileinfos1::kCheckpointEvery == 0
                                         ? list.checkpoints()[i / Tfileinfos1::kCheckpointEvery]
                                         : list.nameBegin(i - 1);
        ASSERT_EQ(before + step, list.nameBegin(i)) << what << ", element " << i;
    }
    EXPECT_GT(known, list.size() / 2) << what; // short names have known steps
}
} // namespace

TEST(Tfileinfos1, NameStepsLeadToEveryElementsName) {
    const auto expectSteps = ExpectNameSteps;
    Tfileinfos1 list;
    std::uint64_t number = 0;
    const std::uint8_t latin1[] = {'n', 0xE9, 'e', '.', 't', 'x', 't'};
    const std::uint8_t utf16[] = {'a', 0, 0x87, 0x65, 'b', 0, 'c', 0}; // a, U+6587, b, c
    const std::uint8_t utf16Narrow[] = {'x', 0, 'y', 0, 0xE9, 0};
    for (int i = 0; i < 5000; ++i) {
        switch (i % 7) {
        case 0: list.append(u"plain " + std::u16string(i % 40, u'p'), ++number, 1); break;
        case 1: list.append(u"", ++number, 1); break;
        case 2: list.appendLatin1(latin1, sizeof latin1, ++number, 1); break;
        case 3: list.appendUtf16le(utf16, 4, ++number, 1); break;
        case 4: list.appendUtf16le(utf16Narrow, 3, ++number, 1); break;
        case 5: list.appendCopy(list, std::size_t(i) / 2); break;
        case 6: list.append(std::u16string(300 + i % 3000, u'L'), ++number, 1); break; // unknown steps, new chunks
        }
    }
    expectSteps(list, "appended");
    list.set(list.size() - 1, {std::u16string(500, u'm'), 1, 1}); // the last name moves
    list.append(u"after the move", 1, 1);
    expectSteps(list, "last name moved");
    list.resize(list.size() - 100);
    list.append(u"after a cut", 1, 1);
    list.resize(list.size() + 40); // empty names
    list.append(u"after empty names", 1, 1);
    expectSteps(list, "cut and grown");
    const Tfileinfos1 copy = list;
    expectSteps(copy, "copied");
}

// Appending a whole list gives what copying its elements one by one gives: the same elements,
// wide names, store order, checkpoints and steps, whatever either list holds and wherever their
// chunks end.
TEST(Tfileinfos1, AppendListEqualsCopyingEachElement) {
    auto names = [](int count, int kind) {
        Tfileinfos1 list;
        for (int i = 0; i < count; ++i) {
            std::u16string n;
            switch (kind == 2 ? 1 : i % 5) {
            case 0: n = u"name " + std::u16string(i % 50, u'n'); break;
            case 1: n = u""; break;
            case 2: n = u"文件报告.txt"; break;
            case 3: n = std::u16string(400, u'L'); break; // fills name chunks quickly
            case 4: n = u"caf\u00e9.doc"; break;
            }
            list.append(n, std::uint64_t(kind) << 32 | std::uint64_t(i), std::uint64_t(i));
        }
        return list;
    };
    struct Case {
        const char* what;
        int front, back, backKind; // backKind 2: only empty names
    };
    for (const Case c : {Case{"into an empty list", 0, 20000, 0}, Case{"behind a partly used chunk", 7001, 20000, 0},
                         Case{"a list of empty names", 300, 100, 2}, Case{"an empty list", 300, 0, 0}}) {
        Tfileinfos1 list = names(c.front, 0), other = names(c.back, c.backKind);
        Tfileinfos1 expected = list;
        for (std::size_t j = 0; j < other.size(); ++j) expected.appendCopy(other, j);
        std::vector<std::size_t> seen;
        list.appendList(std::move(other), [&](std::size_t i) { seen.push_back(i); });
        EXPECT_TRUE(other.empty()) << c.what;
        ASSERT_EQ(list.size(), expected.size()) << c.what;
        ASSERT_EQ(seen.size(), std::size_t(c.back)) << c.what;
        for (std::size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k], std::size_t(c.front) + k) << c.what;
        for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i], expected[i]) << c.what << ", element " << i;
        EXPECT_EQ(list.wideIndices(), expected.wideIndices()) << c.what;
        EXPECT_TRUE(list.namesInOrder()) << c.what;
        for (std::size_t i = 1; i < list.size(); ++i) ASSERT_LE(list.nameEnd(i - 1), list.nameBegin(i)) << c.what;
        for (std::size_t k = 0; k < list.checkpoints().size(); ++k) {
            const std::size_t i = k * Tfileinfos1::kCheckpointEvery;
            ASSERT_LE(list.checkpoints()[k], list.nameBegin(i)) << c.what << ", checkpoint " << k;
            if (i > 0) {
                ASSERT_GE(list.checkpoints()[k], list.nameEnd(i - 1)) << c.what << ", checkpoint " << k;
            }
        }
        if (!list.empty()) ExpectNameSteps(list, c.what);
        list.append(u"after", 1, 2); // the list goes on growing in order
        EXPECT_EQ(list[list.size() - 1], (TFileInfo1{u"after", 1, 2})) << c.what;
        EXPECT_TRUE(list.namesInOrder()) << c.what;
    }
}

// When the step after an element throws, the list ends at that element and stays whole.
TEST(Tfileinfos1, AppendListEndsWhereItsStepThrows) {
    Tfileinfos1 list, other;
    list.append(u"first", 1, 0);
    for (int i = 0; i < 100; ++i) other.append(i % 3 ? u"name" : u"文件", std::uint64_t(100 + i), 0);
    EXPECT_THROW(list.appendList(std::move(other),
                                 [&](std::size_t i) {
                                     if (i == 41) throw std::runtime_error("stop");
                                 }),
                 std::runtime_error);
    EXPECT_TRUE(other.empty());
    ASSERT_EQ(list.size(), 42u);
    EXPECT_EQ(list[41], (TFileInfo1{u"name", 140, 0}));
    EXPECT_EQ(list.wideIndices().back(), 40u); // none past the end
    list.append(u"next", 2, 0);
    EXPECT_EQ(list[42], (TFileInfo1{u"next", 2, 0}));
    EXPECT_TRUE(list.namesInOrder());
}
