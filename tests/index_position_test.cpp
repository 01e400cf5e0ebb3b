#include "mainwindow/byte_checksum.h"
#include "mainwindow/index_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t ChecksumOf(const Bytes& b) {
    ByteChecksum sum;
    sum.add(b.data(), b.size());
    return sum.value();
}

Bytes Sample(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(i * 131 + (i >> 7));
    return b;
}

// Fed in pieces of any size, the bytes give the checksum they give whole.
TEST(ByteChecksum, PiecesGiveTheSameAsTheWhole) {
    const Bytes b = Sample(1000);
    const std::uint64_t whole = ChecksumOf(b);
    for (std::size_t piece : {1u, 7u, 31u, 32u, 33u, 72u, 999u}) {
        ByteChecksum sum;
        for (std::size_t at = 0; at < b.size(); at += piece)
            sum.add(b.data() + at, std::min(piece, b.size() - at));
        EXPECT_EQ(sum.value(), whole) << "pieces of " << piece;
        EXPECT_EQ(sum.length(), b.size());
    }
}

// One byte changed anywhere, two words swapped, a zero byte added or the last one dropped: each
// gives another checksum.
TEST(ByteChecksum, EveryChangeOfOneByteOrOrderTells) {
    const Bytes b = Sample(200);
    const std::uint64_t original = ChecksumOf(b);
    for (std::size_t i = 0; i < b.size(); ++i) {
        Bytes changed = b;
        changed[i] ^= 0x01;
        EXPECT_NE(ChecksumOf(changed), original) << "byte " << i;
    }
    Bytes swapped = b;
    std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 32);
    EXPECT_NE(ChecksumOf(swapped), original);
    Bytes longer = b;
    longer.push_back(0);
    EXPECT_NE(ChecksumOf(longer), original);
    Bytes shorter(b.begin(), b.end() - 1);
    EXPECT_NE(ChecksumOf(shorter), original);
    EXPECT_NE(ChecksumOf(Bytes{}), ChecksumOf(Bytes{0}));
}

