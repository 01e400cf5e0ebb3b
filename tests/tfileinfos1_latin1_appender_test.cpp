// The appender a load fills its lists with gives the list that appendLatin1 and append give.
#include "scan/tfileinfos1.h"

#include "support/failing_allocations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

// Name i: 0 to 64 bytes (the empty name and the longest an index record holds among them), every
// byte below 0x80 but a few Latin-1 ones, and each name followed by bytes of 0xEE up to the 64 the
// appender reads, which must never be stored. Every 97th name is wide (appended as another).
struct Named {
    std::vector<std::uint8_t> bytes; // the name, then 0xEE
    std::size_t units;
    bool other;
    std::u16string text;
};

std::vector<Named> Names(std::size_t count) {
    std::vector<Named> names;
    for (std::size_t i = 0; i < count; ++i) {
        Named n;
        n.units = (i * 7 + i / 13) % 65;
        n.other = i % 97 == 5;
        n.bytes.assign(Tfileinfos1::Latin1Appender::kReadable, 0xEE);
        for (std::size_t k = 0; k < n.units; ++k) {
            n.bytes[k] = std::uint8_t('a' + (i + k) % 26);
            if ((i + k) % 41 == 0) n.bytes[k] = 0xE9;
            n.text += char16_t(n.bytes[k]);
        }
        if (n.other && n.units > 0) n.text[0] = u'\u6587';
        names.push_back(std::move(n));
    }
    return names;
}

void AppendPlainly(Tfileinfos1& list, const Named& n, std::size_t i) {
    if (n.other) {
        list.append(n.text, i, ~i);
    } else {
        list.appendLatin1(n.bytes.data(), n.units, i, ~i);
    }
}

// The same elements in the same places, and the same store, steps, checkpoints and wide names.
void ExpectSameLists(const Tfileinfos1& got, const Tfileinfos1& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << i;
        ASSERT_EQ(got.nameBegin(i), want.nameBegin(i)) << i;
        ASSERT_EQ(got.nameStep(i), want.nameStep(i)) << i;
    }
    EXPECT_EQ(got.checkpoints(), want.checkpoints());
    EXPECT_EQ(got.wideIndices(), want.wideIndices());
    ASSERT_EQ(got.chunkCount(), want.chunkCount());
    for (std::size_t c = 0; c < want.chunkCount(); ++c) {
        const Tfileinfos1::Chunk g = got.chunk(c), w = want.chunk(c);
        ASSERT_EQ(g.used, w.used) << "chunk " << c;
        // A chunk before the last is read whole by a search, its zeroed tail included.
        const std::size_t compared = c + 1 < want.chunkCount() ? (std::size_t(1) << 20) : w.used;
        ASSERT_EQ(std::vector<std::uint8_t>(g.data, g.data + compared),
                  std::vector<std::uint8_t>(w.data, w.data + compared))
            << "chunk " << c;
    }
    EXPECT_EQ(got.namesInOrder(), want.namesInOrder());
    EXPECT_EQ(got.memoryBytes(), want.memoryBytes());
}

struct Case {
    const char* name;
    std::size_t before;   // elements appended one by one first
    std::size_t count;    // then through the appender
    std::size_t expected; // what the appender is told to expect (chunks made on another thread)
};

class Latin1AppenderTest : public testing::TestWithParam<Case> {};

TEST_P(Latin1AppenderTest, GivesTheListThatAppendLatin1Gives) {
    const Case& c = GetParam();
    const std::vector<Named> names = Names(c.before + c.count);
    Tfileinfos1 want, got;
    for (std::size_t i = 0; i < names.size(); ++i)
        AppendPlainly(want, names[i], i);
    for (std::size_t i = 0; i < c.before; ++i)
        AppendPlainly(got, names[i], i);
    {
        Tfileinfos1::Latin1Appender appender(got, c.expected);
        for (std::size_t i = c.before; i < names.size(); ++i) {
            const Named& n = names[i];
            if (n.other) {
                appender.appendOther(n.text, i, ~i);
            } else {
                appender.append(n.bytes.data(), n.units, i, ~i);
            }
        }
    }
    ExpectSameLists(got, want);
    // And the list goes on as any list.
    got.append(u"after", 1, 2);
    EXPECT_EQ(got[got.size() - 1], (TFileInfo1{u"after", 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Latin1AppenderTest,
    testing::Values(Case{"empty", 0, 0, 0}, Case{"one", 0, 1, 0}, Case{"a_block", 0, 32, 0},
                    Case{"after_some", 5, 3000, 0}, Case{"after_a_block", 64, 3000, 0},
                    // several record chunks, checkpoints and name chunks, with chunks made ready
                    // on another thread, expected rightly, too many and too few
                    Case{"many", 0, 150000, 0}, Case{"many_supplied", 0, 150000, 150000},
                    Case{"many_supplied_after_some", 17, 150000, 150000},
                    Case{"more_expected", 0, 150000, 400000},
                    Case{"fewer_expected", 0, 150000, 70000}),
    [](const auto& info) { return std::string(info.param.name); });

// An allocation that fails leaves a whole list of the elements appended before it.
TEST(Latin1Appender, FailedChunkLeavesTheElementsBefore) {
    const std::vector<Named> names = Names(40000);
    for (std::size_t expected : {std::size_t(0), std::size_t(40000)}) {
        Tfileinfos1 list;
        std::size_t appended = 0;
        try {
            Tfileinfos1::Latin1Appender appender(list, expected);
            testsupport::FailAllocationsAfter fail(8);
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i].other) continue;
                appender.append(names[i].bytes.data(), names[i].units, i, ~i);
                ++appended;
            }
            FAIL() << "no allocation failed";
        } catch (const std::bad_alloc&) {
        }
        ASSERT_EQ(list.size(), appended);
        Tfileinfos1 want;
        for (std::size_t i = 0, k = 0; k < appended; ++i) {
            if (names[i].other) continue;
            want.appendLatin1(names[i].bytes.data(), names[i].units, i, ~i);
            ++k;
        }
        for (std::size_t i = 0; i < appended; ++i)
            ASSERT_EQ(list[i], want[i]) << i;
        EXPECT_EQ(list.checkpoints().size(), (appended + 31) / 32);
    }
}

} // namespace
