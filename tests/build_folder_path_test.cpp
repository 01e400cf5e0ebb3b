/*
 * Checks the walk from a folder up through its parents, and the path text built from it, on lists
 * made in memory. A pass reads the list once from index 0 and can match several folders, because
 * the number looked for becomes the parent's as soon as a folder matches. The table pins path,
 * pass count and loop flag for small lists, and two larger tests take the order that needs one
 * pass per folder. Random lists are then held against a literal form of the same walk.
 */
#include "search/build_folder_path.h"

#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of a list under test: the folder's name, its own number and its parent's number. A
// parent that no row has as its number ends the chain; the table mostly uses 5 for that.
struct Dir {
    std::u16string name;
    std::uint64_t number;
    std::uint64_t parent;
};

Tfileinfos1 DirsOf(const std::vector<Dir>& dirs) {
    Tfileinfos1 list;
    for (const auto& d : dirs)
        list.append(d.name, d.number, d.parent);
    return list;
}

// The start folder's number goes in, and the path, the pass count and the loop flag are expected
// back. The pass that finds nothing and so ends the walk is counted too, which is why even an
// empty list expects 1.
struct Case {
    const char* name;
    std::vector<Dir> dirs;
    char16_t drive;
    std::uint64_t start;
    std::u16string expected;
    std::size_t passes;
    bool looped;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The top bit alone. Numbers built on it would turn negative if they were ever handled as signed
// 64-bit values.
const std::uint64_t kHigh = 0x8000000000000000ull;

class BuildFolderPathTest : public testing::TestWithParam<Case> {};

TEST_P(BuildFolderPathTest, PathPassesAndLoop) {
    const Case& c = GetParam();
    const Tfileinfos1 dirs = DirsOf(c.dirs);
    // Both sides are converted to UTF-8 so that a mismatch is printed as readable text.
    EXPECT_EQ(platform::ToUtf8(BuildFolderPath(c.drive, dirs, c.start)), platform::ToUtf8(c.expected));
    const FolderChain chain = WalkFolderChain(dirs, c.start);
    EXPECT_EQ(chain.passes, c.passes);
    EXPECT_EQ(chain.looped, c.looped);
}

// ParentFirst traced: pass 1 finds Notes, pass 2 finds Work, which lies before it, and pass 3
// finds no folder 5, so 3 passes. ChildFirst finds both in pass 1 and needs only the empty pass 2.
// In a loop the walk ends in the pass that meets a folder again: TwoNameEachOther takes A and B in
// pass 1 and meets A in pass 2. The case names become test names, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFolderPathTest,
    testing::Values(
        Case{"EmptyList", {}, u'X', 40, u"X:\\", 1, false},
        Case{"UnknownStart", {{u"Work", 30, 5}, {u"Notes", 40, 30}}, u'X', 41, u"X:\\", 1, false},
        Case{"ParentFirst",
             {{u"Work", 30, 5}, {u"Notes", 40, 30}},
             u'C',
             40,
             u"C:\\Work\\Notes\\",
             3,
             false},
        Case{"ChildFirst",
             {{u"Notes", 40, 30}, {u"Work", 30, 5}},
             u'C',
             40,
             u"C:\\Work\\Notes\\",
             2,
             false},
        Case{"BrokenChain", {{u"Notes", 40, 30}}, u'C', 40, u"C:\\Notes\\", 2, false},
        Case{"LowerCaseDrive",
             {{u"Work", 30, 5}, {u"Notes", 40, 30}},
             u'c',
             40,
             u"c:\\Work\\Notes\\",
             3,
             false},
        // Only the whole 64 bits match: the same low half with another sequence number is not
        // the folder, nor is the same high half.
        Case{"AllBitsCompared",
             {{u"Old", 0x0001000000000030ull, 5},
              {u"HighOnly", 0x0002000000000031ull, 5},
              {u"New", 0x0002000000000030ull, 5}},
             u'C',
             0x0002000000000030ull,
             u"C:\\New\\",
             2,
             false},
        Case{"NumbersAtOrAbove2To63",
             {{u"Top", kHigh | 7, kHigh}, {u"Sub", kHigh | 9, kHigh | 7}},
             u'C',
             kHigh | 9,
             u"C:\\Top\\Sub\\",
             3,
             false},
        // Duplicate numbers: within a pass the one after the element just matched wins...
        Case{"TieWithinPass",
             {{u"First", 30, 5}, {u"Child", 40, 30}, {u"Second", 30, 6}},
             u'C',
             40,
             u"C:\\Second\\Child\\",
             2,
             false},
        // ...and in a new pass the first from index 0.
        Case{"TieInNewPass",
             {{u"First", 30, 5}, {u"Second", 30, 6}, {u"Child", 40, 30}},
             u'C',
             40,
             u"C:\\First\\Child\\",
             3,
             false},
        Case{"NamesWideAndEmpty",
             {{u"文件", 30, 5}, {u"", 40, 30}, {u"Café", 50, 40}},
             u'D',
             50,
             u"D:\\文件\\\\Café\\",
             4,
             false},
        // Loops: each folder of the loop appears once.
        Case{"SelfParent", {{u"Loop", 30, 30}}, u'C', 30, u"C:\\Loop\\", 2, true},
        Case{"SelfParentBelowChild",
             {{u"Loop", 30, 30}, {u"Child", 40, 30}},
             u'C',
             40,
             u"C:\\Loop\\Child\\",
             3,
             true},
        Case{"TwoNameEachOther", {{u"A", 1, 2}, {u"B", 2, 1}}, u'C', 1, u"C:\\B\\A\\", 2, true},
        Case{"TwoNameEachOtherReversed",
             {{u"B", 2, 1}, {u"A", 1, 2}},
             u'C',
             1,
             u"C:\\B\\A\\",
             2,
             true},
        Case{"LongerLoopBelowChain",
             {{u"L3", 13, 11}, {u"L1", 11, 12}, {u"L2", 12, 13}, {u"Leaf", 20, 11}},
             u'C',
             20,
             u"C:\\L3\\L2\\L1\\Leaf\\",
             3,
             true},
        // A duplicate number can make a number come back without a loop: the walk goes on.
        Case{"NumberBackNoLoop",
             {{u"Self", 30, 30}, {u"Real", 30, 5}},
             u'C',
             30,
             u"C:\\Real\\Self\\",
             2,
             false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(BuildFolderPath, LongLoopEndsAndHoldsEveryFolderOnce) {
    // A loop through every element, in the order that needs one pass per match.
    constexpr std::size_t kLength = 2000;
    Tfileinfos1 dirs;
    for (std::size_t i = 0; i < kLength; ++i) {
        const std::uint64_t number = 1000 + i;
        // Element 0 names the last element, 2999, as its parent and so closes the loop; every
        // other element names the one just before it, which a pass has already gone by when the
        // child matches.
        const std::uint64_t parent = i == 0 ? 1000 + kLength - 1 : number - 1;
        dirs.append(u"d" + std::u16string(1, char16_t(u'a' + i % 26)), number, parent);
    }
    const FolderChain chain = WalkFolderChain(dirs, 1000 + kLength - 1);
    EXPECT_TRUE(chain.looped);
    ASSERT_EQ(chain.elements.size(), kLength);
    std::vector<bool> seen(kLength);
    // The elements are indexes into the list. With exactly kLength of them and none seen twice,
    // every folder must be there.
    for (std::size_t e : chain.elements) {
        EXPECT_FALSE(seen[e]);
        seen[e] = true;
    }
    // The drive root "C:\" takes 3 characters and each folder 3 more, two for its name and one for
    // the backslash: 3 + 3 * 2000 = 6003.
    EXPECT_EQ(BuildFolderPath(u'C', dirs, 1000 + kLength - 1).size(), 3 + 3 * kLength);
}

TEST(BuildFolderPath, ListIsNotChanged) {
    const Tfileinfos1 dirs = DirsOf({{u"Work", 30, 5}, {u"Notes", 40, 30}});
    const Tfileinfos1 before = dirs;
    BuildFolderPath(u'C', dirs, 40);
    ASSERT_EQ(dirs.size(), before.size());
    for (std::size_t i = 0; i < dirs.size(); ++i)
        EXPECT_EQ(dirs[i], before[i]);
}

} // namespace

namespace {

// The walk as the passes describe it, with a plain bound, to hold the real one against.
std::vector<std::size_t> LiteralWalk(const Tfileinfos1& dirs, std::uint64_t start,
                                     std::size_t& passes) {
    std::vector<std::size_t> chain;
    std::uint64_t current = start;
    passes = 0;
    bool found = true;
    // A chain longer than the list must hold some element twice, so stopping at size + 1 entries
    // ends every loop and still leaves the caller a repeat to find.
    while (found && chain.size() <= dirs.size()) {
        found = false;
        ++passes;
        for (std::size_t i = 0; i < dirs.size() && chain.size() <= dirs.size(); ++i) {
            if (dirs.fileReferenceNumber(i) != current) continue;
            chain.push_back(i);
            // The index runs on after a match, so a parent listed further down is found in this
            // same pass, while one listed earlier has to wait for the next.
            current = dirs.parentFileReferenceNumber(i);
            found = true;
        }
    }
    return chain;
}

// Random lists over few numbers: duplicates, loops of every length, broken chains, and chains long
// enough that the walk leaves plain passes for its index.
TEST(BuildFolderPath, SameWalkAsThePlainPassesOnRandomLists) {
    // The fixed seed makes a failing round repeatable. The product wraps modulo 2^64, and the
    // result is taken from the upper bits because the low bits of such a generator repeat after
    // short periods. The bound must not be 0.
    std::uint64_t seed = 12345;
    auto random = [&seed](std::uint64_t bound) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % bound;
    };
    for (int round = 0; round < 400; ++round) {
        // The first 300 rounds have 0 to 11 folders, the last 100 have 0 to 399.
        const std::size_t size = random(round < 300 ? 12 : 400);
        // Between 1 and size + 3 different numbers: few of them give many duplicates and loops,
        // many leave parents that no folder has.
        const std::uint64_t numbers = 1 + random(size + 3);
        Tfileinfos1 dirs;
        for (std::size_t i = 0; i < size; ++i)
            dirs.append(u"n" + std::u16string(1, char16_t(u'a' + i % 26)), random(numbers),
                        random(numbers));
        // The start can equal `numbers` itself, which no folder was given, so walks that find
        // nothing are covered as well.
        const std::uint64_t start = random(numbers + 1);
        std::size_t passes = 0;
        const std::vector<std::size_t> literal = LiteralWalk(dirs, start, passes);
        const FolderChain chain = WalkFolderChain(dirs, start);
        // Cut where the literal walk first meets an element again: the rest only repeats.
        std::vector<std::size_t> expected;
        std::vector<bool> seen(size);
        bool looped = false;
        for (std::size_t e : literal) {
            if (seen[e]) {
                looped = true;
                break;
            }
            seen[e] = true;
            expected.push_back(e);
        }
        ASSERT_EQ(chain.elements, expected) << "round " << round;
        ASSERT_EQ(chain.looped, looped) << "round " << round;
        // After a repeat the literal walk goes on to its bound and counts further passes, so the
        // counts can be compared only where there is no loop.
        if (!looped) {
            ASSERT_EQ(chain.passes, passes) << "round " << round;
        }
    }
}

// A chain of 3000 folders, each listed before its child: one pass per level by plain passes.
TEST(BuildFolderPath, LongChainInTheWorstOrderIsWholeAndInOrder) {
    constexpr std::size_t kDepth = 3000;
    Tfileinfos1 dirs;
    for (std::size_t i = 0; i < kDepth; ++i)
        dirs.append(u"L" + std::u16string(1, char16_t(u'a' + i % 26)), 100 + i,
                    i == 0 ? 5 : 99 + i);
    const FolderChain chain = WalkFolderChain(dirs, 100 + kDepth - 1);
    EXPECT_FALSE(chain.looped);
    // Each parent lies just before its child, so a pass finds one folder: 3000 passes, and one
    // more that looks for number 5 in vain.
    EXPECT_EQ(chain.passes, kDepth + 1);
    const std::u16string path = BuildFolderPath(u'C', dirs, 100 + kDepth - 1);
    ASSERT_EQ(path.size(), 3 + 3 * kDepth);
    // Nine characters cover the root and the two topmost folders, which shows that the path starts
    // at the top although the walk began at the bottom.
    EXPECT_EQ(path.substr(0, 9), u"C:\\La\\Lb\\");
}

} // namespace