IndexPosition Scanned() {
    IndexPosition p;
    p.drive = u'D';
    p.origin.build = IndexBuild::Scanned;
    p.origin.volumeSerialKnown = true;
    p.origin.volumeSerial = 0x1234ABCD;
    p.origin.journalId = 0x01D9'0000'1111'2222ull;
    p.origin.journalUsn = 0x0000'0012'3456'7890ll;
    p.files = {720, 0x1111'2222'3333'4444ull};
    p.folders = {144, 0x5555'6666'7777'8888ull};
    return p;
}

void ExpectSame(const IndexPosition& a, const IndexPosition& b) {
    EXPECT_EQ(a.drive, b.drive);
    EXPECT_EQ(a.origin.build, b.origin.build);
    EXPECT_EQ(a.origin.volumeSerialKnown, b.origin.volumeSerialKnown);
    EXPECT_EQ(a.origin.volumeSerial, b.origin.volumeSerial);
    EXPECT_EQ(a.origin.journalId, b.origin.journalId);
    EXPECT_EQ(a.origin.journalUsn, b.origin.journalUsn);
    EXPECT_EQ(a.origin.walkStartTime, b.origin.walkStartTime);
    EXPECT_EQ(a.files, b.files);
    EXPECT_EQ(a.folders, b.folders);
}

TEST(IndexPositionFile, EachWayOfBuildingReadsBackAsWritten) {
    IndexPosition walked;
    walked.drive = u'T';
    walked.origin.build = IndexBuild::Walked;
    walked.origin.walkStartTime = 133'000'000'000'000'000ull;
    walked.files = {0, ChecksumOf({})};
    IndexPosition unknown; // the origin of an index loaded without a position
    unknown.drive = u'C';
    for (const IndexPosition& p : {Scanned(), walked, unknown}) {
        const auto bytes = EncodeIndexPosition(p);
        IndexPosition read;
        ASSERT_TRUE(DecodeIndexPosition(bytes.data(), bytes.size(), p.drive, read));
        ExpectSame(read, p);
    }
}

// Only what the way of building uses is written: the rest reads back as 0.
TEST(IndexPositionFile, FieldsOfAnotherWayAreNotWritten) {
    IndexPosition p = Scanned();
    p.origin.walkStartTime = 99;
    p.origin.build = IndexBuild::Walked;
    p.origin.volumeSerialKnown = false;
    IndexPosition read;
    const auto bytes = EncodeIndexPosition(p);
    ASSERT_TRUE(DecodeIndexPosition(bytes.data(), bytes.size(), u'D', read));
    EXPECT_EQ(read.origin.journalId, 0u);
    EXPECT_EQ(read.origin.journalUsn, 0);
    EXPECT_EQ(read.origin.volumeSerial, 0u);
    EXPECT_EQ(read.origin.walkStartTime, 99u);
}

// Bytes that are not a position file of this version and drive are refused, `out` untouched.
TEST(IndexPositionFile, AnythingElseIsNotOurs) {
    const auto good = EncodeIndexPosition(Scanned());
    // Changes made after the own checksum was set, which is then set again unless `keepSum`.
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } const cases[] = {
        {"magic", 0, 'q'},        {"magic's last byte", 7, 0},  {"version 2", 8, 2},
        {"version 0", 8, 0},      {"build 3", 14, 3},           {"a flag unknown", 15, 3},
        {"reserved", 20, 1},      {"drive letter", 12, 'E'},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        bytes[c.at] = c.value;
        // With its own checksum set again, only the field itself refuses it.
        ByteChecksum sum;
        sum.add(bytes.data(), 80);
        const std::uint64_t v = sum.value();
        for (int i = 0; i < 8; ++i)
            bytes[80 + i] = std::uint8_t(v >> (8 * i));
        IndexPosition out;
        out.drive = u'?';
        EXPECT_FALSE(DecodeIndexPosition(bytes.data(), bytes.size(), u'D', out)) << c.what;
        EXPECT_EQ(out.drive, u'?') << c.what;
    }
    // Any byte changed without its own checksum set again.
    for (std::size_t i = 0; i < good.size(); ++i) {
        auto bytes = good;
        bytes[i] ^= 0x10;
        IndexPosition out;
        EXPECT_FALSE(DecodeIndexPosition(bytes.data(), bytes.size(), u'D', out)) << "byte " << i;
    }
    IndexPosition out;
    EXPECT_FALSE(DecodeIndexPosition(good.data(), good.size(), u'd', out)) << "another letter";
    EXPECT_FALSE(DecodeIndexPosition(good.data(), good.size() - 1, u'D', out)) << "shorter";
    std::vector<std::uint8_t> longer(good.begin(), good.end());
    longer.push_back(0);
    EXPECT_FALSE(DecodeIndexPosition(longer.data(), longer.size(), u'D', out)) << "longer";
    EXPECT_TRUE(DecodeIndexPosition(good.data(), good.size(), u'D', out));
}

// A field that a writer of this version leaves 0 for the way of building, set in a file whose
// own checksum is right, is not a file that writer made.
TEST(IndexPositionFile, FieldsOfAnotherWaySetAreNotOurs) {
    struct Case {
        IndexBuild build;
        std::size_t at;
        bool serialKnown;
    } const cases[] = {
        {IndexBuild::Walked, 24, true},   // a journal id in a walked index
        {IndexBuild::Unknown, 32, true},  // a USN with no way of building
        {IndexBuild::Scanned, 40, true},  // a walk's time in a scanned index
        {IndexBuild::Scanned, 16, false}, // a serial said to be unknown
    };
    for (const Case& c : cases) {
        IndexPosition p = Scanned();
        p.origin.build = c.build;
        p.origin.volumeSerialKnown = c.serialKnown;
        auto bytes = EncodeIndexPosition(p);
        bytes[c.at] = 1;
        ByteChecksum sum;
        sum.add(bytes.data(), 80);
        const std::uint64_t v = sum.value();
        for (int i = 0; i < 8; ++i)
            bytes[80 + i] = std::uint8_t(v >> (8 * i));
        IndexPosition out;
        EXPECT_FALSE(DecodeIndexPosition(bytes.data(), bytes.size(), u'D', out)) << c.at;
    }
}

} // namespace
