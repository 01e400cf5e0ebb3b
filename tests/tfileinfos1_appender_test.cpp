#include "scan/tfileinfos1.h"

#include "platform/sim/sim_volume.h"
#include "scan/enum_buffer_walk.h"
#include "scan/utf16_narrow.h"
#include "support/failing_allocations.h"

#include <gtest/gtest.h>

#include <new>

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

// ---- whole enumeration buffers, through each kernel ---------------------------------------

const scan::NarrowKernel kKernels[] = {scan::NarrowKernel::Plain, scan::NarrowKernel::Sse2,
                                       scan::NarrowKernel::Avx2};

// The lists a buffer must give: the walk's records appended one by one, the plain way.
std::size_t AppendPlainly(const std::vector<std::uint8_t>& buffer, std::size_t count,
                          Tfileinfos1& files, Tfileinfos1& dirs) {
    return scan::WalkEnumBuffer(buffer.data(), count, [&](const scan::UsnEntry& e) {
        (e.directory ? dirs : files)
            .appendUtf16le(e.name, e.nameUnits, e.fileReferenceNumber, e.parentFileReferenceNumber);
    });
}

// Names up to several 32-unit blocks long (the longest a volume has is 255 units), narrow or with
// a wide unit at the start, the middle or the end, or with a Latin-1 unit of 255 that narrowing
// must not take for a wide one.
std::u16string LongName(std::size_t i) {
    const std::size_t units = i % 7 == 0 ? 255 - i % 13 : i * 37 % 160;
    std::u16string name(units, u'a');
    for (std::size_t k = 0; k < units; ++k) name[k] = char16_t(u'0' + (i * 3 + k) % 43);
    if (units > 0) {
        switch (i / 3 % 6) {
        case 1: name[0] = u'\u6587'; break;
        case 2: name[units / 2] = u'\u0100'; break;
        case 3: name[units - 1] = u'\xFFFF'; break;
        case 4: name[units - 1] = u'\xFF'; break;
        default: break;
        }
    }
    return name;
}

// Well-formed buffers of `perBuffer` records each, a folder now and then in runs of varying
// length, every name of Names() and LongName() in turn.
std::vector<std::vector<std::uint8_t>> Buffers(std::size_t records, std::size_t perBuffer) {
    const std::vector<std::u16string> shortNames = Names(records);
    std::vector<std::vector<std::uint8_t>> buffers;
    sim::EnumBufferBuilder b(1);
    std::size_t inBuffer = 0;
    for (std::size_t i = 0; i < records; ++i) {
        const std::u16string name = i % 4 == 3 ? LongName(i) : shortNames[i];
        const bool folder = (i * 7 / 5) % 9 < 2;
        b.add(name, folder ? 0x10 : 0x20, 1000 + i, 7 * i);
        if (++inBuffer == perBuffer || i + 1 == records) {
            buffers.push_back(b.bytes());
            b = sim::EnumBufferBuilder(buffers.size() + 1);
            inBuffer = 0;
        }
    }
    return buffers;
}

struct BufferCase {
    const char* name;
    std::size_t before;     // elements in each list before the appenders
    std::size_t records;    // records in all
    std::size_t perBuffer;  // records per buffer
};

class AppendEnumBufferTest
    : public testing::TestWithParam<std::tuple<scan::NarrowKernel, BufferCase>> {};

