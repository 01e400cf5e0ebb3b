#include "scan/tfileinfos1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A name as the volume's records carry it, followed by `slack` bytes that belong to whatever
// comes next in the buffer: units of 256 and above, so that a test of them would show.
std::vector<std::uint8_t> RecordBytes(const std::u16string& name, std::size_t slack) {
    std::vector<std::uint8_t> bytes;
    for (char16_t u : name) {
        bytes.push_back(std::uint8_t(u));
        bytes.push_back(std::uint8_t(u >> 8));
    }
    bytes.resize(bytes.size() + slack, 0xFF);
    return bytes;
}

// Names of every length around the appender's one and two 32-unit blocks, each narrow, with a unit of 256 or
// above at the start, in the middle or at the end, or with a Latin-1 unit only; many of them, so
// that the lists cross record chunks, checkpoints and name chunks.
std::vector<std::u16string> Names(std::size_t count) {
    std::vector<std::u16string> names;
    for (std::size_t i = 0; names.size() < count; ++i) {
        const std::size_t units = i % 71;
        std::u16string name(units, u'a');
        for (std::size_t k = 0; k < units; ++k) name[k] = char16_t(u'a' + (i + k) % 26);
        if (units > 0) {
            switch (i / 71 % 5) {
            case 1: name[0] = u'\u6587'; break;
            case 2: name[units / 2] = u'\u0161'; break;
            case 3: name[units - 1] = u'\xD83D'; break; // half of a surrogate pair
            case 4: name[units / 3] = u'\u00e9'; break;
            default: break;
            }
        }
        names.push_back(name);
    }
    return names;
}

// The two lists hold the same elements in the same places: names, numbers, widths, where each
// name lies in the store, and what the search reads besides (name steps, checkpoints, wide names,
// chunks).
void ExpectSameLists(const Tfileinfos1& got, const Tfileinfos1& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << i;
        ASSERT_EQ(got.name(i).wide(), want.name(i).wide()) << i;
        ASSERT_EQ(got.nameBegin(i), want.nameBegin(i)) << i;
        ASSERT_EQ(got.nameEnd(i), want.nameEnd(i)) << i;
        ASSERT_EQ(got.nameStep(i), want.nameStep(i)) << i;
    }
    EXPECT_EQ(got.checkpoints(), want.checkpoints());
    EXPECT_EQ(got.wideIndices(), want.wideIndices());
    ASSERT_EQ(got.wideNames().size(), want.wideNames().size());
    for (std::size_t k = 0; k < want.wideNames().size(); ++k)
        EXPECT_EQ(got.wideNames()[k].packed, want.wideNames()[k].packed) << k;
    EXPECT_EQ(got.chunkCount(), want.chunkCount());
    EXPECT_EQ(got.namesInOrder(), want.namesInOrder());
    EXPECT_EQ(got.memoryBytes(), want.memoryBytes());
}

struct AppenderCase {
    const char* name;
    std::size_t before; // elements appended one by one first
    std::size_t count;  // then through the appender
    std::size_t slack;  // readable bytes past each name
};

class Utf16leAppenderTest : public testing::TestWithParam<AppenderCase> {};

TEST_P(Utf16leAppenderTest, GivesTheListThatAppendUtf16leGives) {
    const AppenderCase& c = GetParam();
    const std::vector<std::u16string> names = Names(c.before + c.count);
    std::vector<std::vector<std::uint8_t>> records;
    for (const auto& n : names) records.push_back(RecordBytes(n, c.slack));

    Tfileinfos1 want, got;
    for (std::size_t i = 0; i < names.size(); ++i)
        want.appendUtf16le(records[i].data(), names[i].size(), i, ~i);
    for (std::size_t i = 0; i < c.before; ++i)
        got.appendUtf16le(records[i].data(), names[i].size(), i, ~i);
    {
        Tfileinfos1::Utf16leAppender appender(got);
        for (std::size_t i = c.before; i < names.size(); ++i)
            appender.append(records[i].data(), names[i].size(), records[i].size(), i, ~i);
    }
    ExpectSameLists(got, want);
    for (std::size_t i = 0; i < names.size(); i += 101) EXPECT_TRUE(got.name(i) == names[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16leAppenderTest,
    testing::Values(AppenderCase{"empty", 0, 0, 64}, AppenderCase{"one", 0, 1, 64},
                    AppenderCase{"exact_bytes", 0, 2000, 0},
                    AppenderCase{"a_little_slack", 0, 2000, 7},
                    AppenderCase{"slack_of_one_block", 0, 2000, 64},
                    AppenderCase{"slack_of_two_blocks", 0, 2000, 128},
                    AppenderCase{"after_some", 5, 2000, 64},
                    AppenderCase{"after_a_block", 64, 2000, 64},
                    // several record chunks, checkpoints and name chunks
                    AppenderCase{"many", 0, 70000, 64},
                    AppenderCase{"many_after_some", 17, 70000, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16leAppender, ListReadsWholeAndTakesAppendsAgainAfterIt) {
    Tfileinfos1 list;
    const auto a = RecordBytes(u"alpha", 64), w = RecordBytes(u"文件", 64);
    {
        Tfileinfos1::Utf16leAppender appender(list);
        appender.append(a.data(), 5, a.size(), 1, 2);
        appender.append(w.data(), 2, w.size(), 3, 4);
    }
    list.append(u"after", 5, 6);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (TFileInfo1{u"alpha", 1, 2}));
    EXPECT_EQ(list[1], (TFileInfo1{u"文件", 3, 4}));
    EXPECT_EQ(list[2], (TFileInfo1{u"after", 5, 6}));
    EXPECT_EQ(list.wideIndices(), (std::vector<std::uint32_t>{1}));
}

TEST(Utf16leAppender, AppendsGiveTheListANewGeneration) {
    Tfileinfos1 list;
    const std::uint64_t before = list.generation();
    {
        Tfileinfos1::Utf16leAppender appender(list);
        const auto a = RecordBytes(u"x", 64);
        appender.append(a.data(), 1, a.size(), 1, 2);
    }
    EXPECT_NE(list.generation(), before);
}

} // namespace
