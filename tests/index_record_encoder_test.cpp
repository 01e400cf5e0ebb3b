#include "mainwindow/index_record_encoder.h"

#include "mainwindow/index_record.h"
#include "platform/codepage.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The record the format asks for, made independently of the encoder: the first 50 units
// converted by the system, cut to 50 bytes, zeros after them and in the gap, the numbers
// little-endian byte by byte.
Bytes ExpectedRecord(const std::u16string& name, std::uint64_t frn, std::uint64_t parent,
                     std::uint32_t codePage) {
    const std::size_t units = std::min<std::size_t>(name.size(), 50);
    char converted[4 * 50];
    const std::size_t n =
        units == 0 ? 0
                   : platform::WideToMultiByte(codePage, name.data(), units, converted,
                                               sizeof converted);
    const std::size_t kept = std::min<std::size_t>(n, 50);
    Bytes r(72, 0);
    r[0] = std::uint8_t(kept);
    std::copy(converted, converted + kept, r.begin() + 1);
    for (int i = 0; i < 8; ++i) {
        r[56 + i] = std::uint8_t(frn >> (8 * i));
        r[64 + i] = std::uint8_t(parent >> (8 * i));
    }
    return r;
}

std::u16string Repeat(char16_t c, std::size_t times) {
    return std::u16string(times, c);
}

// Names that make each way through the encoder show its faults: ASCII of every length around the
// field's 50 bytes and the 64 bytes read at once; one non-ASCII one-byte character at every place
// before and after the cut; wide names; and after each short name, neighbours in the store whose
// bytes are not ASCII, which a name read past its end must neither keep nor count.
std::vector<std::u16string> Cases() {
    std::vector<std::u16string> names;
    for (std::size_t length = 0; length <= 70; ++length) {
        std::u16string name;
        for (std::size_t i = 0; i < length; ++i)
            name += char16_t(u'a' + i % 26);
        names.push_back(name);
        names.push_back(Repeat(u'\xFF', 3)); // ÿ, one byte in the store and in 1252
    }
    for (std::size_t at = 0; at < 60; ++at) {
        std::u16string name = Repeat(u'x', 60);
        name[at] = u'\xE9'; // é
        names.push_back(name);
    }
    for (const char16_t* wide : {u"€uro", u"文件.txt", u"Łódź", u"a😀b", u"\xD800z"})
        names.push_back(wide);
    names.push_back(Repeat(u'z', 49) + u"é文");
    names.push_back(Repeat(u'文', 30));
    names.push_back(u"\x7F\x01tab\tname");
    return names;
}

Tfileinfos1 ListOf(const std::vector<std::u16string>& names) {
    Tfileinfos1 list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list.append(names[i], 0x0102030405060708ull * (i + 1), 0xF0E0D0C0B0A09080ull - i);
    return list;
}

// Encodes `list` in blocks of `block` records into a buffer filled with 0xAA beforehand, with a
// guard behind the last record, and checks every record and the guard.
void ExpectRecords(const Tfileinfos1& list, const std::vector<std::u16string>& names,
                   std::uint32_t codePage, std::size_t block) {
    const AnsiNames codec(codePage);
    constexpr std::size_t kGuard = 80;
    for (std::size_t first = 0; first < list.size(); first += block) {
        const std::size_t count = std::min(block, list.size() - first);
        Bytes out(count * kIndexRecordSize + kGuard, 0xAA);
        EncodeIndexRecords(list, first, count, codec, out.data());
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = first + k;
            const Bytes got(out.begin() + k * kIndexRecordSize,
                            out.begin() + (k + 1) * kIndexRecordSize);
            ASSERT_EQ(got, ExpectedRecord(names[i], list.fileReferenceNumber(i),
                                          list.parentFileReferenceNumber(i), codePage))
                << "code page " << codePage << ", element " << i << ": "
                << platform::ToUtf8(names[i]);
        }
        EXPECT_EQ(Bytes(out.end() - kGuard, out.end()), Bytes(kGuard, 0xAA))
            << "nothing written past the last record";
    }
}

class IndexRecordEncoderTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(IndexRecordEncoderTest, EveryRecordAsTheFormatAsks) {
    const std::vector<std::u16string> names = Cases();
    const Tfileinfos1 list = ListOf(names);
    ExpectRecords(list, names, GetParam(), list.size());
}

TEST_P(IndexRecordEncoderTest, BlocksStartingAnywhereGiveTheSameRecords) {
    const std::vector<std::u16string> names = Cases();
    const Tfileinfos1 list = ListOf(names);
    for (const std::size_t block : {1u, 3u, 64u})
        ExpectRecords(list, names, GetParam(), block);
}

INSTANTIATE_TEST_SUITE_P(CodePages, IndexRecordEncoderTest, testing::Values(1252u, 1251u, 936u),
                         [](const testing::TestParamInfo<std::uint32_t>& info) {
                             return "CodePage" + std::to_string(info.param);
                         });

// Names at the very end of the store's pieces (and of the store) are read with the bytes after
// them too: a list large enough to fill more than one piece, with names put together from other
// lists, still gives every record as the format asks.
TEST(IndexRecordEncoder, NamesAtTheEndOfEveryPieceOfTheStore) {
    std::vector<std::u16string> names;
    Tfileinfos1 list;
    for (std::size_t i = 0; i < 45000; ++i) {
        std::u16string name = Repeat(char16_t(u'A' + i % 26), 1 + i % 57);
        if (i % 5 == 0) name += u'\xF8'; // ø
        names.push_back(name);
        list.append(name, i, i / 3);
    }
    Tfileinfos1 other;
    for (std::size_t i = 0; i < 30000; ++i) {
        const std::string ascii = "piece-" + std::to_string(i) + std::string(i % 44, 'q');
        other.appendLatin1(reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size(), i,
                           i + 1);
        names.push_back(std::u16string(ascii.begin(), ascii.end()));
    }
    list.appendList(std::move(other));
    ASSERT_EQ(list.size(), names.size());
    ExpectRecords(list, names, 1252, 4096);
}

} // namespace