TEST_P(AppendEnumBufferTest, GivesTheListsOfThePlainWalk) {
    const auto [kernel, c] = GetParam();
    if (!scan::NarrowKernelRuns(kernel)) GTEST_SKIP() << "this processor lacks the kernel";
    Tfileinfos1 files, dirs, wantFiles, wantDirs;
    const std::vector<std::u16string> first = Names(c.before);
    for (std::size_t i = 0; i < c.before; ++i) {
        for (Tfileinfos1* l : {&files, &dirs, &wantFiles, &wantDirs}) l->append(first[i], i, i + 1);
    }
    std::size_t delivered = 0, wanted = 0;
    {
        Tfileinfos1::Utf16leAppender toFiles(files), toDirs(dirs);
        for (const auto& buffer : Buffers(c.records, c.perBuffer)) {
            // Exactly the buffer's bytes on the heap: the sanitizers catch a read past them.
            const std::vector<std::uint8_t> exact(buffer);
            delivered += Tfileinfos1::Utf16leAppender::appendEnumBuffer(
                exact.data(), exact.size(), toFiles, toDirs, kernel);
            wanted += AppendPlainly(exact, exact.size(), wantFiles, wantDirs);
        }
    }
    EXPECT_EQ(delivered, c.records);
    EXPECT_EQ(wanted, c.records);
    ExpectSameLists(files, wantFiles);
    ExpectSameLists(dirs, wantDirs);
    EXPECT_GT(dirs.size(), c.before);
    EXPECT_GT(files.wideIndices().size() + dirs.wideIndices().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, AppendEnumBufferTest,
    testing::Combine(testing::ValuesIn(kKernels),
                     testing::Values(BufferCase{"few", 0, 40, 40},
                                     BufferCase{"one_record_a_buffer", 0, 300, 1},
                                     BufferCase{"after_some", 7, 3000, 700},
                                     BufferCase{"after_a_block", 32, 3000, 333},
                                     // several record chunks, checkpoints and name chunks
                                     BufferCase{"many", 3, 60000, 4000})),
    [](const auto& info) {
        return std::string(scan::NarrowKernelName(std::get<0>(info.param))) + "_" +
               std::get<1>(info.param).name;
    });

class AppendEnumBufferKernel : public testing::TestWithParam<scan::NarrowKernel> {};

// Every reported count of a buffer that ends in damaged records: the same records as the walk
// delivers, and nothing read past the count.
TEST_P(AppendEnumBufferKernel, StopsWhereTheWalkStopsAtEveryCount) {
    const scan::NarrowKernel kernel = GetParam();
    if (!scan::NarrowKernelRuns(kernel)) GTEST_SKIP() << "this processor lacks the kernel";
    sim::EnumBufferBuilder b(5);
    b.add(u"short", 0x20, 1, 2).add(std::u16string(40, u'x'), 0x10, 3, 4);
    b.add(LongName(7), 0x20, 5, 6).add(u"\u6587\u4ef6", 0x10, 7, 8);
    b.addRaw(80, 60, 40, u"name past its record", 0x20, 9, 10, 80);  // the name reaches past
    b.add(u"unreached", 0x20, 11, 12);
    const std::vector<std::uint8_t> full = b.bytes();
    for (std::size_t count = 0; count <= full.size(); ++count) {
        const std::vector<std::uint8_t> exact(full.begin(), full.begin() + count);
        Tfileinfos1 files, dirs, wantFiles, wantDirs;
        std::size_t delivered;
        {
            Tfileinfos1::Utf16leAppender toFiles(files), toDirs(dirs);
            delivered = Tfileinfos1::Utf16leAppender::appendEnumBuffer(exact.data(), count, toFiles,
                                                                      toDirs, kernel);
        }
        ASSERT_EQ(delivered, AppendPlainly(exact, count, wantFiles, wantDirs)) << count;
        ExpectSameLists(files, wantFiles);
        ExpectSameLists(dirs, wantDirs);
    }
}

// A record length of 0 delivers its record and ends the buffer, as the walk has it.
TEST_P(AppendEnumBufferKernel, ARecordLengthOfZeroEndsTheBuffer) {
    const scan::NarrowKernel kernel = GetParam();
    if (!scan::NarrowKernelRuns(kernel)) GTEST_SKIP() << "this processor lacks the kernel";
    sim::EnumBufferBuilder b(5);
    b.add(u"first", 0x20, 1, 2).addRaw(0, 60, 8, u"last", 0x10, 3, 4, 72).add(u"never", 0x20, 5, 6);
    Tfileinfos1 files, dirs;
    std::size_t delivered;
    {
        Tfileinfos1::Utf16leAppender toFiles(files), toDirs(dirs);
        delivered = Tfileinfos1::Utf16leAppender::appendEnumBuffer(b.bytes().data(), b.bytes().size(),
                                                                  toFiles, toDirs, kernel);
    }
    EXPECT_EQ(delivered, 2u);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(files[0], (TFileInfo1{u"first", 1, 2}));
    EXPECT_EQ(dirs[0], (TFileInfo1{u"last", 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Kernels, AppendEnumBufferKernel, testing::ValuesIn(kKernels),
                         [](const auto& info) { return std::string(scan::NarrowKernelName(info.param)); });

TEST(NarrowKernels, ThePlainOneAndTheFastestRun) {
    EXPECT_TRUE(scan::NarrowKernelRuns(scan::NarrowKernel::Plain));
    EXPECT_TRUE(scan::NarrowKernelRuns(scan::FastestNarrowKernel()));
#if defined(__x86_64__)
    EXPECT_TRUE(scan::NarrowKernelRuns(scan::NarrowKernel::Sse2)); // every x86-64 has it
    EXPECT_NE(scan::FastestNarrowKernel(), scan::NarrowKernel::Plain);
#endif
}

// An allocation that fails part way through the buffers leaves both lists whole: each holds the
// first of the elements it should, exactly, and takes appends again.
TEST(AppendEnumBuffer, AFailedAllocationLeavesBothListsWhole) {
    const auto buffers = Buffers(3000, 500); // some 30 name and record chunks' worth of growth
    Tfileinfos1 wantFiles, wantDirs;
    for (const auto& b : buffers) AppendPlainly(b, b.size(), wantFiles, wantDirs);
    std::size_t failures = 0;
    for (long allowed = 0; allowed < 80; ++allowed) {
        Tfileinfos1 files, dirs;
        bool failed = false;
        {
            Tfileinfos1::Utf16leAppender toFiles(files), toDirs(dirs);
            try {
                testsupport::FailAllocationsAfter fail(allowed);
                for (const auto& b : buffers)
                    Tfileinfos1::Utf16leAppender::appendEnumBuffer(b.data(), b.size(), toFiles, toDirs,
                                                                  scan::FastestNarrowKernel());
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        failures += failed;
        for (auto [got, want] : {std::pair{&files, &wantFiles}, std::pair{&dirs, &wantDirs}}) {
            ASSERT_LE(got->size(), want->size()) << allowed;
            for (std::size_t i = 0; i < got->size(); ++i) {
                ASSERT_EQ((*got)[i], (*want)[i]) << allowed << " " << i;
                ASSERT_EQ(got->name(i).wide(), want->name(i).wide()) << allowed << " " << i;
                // The steps are compared one short: the last element's is unknown on its own.
                if (i + 1 < got->size()) {
                    ASSERT_EQ(got->nameStep(i), want->nameStep(i)) << allowed << " " << i;
                }
            }
            EXPECT_EQ(got->checkpoints().size(), (got->size() + 31) / 32) << allowed;
            got->append(u"after", 1, 2);
            EXPECT_EQ((*got)[got->size() - 1], (TFileInfo1{u"after", 1, 2})) << allowed;
        }
    }
    EXPECT_GT(failures, 10u); // the allocations did fail, and at many places
}

} // namespace
