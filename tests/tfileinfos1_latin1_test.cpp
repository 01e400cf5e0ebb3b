/*
 * Checks that names given as single bytes are stored as narrow names, beside a wide one and in
 * large numbers.
 */
#include "scan/tfileinfos1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Tfileinfos1Latin1, BytesBecomeUnitsBelow256AndStayNarrow) {
    const std::uint8_t bytes[] = {'C', 'a', 'f', 0xE9, 0x00, 0xFF};
    Tfileinfos1 list;
    list.append(u"wide 文", 1, 2);
    list.appendLatin1(bytes, 6, 3, 4);
    list.appendLatin1(bytes, 0, 5, 6);
    ASSERT_EQ(list.size(), 3u);
    // The explicit length keeps the zero unit and what follows it.
    EXPECT_EQ(list[1], (TFileInfo1{std::u16string(u"Caf\u00E9\0\u00FF", 6), 3, 4}));
    EXPECT_FALSE(list.name(1).wide());
    EXPECT_EQ(list[2], (TFileInfo1{u"", 5, 6}));
    // Only the wide name is listed as wide, and the store keeps names in element order.
    EXPECT_EQ(list.wideIndices(), std::vector<std::uint32_t>{0});
    EXPECT_TRUE(list.namesInOrder());
    EXPECT_EQ(list.nameBegin(1), list.nameEnd(0));
}

TEST(Tfileinfos1Latin1, ManyNamesCrossChunks) {
    Tfileinfos1 list;
    std::string name(200, 'n');
    // 20000 names of 200 bytes make 4,000,000 bytes, more than three times 1 << 20.
    for (std::size_t i = 0; i < 20000; ++i) {
        // The first letter follows the index, so a name read from the wrong place is likely to
        // show: element 5241 starts with 'p', 19999 with 'f'.
        name[0] = char('a' + i % 26);
        list.appendLatin1(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), i, 0);
    }
    ASSERT_EQ(list.size(), 20000u);
    for (std::size_t i : {std::size_t(0), std::size_t(5241), std::size_t(19999)}) {
        EXPECT_EQ(list.name(i).size(), 200u);
        EXPECT_EQ(list.name(i)[0], char16_t('a' + i % 26));
        EXPECT_EQ(list.fileReferenceNumber(i), i);
    }
}

} // namespace
