/*
 * Exercises the saving and loading of a drive's index: two files of 72-byte records, f for the
 * file list and p for the folder list, and an 88-byte position file, s, that ties them together.
 * Most tests build lists with Numbered, save them, then alter the files on disk or queue a file
 * fault, and load again to compare lists, bytes and folder entries. The fixture points the
 * executable's folder at a temporary folder, because savedt and loaddt take their place from
 * there. The lists and drive in `state`, the module name, the code page and the queued faults
 * outlive a single test, so the fixture sets and resets them around each one. Later parts cover
 * temporary files left by ended processes, paths over 259 units, a generated corpus and files that
 * change size during a read.
 */
#include "mainwindow/index_files.h"

#include "mainwindow/ansi_names.h"
#include "mainwindow/in_out_error.h"
#include "mainwindow/search_state.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/text.h"
#include "support/corpus.h"
#include "support/finished_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <tuple>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The index and the results the code under test works on.
SearchState state;

using Bytes = std::vector<std::uint8_t>;
using platform::FileStep;

// Counts in UTF-16 code units when the piece is one unit long: Repeat(u"文", 30) has 30 units,
// which is what the 50-unit limit on stored names is measured in.
std::u16string Repeat(std::u16string_view piece, std::size_t times) {
    std::u16string s;
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Repeats whole byte sequences, so a two-byte character stays intact: kWen 25 times is 50 bytes,
// exactly a full name field.
Bytes RepeatBytes(const Bytes& piece, std::size_t times) {
    Bytes b;
    for (std::size_t i = 0; i < times; ++i)
        b.insert(b.end(), piece.begin(), piece.end());
    return b;
}

// A record as the format lays it out; `fill` goes in the unused name bytes and the gap.
Bytes Record(const Bytes& name, std::uint8_t length, std::uint64_t frn, std::uint64_t parent,
             std::uint8_t fill = 0) {
    // The layout is the length at offset 0, the name field at 1 to 50, a gap at 51 to 55, the
    // entry's number at 56 to 63 and its parent's number at 64 to 71. The fill is laid down first,
    // so it stays wherever nothing is written over it.
    Bytes r(72, fill);
    r[0] = length;
    // A name longer than the field is cut here, but `length` is stored as given, which lets a test
    // build a record whose length byte disagrees with its name.
    for (std::size_t i = 0; i < name.size() && i < 50; ++i)
        r[1 + i] = name[i];
    // Shifting writes the numbers low byte first whatever the host's byte order:
    // 0x8000000000000005 becomes 05, six zero bytes, then 80.
    for (int i = 0; i < 8; ++i) {
        r[56 + i] = std::uint8_t(frn >> (8 * i));
        r[64 + i] = std::uint8_t(parent >> (8 * i));
    }
    return r;
}

// Takes the left side by value and appends to that copy, so neither operand changes and several
// records can be chained in one expression. Both operand types come from the standard library, so
// the operator is found only because its callers sit in this same namespace.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies one byte per character with no conversion, so it gives the stored form only for text that
// is the same in the code page under test.
Bytes Ascii(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Copies the names out of the list so they can be compared, and printed on failure, as ordinary
// strings.
std::vector<std::u16string> Names(const Tfileinfos1& list) {
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < list.size(); ++i)
        names.push_back(list.name(i).str());
    return names;
}

// Builds a list whose entries can all be told apart, with seven neighbours sharing each parent
// number: entry 15 with base 100 is the prefix followed by 15, number 115, parent 102. Two
// prefixes of equal length give equal name lengths throughout, which the test of mixed pairs
// relies on.
Tfileinfos1 Numbered(const std::u16string& prefix, std::size_t count, std::uint64_t base) {
    Tfileinfos1 list;
    for (std::size_t i = 0; i < count; ++i) {
        std::u16string name = prefix;
        // The digits are ASCII, so widening each char to a UTF-16 unit keeps its value.
        for (char c : std::to_string(i))
            name += char16_t(c);
        list.append(name, base + i, base + i / 7);
    }
    return list;
}

// `skip` lets that many matching calls through before the fault strikes. With an empty path part
// the first file to reach the step is hit. Code 0 together with a byte count asks for a short
// transfer instead of a failed call; 0 with UINT32_MAX shortens nothing and serves to carry an
// action.
platform::FileFault Fault(platform::FileStep step, std::uint32_t code, std::uint32_t skip = 0,
                          std::u16string pathPart = u"", std::uint32_t shortBytes = 0) {
    return platform::FileFault{step, code, skip, std::move(pathPart), shortBytes, {}};
}

// The sizes are asserted first so that the loop can index both lists. A failed ASSERT leaves only
// this helper: the calling test goes on, but is already marked as failed.
void ExpectSameList(const Tfileinfos1& actual, const Tfileinfos1& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "element " << i;
    }
}

// Each test gets a folder of its own as the executable's folder, ANSI code page 1252, no faults,
// and drive C.
class IndexFilesTest : public testing::Test {
  protected:
    // The module name has to be set before savedt or loaddt runs, as both work in the executable's
    // folder. Only the folder part matters here; no program of that name needs to exist.
    void SetUp() override {
        platform::SetModuleFileNameForTests(folder.windows() + u"qlxq.exe");
        platform::SetAnsiCodePageForTests(1252);
        platform::ClearFileFaults();
        state.FileList.clear();
        state.DirList.clear();
        state.IndexedDrive = u'C';
    }
    // All of this outlives the fixture object, so whatever a test leaves behind, including a fault
    // that never fired, would otherwise reach the next test.
    void TearDown() override {
        platform::SetModuleFileNameForTests(u"");
        platform::SetAnsiCodePageForTests(0);
        platform::ClearFileFaults();
        state.FileList.clear();
        state.DirList.clear();
        state.IndexedDrive = u'A';
    }

    // The same file in two forms: path() is the Windows path handed to the code under test, host()
    // the path for the standard library's own file functions. Both must name the same folder, or a
    // check would look at a different file from the one saved.
    std::u16string path(const char16_t* name) const { return folder.windows() + name; }
    fs::path host(const char* name) const { return folder.host() / name; }

    // A member, so it exists before SetUp asks for its path and is destroyed only after TearDown
    // has run. The test framework makes a new fixture object for each test, which is what gives
    // each one an empty folder.
    TempFolder folder;
};

// --- paths ---------------------------------------------------------------------------------------

TEST(IndexFilePaths, FolderEndsAtLastBackslashOrColon) {
    // The separator is kept at the end, so a file name can be appended directly, as IndexFilePath
    // does.
    EXPECT_EQ(ExecutableFolder(u"D:\\Tools\\qlxq.exe"), u"D:\\Tools\\");
    EXPECT_EQ(ExecutableFolder(u"D:\\a.b\\c\\x.exe"), u"D:\\a.b\\c\\");
    // A drive letter without a backslash means the current folder of that drive; the colon must
    // stay the last character, since adding a backslash would name the root instead.
    EXPECT_EQ(ExecutableFolder(u"C:qlxq.exe"), u"C:");
    EXPECT_EQ(ExecutableFolder(u"qlxq.exe"), u"");
    // The drive letter goes into the name in the case it was given, f marks the file list and p
    // the folder list.
    EXPECT_EQ(IndexFilePath(u"D:\\Tools\\", u'C', IndexKind::Files), u"D:\\Tools\\Cf.db");
    EXPECT_EQ(IndexFilePath(u"D:\\Tools\\", u'c', IndexKind::Folders), u"D:\\Tools\\cp.db");
}

// Codes 2 to 5, 100 and 101 have a text of their own, and any other tried here falls back to "I/O
// error" and the number. Of these texts only the one for code 3 contains the path.
TEST(InOutErrorMessages, EachCodeHasItsText) {
    const std::u16string p = u"D:\\Tools\\Cf.db";
    EXPECT_EQ(InOutErrorMessage(2, p), u"The specified file was not found");
    EXPECT_EQ(InOutErrorMessage(3, p), u"Invalid file name - D:\\Tools\\Cf.db");
    EXPECT_EQ(InOutErrorMessage(4, p), u"Too many open files");
    EXPECT_EQ(InOutErrorMessage(5, p), u"File access denied");
    EXPECT_EQ(InOutErrorMessage(100, p), u"Read beyond end of file");
    EXPECT_EQ(InOutErrorMessage(101, p), u"Disk full");
    EXPECT_EQ(InOutErrorMessage(112, p), u"I/O error 112");
    // The largest 32-bit value shows that the code is printed as unsigned; through a signed type
    // it would come out as -1.
    EXPECT_EQ(InOutErrorMessage(4294967295u, p), u"I/O error 4294967295");
    const EInOutError e(5, p);
    EXPECT_EQ(e.ErrorCode, 5u);
    EXPECT_EQ(e.message(), u"File access denied");
    // Reads the message through the base class, as a handler that catches AppError would.
    const AppError& base = e;
    EXPECT_EQ(base.message(), u"File access denied");
}

// --- the record format, byte for byte ------------------------------------------------------------

struct NameCase {
    const char* label;
    // Used for both the save and the load. Where the code page lacks a character the name that
    // comes back differs from the one saved, which is why `loaded` is a separate field.
    std::uint32_t codePage;
    std::u16string name;
    Bytes stored;          // the name bytes in the file
    std::u16string loaded; // the name after a load
};

// Found by the test framework through the argument's type; without it a failing case would be
// printed as a dump of its bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

const Bytes kWen = {0xCE, 0xC4}; // 文 in code page 936

// IndexFilesTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in testing::Test a second time.
class NameFormatTest : public IndexFilesTest, public testing::WithParamInterface<NameCase> {};

// Compares the saved file with a record built by hand, then loads it back, so a mistake made the
// same way in both directions is still caught. The second record shows that the first one takes
// exactly 72 bytes, whatever its name.
TEST_P(NameFormatTest, SavedBytesAndLoadedName) {
    const NameCase& c = GetParam();
    Tfileinfos1 list;
    // The top bit set in one number and all bits set in the other reveal any step that narrows
    // them or treats them as signed.
    list.append(c.name, 0x8000000000000005ull, 0xFFFFFFFFFFFFFFFFull);
    list.append(u"next", 7, 0x8000000000000005ull);
    SaveIndexFile(path(u"Xf.db"), list, c.codePage);

    const Bytes file = ReadBytes(host("Xf.db"));
    ASSERT_EQ(file.size(), 144u);
    // Record fills with zero by default, so the whole-file comparison also requires zeros in the
    // unused name bytes and in the gap.
    Bytes expected = Record(c.stored, std::uint8_t(c.stored.size()), 0x8000000000000005ull,
                            0xFFFFFFFFFFFFFFFFull);
    const Bytes second = Record(Ascii("next"), 4, 7, 0x8000000000000005ull);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(file, expected);

    Tfileinfos1 back;
    LoadIndexFile(path(u"Xf.db"), back, c.codePage);
    ASSERT_EQ(back.size(), 2u);
    // Compared as UTF-8 so that a failure prints a readable name.
    EXPECT_EQ(platform::ToUtf8(back.name(0).str()), platform::ToUtf8(c.loaded));
    EXPECT_EQ(back.fileReferenceNumber(0), 0x8000000000000005ull);
    EXPECT_EQ(back.parentFileReferenceNumber(0), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(back[1], (TFileInfo1{u"next", 7, 0x8000000000000005ull}));
}

// Two limits apply in turn: at most 50 units are converted, then at most 50 bytes are stored.
// Thirty 文 pass the first limit, become 60 bytes in code page 936, and 25 of them fit. In 1252 a
// surrogate pair turns into two question marks, one for each unit, as "a😀b" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameFormatTest,
    testing::Values(
        NameCase{"Ascii", 1252, u"report.txt", Ascii("report.txt"), u"report.txt"},
        NameCase{"Empty", 1252, u"", {}, u""},
        NameCase{"Exactly50", 1252, Repeat(u"y", 50), Bytes(50, 'y'), Repeat(u"y", 50)},
        NameCase{"Ascii60CutTo50", 1252, Repeat(u"x", 60), Bytes(50, 'x'), Repeat(u"x", 50)},
        NameCase{
            "Latin1", 1252, u"Café Ünï", {'C', 'a', 'f', 0xE9, ' ', 0xDC, 'n', 0xEF}, u"Café Ünï"},
        NameCase{"EuroIsWideIn1252", 1252, u"€uro", {0x80, 'u', 'r', 'o'}, u"€uro"},
        NameCase{"LackedBy1252", 1252, u"文件.txt", Ascii("??.txt"), u"??.txt"},
        NameCase{"SurrogatePairIn1252", 1252, u"a😀b", Ascii("a??b"), u"a??b"},
        // The 50-unit cut comes before the conversion: the 51st unit never counts.
        NameCase{"CutBeforeConversion", 1252, Repeat(u"z", 49) + u"é文",
                 Bytes(49, 'z') + Bytes{0xE9}, Repeat(u"z", 49) + u"é"},
        NameCase{"Chinese936",
                 936,
                 u"中文名字.doc",
                 {0xD6, 0xD0, 0xCE, 0xC4, 0xC3, 0xFB, 0xD7, 0xD6, '.', 'd', 'o', 'c'},
                 u"中文名字.doc"},
        NameCase{"ThirtyChineseStoredAs25", 936, Repeat(u"文", 30), RepeatBytes(kWen, 25),
                 Repeat(u"文", 25)},
        NameCase{"AsciiIn936", 936, u"setup.exe", Ascii("setup.exe"), u"setup.exe"},
        // An unknown code page converts nothing, yet ASCII names are stored: they need no call.
        NameCase{"AsciiNeedsNoConversion", 12345, u"plain.txt", Ascii("plain.txt"), u"plain.txt"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// In a single-byte code page wide names are stored from a table that is filled unit by unit as
// names come; the bytes must be those the system gives for the whole name, the first time a unit
// is met and every time after.
TEST(AnsiNamesTable, WideNamesMatchTheSystemsConversionOfTheWholeName) {
    // Mixes characters that one of the code pages has and another lacks, surrogate pairs, a lone
    // surrogate and a pair in reversed order, and two names that reach the 50-unit limit or go
    // past it.
    const std::u16string names[] = {
        u"Āb文€", u"Łódź", u"Москва.txt", u"x😀y", std::u16string(u"a\xD800z"),
        std::u16string(u"\xDC00\xD800"), u"ﬁle—…", u"ａｂｃ", Repeat(u"Ж", 60),
        Repeat(u"z", 49) + u"é文"};
    // Москва has letters in 1251 but not in 1252, so the same names need different bytes from one
    // codec to the next, and an entry carried over from another code page would show.
    for (const std::uint32_t codePage : {1252u, 1250u, 1251u}) {
        // Made outside the pass loop: the second pass must meet the units the first has already
        // put in the table, and a codec made anew for each pass would only ever test the first
        // meeting.
        const AnsiNames codec(codePage);
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::u16string& name : names) {
                Tfileinfos1 list;
                list.append(name, 1, 1);
                // The same cut as a save makes, before the conversion, so the system is asked
                // about exactly the units that encode may use.
                const std::size_t units = std::min<std::size_t>(name.size(), 50);
                char whole[200];
                const std::size_t n =
                    platform::WideToMultiByte(codePage, name.data(), units, whole, sizeof whole);
                // The system's result is limited to the name field as well, to match what encode
                // can store.
                const Bytes expected(whole, whole + std::min<std::size_t>(n, 50));
                std::uint8_t out[50];
                const std::size_t got = codec.encode(list.name(0), out);
                // The pass number in the message tells a unit converted wrongly when first met
                // (pass 0) from one read back wrongly out of the table (pass 1).
                EXPECT_EQ(Bytes(out, out + got), expected)
                    << codePage << " pass " << pass << ": " << platform::ToUtf8(name);
            }
        }
    }
}

TEST_F(IndexFilesTest, LeadByteCutAtTheLimitIsTheLastStoredByte) {
    // "a" and 25 Chinese characters take 51 bytes: the last character keeps only its lead byte.
    Tfileinfos1 list;
    // 26 units, well under the 50-unit limit, so only the 50-byte limit can cut this name.
    list.append(u"a" + Repeat(u"文", 25), 1, 2);
    SaveIndexFile(path(u"Xf.db"), list, 936);
    const Bytes file = ReadBytes(host("Xf.db"));
    ASSERT_EQ(file.size(), 72u);
    // The length byte counts the lone lead byte too: 1 + 24 * 2 + 1 = 50.
    EXPECT_EQ(file[0], 50);
    EXPECT_EQ(file[1], 'a');
    // Offsets 2 to 49 hold the 24 whole characters, 48 bytes; offset 50, the last of the name
    // field, gets the first byte of the 25th.
    EXPECT_EQ(Bytes(file.begin() + 2, file.begin() + 50), RepeatBytes(kWen, 24));
    EXPECT_EQ(file[50], 0xCE);

    Tfileinfos1 back;
    LoadIndexFile(path(u"Xf.db"), back, 936);
    const std::u16string name = back.name(0).str();
    // Whatever the conversion makes of the lone lead byte follows the 24 whole characters.
    EXPECT_EQ(name.substr(0, 25), u"a" + Repeat(u"文", 24));
    // 25 units are certain, the a and 24 characters, and the lone byte may add one more at the
    // most.
    EXPECT_LE(name.size(), 26u);
    EXPECT_EQ(name.find(u"文", 25), std::u16string::npos);
}

TEST_F(IndexFilesTest, LengthAbove50TakesOnlyTheNameField) {
    // Length bytes of 255 and of 51, the first value over the limit, each with a full name field.
    // The J in the first record's gap would appear in the loaded name if the reader followed the
    // length past the field.
    Bytes file = Record(Bytes(50, 'N'), 0xFF, 1, 2, 'J') + Record(Bytes(50, 'M'), 51, 3, 4) +
                 Record(Ascii("abc"), 3, 5, 6, 0xEE);
    WriteBytes(host("Xf.db"), file);
    Tfileinfos1 back;
    LoadIndexFile(path(u"Xf.db"), back, 1252);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], (TFileInfo1{Repeat(u"N", 50), 1, 2}));
    EXPECT_EQ(back[1], (TFileInfo1{Repeat(u"M", 50), 3, 4}));
    // Bytes past the length and in the gap mean nothing.
    EXPECT_EQ(back[2], (TFileInfo1{u"abc", 5, 6}));
}

// The file is cut to `bytes` out of two whole records, 144 bytes, so `bytes` must not exceed 144;
// `records` is how many entries the load must give.
struct SizeCase {
    std::size_t bytes;
    std::size_t records;
};

class FileSizeTest : public IndexFilesTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(FileSizeTest, WholeRecordsOnly) {
    // Two different records, so a load that took the wrong one would show in the name check below.
    const Bytes records = Record(Ascii("one"), 3, 11, 5) + Record(Ascii("two"), 3, 12, 5);
    Bytes file(records.begin(), records.begin() + GetParam().bytes);
    WriteBytes(host("Cf.db"), file);
    // The folder file has to exist, even if empty, or loaddt would report the pair as missing.
    // There is no position file, so nothing binds the sizes and a file cut in mid-record still
    // loads.
    WriteBytes(host("Cp.db"), {});
    // Entries from before the load, more than the files hold, so the size checks also prove that
    // the lists shrink.
    state.FileList = Numbered(u"old", 4, 100);
    state.DirList = Numbered(u"olddir", 2, 200);
    ASSERT_EQ(loaddt(state), IndexLoad::Loaded);
    ASSERT_EQ(state.FileList.size(), GetParam().records);
    if (GetParam().records > 0) {
        EXPECT_EQ(state.FileList[0], (TFileInfo1{u"one", 11, 5}));
    }
    EXPECT_EQ(state.DirList.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileSizeTest,
                         testing::Values(SizeCase{0, 0}, SizeCase{1, 0}, SizeCase{71, 0},
                                         SizeCase{72, 1}, SizeCase{73, 1}, SizeCase{143, 1},
                                         SizeCase{144, 2}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::to_string(info.param.bytes) + "Bytes";
                         });

// --- savedt and loaddt ---------------------------------------------------------------------------

TEST_F(IndexFilesTest, SaveThenLoadGivesTheSameLists) {
    // 10001 records with the empty name below, more than two blocks of 4096, so block boundaries
    // and a last partial block are both crossed. The base has its top bit set to cover large
    // numbers.
    state.FileList = Numbered(u"file", 10000, 0x8000000000000000ull);
    state.FileList.append(u"", 1, 2);
    state.DirList = Numbered(u"folder", 300, 1000);
    savedt(state);
    EXPECT_EQ(fs::file_size(host("Cf.db")), 72u * 10001);
    EXPECT_EQ(fs::file_size(host("Cp.db")), 72u * 300);
    EXPECT_EQ(FolderEntries(folder.host()), (std::vector<std::string>{"Cf.db", "Cp.db", "Cs.db"}));

    // Copied before the lists are overwritten; loaddt fills the lists in `state` in place, so
    // nothing else would hold the expected entries.
    const Tfileinfos1 files = state.FileList, dirs = state.DirList;
    state.FileList = Numbered(u"stale", 20000, 5); // longer than the file: the surplus goes
    state.DirList = Numbered(u"stale", 10, 5);     // shorter than the file: it grows
    ASSERT_EQ(loaddt(state), IndexLoad::Loaded);
    ExpectSameList(state.FileList, files);
    ExpectSameList(state.DirList, dirs);
}

// A save lets the system drop the cached copy of the index file it replaces before it writes
// the new one: the file itself, and a missing file or a folder at the path, stay as they were.
TEST_F(IndexFilesTest, DroppingTheCachedCopyLeavesTheFileAsItWas) {
    const Bytes file = Record(Ascii("kept"), 4, 7, 8) + Record(Ascii("too"), 3, 9, 10, 0x55);
    WriteBytes(host("Cf.db"), file);
    platform::DropCachedContents(path(u"Cf.db"));
    EXPECT_EQ(ReadBytes(host("Cf.db")), file);

    platform::DropCachedContents(path(u"Missing.db"));
    // A file opened in a mode that creates it would turn up here as an empty one.
    EXPECT_EQ(platform::GetPathKind(path(u"Missing.db")), platform::PathKind::Missing);
    fs::create_directory(host("Folder.db"));
    platform::DropCachedContents(path(u"Folder.db"));
    EXPECT_EQ(platform::GetPathKind(path(u"Folder.db")), platform::PathKind::Folder);
}

TEST_F(IndexFilesTest, SaveOfDriveAWritesNothing) {
    // The list is not empty, so it is the drive letter alone that keeps savedt from writing.
    state.IndexedDrive = u'A';
    state.FileList = Numbered(u"f", 3, 1);
    savedt(state);
    EXPECT_TRUE(FolderEntries(folder.host()).empty());
}

TEST_F(IndexFilesTest, EmptyListsSaveAsEmptyFilesAndLoad) {
    // SetUp has emptied both lists. An empty list gives a file of zero bytes, not an absent one,
    // so the load that follows reports Loaded and empties the lists, where an absent file would
    // leave them alone.
    savedt(state);
    EXPECT_EQ(fs::file_size(host("Cf.db")), 0u);
    EXPECT_EQ(fs::file_size(host("Cp.db")), 0u);
    state.FileList = Numbered(u"f", 3, 1);
    state.DirList = Numbered(u"d", 3, 1);
    ASSERT_EQ(loaddt(state), IndexLoad::Loaded);
    EXPECT_EQ(state.FileList.size(), 0u);
    EXPECT_EQ(state.DirList.size(), 0u);
}

// Unlike savedt, loaddt makes no exception for drive A: it reads the A files when they exist.
TEST_F(IndexFilesTest, LoadOfDriveAReadsItsFiles) {
    WriteBytes(host("Af.db"), Record(Ascii("a"), 1, 1, 2));
    WriteBytes(host("Ap.db"), {});
    state.IndexedDrive = u'A';
    ASSERT_EQ(loaddt(state), IndexLoad::Loaded);
    EXPECT_EQ(Names(state.FileList), std::vector<std::u16string>{u"a"});
}

TEST_F(IndexFilesTest, DriveLetterCaseNamesOtherFiles) {
    // The letter is used as it stands, so a drive set as c has its files under cf.db, cp.db and
    // cs.db rather than the names for C.
    state.IndexedDrive = u'c';
    state.FileList = Numbered(u"f", 2, 1);
    savedt(state);
    EXPECT_EQ(FolderEntries(folder.host()), (std::vector<std::string>{"cf.db", "cp.db", "cs.db"}));
}

class MissingFileTest
    : public IndexFilesTest,
      public testing::WithParamInterface<std::pair<std::optional<bool>, std::optional<bool>>> {};

// Each side is absent, a file, or a folder of that name (true: file, false: folder).
TEST_P(MissingFileTest, LoadReportsFalseOpensNothingChangesNothing) {
    // An empty optional leaves the name unused, true writes a file of one valid record and false
    // creates a folder, so a side that is present as a file would load if its partner were there.
    auto make = [&](const char* name, std::optional<bool> kind) {
        if (!kind) return;
        if (*kind) {
            WriteBytes(host(name), Record(Ascii("x"), 1, 1, 2));
        } else {
            fs::create_directory(host(name));
        }
    };
    make("Cf.db", GetParam().first);
    make("Cp.db", GetParam().second);
    state.FileList = Numbered(u"f", 3, 1);
    state.DirList = Numbered(u"d", 2, 1);
    const Tfileinfos1 files = state.FileList, dirs = state.DirList;
    // A tripwire rather than a failure to handle: the first file opened would use it up and throw.
    // Still pending after the load, it proves that both sides were looked at without opening
    // either.
    platform::InjectFileFault(Fault(FileStep::Open, 1117));
    EXPECT_EQ(loaddt(state), IndexLoad::Missing);
    EXPECT_EQ(platform::PendingFileFaults(), 1u) << "a file was opened";
    // Missing leaves the lists as they were, in contrast to an incomplete pair, which empties
    // them.
    ExpectSameList(state.FileList, files);
    ExpectSameList(state.DirList, dirs);
}

// One side that is absent or a folder is enough for Missing, whatever the other side is. The pair
// with both files present is left out, as it would load.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MissingFileTest,
    testing::Values(std::make_pair(std::optional<bool>(true), std::optional<bool>()),
                    std::make_pair(std::optional<bool>(), std::optional<bool>(true)),
                    std::make_pair(std::optional<bool>(), std::optional<bool>()),
                    std::make_pair(std::optional<bool>(false), std::optional<bool>(true)),
                    std::make_pair(std::optional<bool>(true), std::optional<bool>(false))));

// --- the position file beside the pair -----------------------------------------------------------

IndexOrigin ScannedOrigin() {
    // The serial has its top bit set, and the journal's number and position both need more than 32
    // bits, so a field narrowed or sign-extended on its way through the file would come back
    // changed. The walk's start time keeps its default, as this origin is a scanned one.
    IndexOrigin o;
    o.build = IndexBuild::Scanned;
    o.volumeSerialKnown = true;
    o.volumeSerial = 0xC0FFEE01;
    o.journalId = 0x01DA'1234'5678'9ABCull;
    o.journalUsn = 0x0000'0001'0000'0040ll;
    return o;
}

// Compares field by field with EXPECT, so a failure names each field that differs. A field added
// to IndexOrigin goes unchecked until it has a line here.
void ExpectOrigin(const IndexOrigin& actual, const IndexOrigin& expected) {
    EXPECT_EQ(actual.build, expected.build);
    EXPECT_EQ(actual.volumeSerialKnown, expected.volumeSerialKnown);
    EXPECT_EQ(actual.volumeSerial, expected.volumeSerial);
    EXPECT_EQ(actual.journalId, expected.journalId);
    EXPECT_EQ(actual.journalUsn, expected.journalUsn);
    EXPECT_EQ(actual.walkStartTime, expected.walkStartTime);
}

TEST_F(IndexFilesTest, SavedOriginComesBackWithThePair) {
    const Tfileinfos1 files = Numbered(u"file", 5000, 10), dirs = Numbered(u"dir", 300, 20);
    // The other kind of origin: it sets a start time and leaves the volume and journal fields at
    // their defaults.
    IndexOrigin walked;
    walked.build = IndexBuild::Walked;
    walked.walkStartTime = 133'456'789'012'345'678ull;
    // The second save replaces the files of the first, so the walked origin must also overwrite
    // what the scanned one stored.
    for (const IndexOrigin& origin : {ScannedOrigin(), walked}) {
        SaveIndex(folder.windows(), u'C', files, dirs, origin);
        // The position file has the same size for both kinds of origin and does not depend on the
        // length of the lists.
        EXPECT_EQ(fs::file_size(host("Cs.db")), 88u);
        // One list starts with stale entries and one starts empty; both must end up exactly as
        // saved.
        Tfileinfos1 fileList = Numbered(u"stale", 3, 1), dirList;
        IndexOrigin loaded;
        // A value that neither origin holds. For the walked origin, which never sets the field, it
        // shows that the load writes every field and does not leave old ones standing.
        loaded.journalId = 7;
        ASSERT_EQ(LoadIndex(folder.windows(), u'C', fileList, dirList, loaded), IndexLoad::Loaded);
        ExpectSameList(fileList, files);
        ExpectSameList(dirList, dirs);
        ExpectOrigin(loaded, origin);
    }
}

// A load asked to stop (the window closing while the saved index is read) leaves before the next
// block of records: it reads nothing more, of this file or the next, with or without a position
// file.
struct StopCase {
    const char* name;
    const char16_t* stopIn; // the file whose first block sets the flag; null: set before the load
    bool bound;             // a position file binds the pair
};
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadStopTest : public IndexFilesTest, public testing::WithParamInterface<StopCase> {};

TEST_P(LoadStopTest, LeavesBeforeTheNextBlock) {
    const StopCase& c = GetParam();
    // Two whole blocks and a few records more in each file.
    SaveIndex(folder.windows(), u'C', Numbered(u"file", 2 * 4096 + 5, 10),
              Numbered(u"dir", 2 * 4096 + 5, 20000), ScannedOrigin());
    // Without the position file the pair loads unbound, and that way of reading has to obey the
    // stop flag too.
    if (!c.bound) fs::remove(host("Cs.db"));
    // Set from the beginning when no file is named, so that case must stop before its first read.
    std::atomic<bool> stop{c.stopIn == nullptr};
    // Counts the faults that must still be pending at the end. They stand for the steps a stopped
    // load may not take.
    std::size_t neverReached = 0;
    if (c.stopIn != nullptr) {
        // Not a failure: code 0 and a limit no read reaches let the block come through whole, and
        // the action sets the flag during that read. The load must then notice it before the next
        // block.
        platform::FileFault first = Fault(platform::FileStep::Read, 0, 0, c.stopIn, UINT32_MAX);
        first.action = [&stop] { stop = true; };
        platform::InjectFileFault(first);
        // The block after it, which a stopped load never asks for.
        platform::InjectFileFault(Fault(platform::FileStep::Read, 23, 0, c.stopIn));
        ++neverReached;
    } else {
        // With the flag set beforehand even the first read of the file list is one too many.
        platform::InjectFileFault(Fault(platform::FileStep::Read, 23, 0, u"Cf.db"));
        ++neverReached;
    }
    // A stop before or during the file list must keep the folder file from being opened at all.
    // When the stop comes in Cp.db itself that open is needed, so no fault is placed on it.
    if (c.stopIn == nullptr || std::u16string_view(c.stopIn) == u"Cf.db") {
        platform::InjectFileFault(Fault(platform::FileStep::Open, 5, 0, u"Cp.db"));
        ++neverReached;
    }
    Tfileinfos1 fileList, dirList;
    IndexOrigin origin;

    // A stop leaves by an exception of its own type. If the load went on into a queued fault, the
    // error would be of a different type and the check would fail.
    EXPECT_THROW(LoadIndex(folder.windows(), u'C', fileList, dirList, origin, &stop), IndexLoadStopped);

    // The count works both ways: fewer pending means the load took a step after the stop, more
    // means the read that sets the flag never happened. A stop in Cf.db leaves 2, the next read
    // and the open of Cp.db; a stop in Cp.db leaves 1.
    EXPECT_EQ(platform::PendingFileFaults(), neverReached);
}

INSTANTIATE_TEST_SUITE_P(
    Points, LoadStopTest,
    testing::Values(StopCase{"before_the_load", nullptr, true},
                    StopCase{"before_the_load_unbound", nullptr, false},
                    StopCase{"in_the_file_list", u"Cf.db", true},
                    StopCase{"in_the_file_list_unbound", u"Cf.db", false},
                    StopCase{"in_the_folder_list", u"Cp.db", true},
                    StopCase{"in_the_folder_list_unbound", u"Cp.db", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A load with a stop flag that is never set reads the pair as one without.
TEST_F(IndexFilesTest, UnsetStopFlagChangesNothing) {
    // 8197 files make two full blocks and one of five records, so the flag is looked at several
    // times during the load.
    const Tfileinfos1 files = Numbered(u"file", 2 * 4096 + 5, 10), dirs = Numbered(u"dir", 300, 20);
    SaveIndex(folder.windows(), u'C', files, dirs, ScannedOrigin());
    std::atomic<bool> stop{false};
    Tfileinfos1 fileList, dirList;
    IndexOrigin origin;
    ASSERT_EQ(LoadIndex(folder.windows(), u'C', fileList, dirList, origin, &stop), IndexLoad::Loaded);
    ExpectSameList(fileList, files);
    ExpectSameList(dirList, dirs);
    ExpectOrigin(origin, ScannedOrigin());
}

// Changes applied in memory leave removed entries in place until a compaction; a file has no room
// for them, so a save writes only the entries left, in their order, whichever way it is made.
TEST_F(IndexFilesTest, RemovedEntriesAreNotSaved) {
    const Tfileinfos1 dirs = Numbered(u"dir", 30, 20);
    Tfileinfos1 files = Numbered(u"file", 100, 10);
    Tfileinfos1 left;
    // The expected list is collected before anything is removed. Positions 3, 10, 17 and so on up
    // to 94 are passed over: 14 entries, which leaves 86.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (i % 7 != 3) left.append(files.name(i).str(), files.fileReferenceNumber(i), files.parentFileReferenceNumber(i));
    for (std::size_t i = 3; i < files.size(); i += 7) files.remove(i);
    // Makes sure the removals are still waiting for a compaction; if remove had compacted by
    // itself, the saves below would prove nothing.
    ASSERT_NE(files.removedCount(), 0u);

    SaveIndex(folder.windows(), u'C', files, dirs, ScannedOrigin()); // from a const list
    EXPECT_NE(files.removedCount(), 0u);                            // which stays as it was
    Tfileinfos1 fileList, dirList;
    IndexOrigin loaded;
    ASSERT_EQ(LoadIndex(folder.windows(), u'C', fileList, dirList, loaded), IndexLoad::Loaded);
    ExpectSameList(fileList, left);

    state.IndexedDrive = u'C';
    // The save above left `files` uncompacted, so savedt gets a list that still has removed
    // entries to deal with.
    state.FileList = files;
    state.DirList = dirs;
    savedt(state); // compacts in place
    EXPECT_EQ(state.FileList.removedCount(), 0u);
    // The list in memory must match the file after the save, with the same entries in the same
    // order.
    ExpectSameList(state.FileList, left);
    ASSERT_EQ(LoadIndex(folder.windows(), u'C', fileList, dirList, loaded), IndexLoad::Loaded);
    ExpectSameList(fileList, left);
}

// A position file that is missing or not ours is no error: the pair loads as it always did, with
// its origin unknown.
TEST_F(IndexFilesTest, MissingOrForeignPositionFileLoadsThePairWithoutOrigin) {
    const Tfileinfos1 files = Numbered(u"file", 100, 10), dirs = Numbered(u"dir", 30, 20);
    // The same lists and origin under another drive letter: this position file is whole and fits
    // the bytes of the pair, so only the drive can give it away.
    SaveIndex(folder.windows(), u'D', files, dirs, ScannedOrigin()); // Ds.db: another drive's
    const Bytes otherDrives = ReadBytes(host("Ds.db"));
    SaveIndex(folder.windows(), u'C', files, dirs, ScannedOrigin());
    const Bytes good = ReadBytes(host("Cs.db"));
    // Each change yields a file that is not accepted as a position file at all, and the pair then
    // loads unbound. That includes the damaged binding: a fault within the position file counts as
    // foreign, while a whole one that does not match its pair leads to Incomplete, as the next
    // test shows.
    struct Case {
        const char* what;
        std::function<void()> change;
    } const cases[] = {
        {"missing", [&] { fs::remove(host("Cs.db")); }},
        {"empty", [&] { WriteBytes(host("Cs.db"), {}); }},
        {"one byte short", [&] { WriteBytes(host("Cs.db"), Bytes(good.begin(), good.end() - 1)); }},
        {"one byte more", [&] { WriteBytes(host("Cs.db"), good + Bytes{0}); }},
        {"another drive's", [&] { WriteBytes(host("Cs.db"), otherDrives); }},
        {"another magic", [&] { Bytes b = good; b[0] = 'X'; WriteBytes(host("Cs.db"), b); }},
        {"another version", [&] { Bytes b = good; b[8] = 9; WriteBytes(host("Cs.db"), b); }},
        {"a binding damaged", [&] { Bytes b = good; b[60] ^= 1; WriteBytes(host("Cs.db"), b); }},
        {"a folder of that name", [&] { fs::remove(host("Cs.db")); fs::create_directory(host("Cs.db")); }},
    };
    for (const Case& c : cases) {
        // Puts the good file back first, so each case differs from it by its own change only.
        WriteBytes(host("Cs.db"), good);
        c.change();
        Tfileinfos1 fileList, dirList;
        // Starts as a known origin, so the checks for Unknown below prove that the load resets it
        // and does not just leave it alone.
        IndexOrigin loaded = ScannedOrigin();
        ASSERT_EQ(LoadIndex(folder.windows(), u'C', fileList, dirList, loaded), IndexLoad::Loaded)
            << c.what;
        ExpectSameList(fileList, files);
        ExpectSameList(dirList, dirs);
        EXPECT_EQ(loaded.build, IndexBuild::Unknown) << c.what;
        EXPECT_FALSE(loaded.volumeSerialKnown) << c.what;
        // A folder in that place would keep the next case from writing its file.
        if (fs::is_directory(host("Cs.db"))) fs::remove(host("Cs.db"));
    }
}

// A pair that its position file does not bind was not saved together (a crash between the
// renames, a rename that failed, a file copied from elsewhere): it is not used.
TEST_F(IndexFilesTest, PairThatThePositionFileDoesNotBindIsRefused) {
    // Two saves of lists of the same sizes and name lengths: their files differ only in bytes.
    SaveIndex(folder.windows(), u'C', Numbered(u"aaa", 5000, 10), Numbered(u"ddd", 300, 20),
              ScannedOrigin());
    const Bytes f1 = ReadBytes(host("Cf.db")), p1 = ReadBytes(host("Cp.db")),
                s1 = ReadBytes(host("Cs.db"));
    SaveIndex(folder.windows(), u'C', Numbered(u"bbb", 5000, 10), Numbered(u"eee", 300, 20),
              ScannedOrigin());
    const Bytes f2 = ReadBytes(host("Cf.db")), p2 = ReadBytes(host("Cp.db")),
                s2 = ReadBytes(host("Cs.db"));
    // With equal sizes, a check of lengths alone could not tell the two saves apart; only the
    // contents can.
    ASSERT_EQ(f1.size(), f2.size());
    Bytes f2Changed = f2;
    // The last eight bytes of the file are the last record's parent number, and the third from the
    // end is its byte 5. The record's length and the file's size stay the same.
    f2Changed[f2.size() - 3] ^= 0x40; // the last record's parent number
    Bytes p2Changed = p2;
    // The first folder is named eee0, four bytes at offsets 1 to 4, so offset 5 is an unused byte
    // of the name field. A load would give the same entries with or without the change, yet the
    // pair must be refused: the binding covers all the bytes, not just those with a meaning.
    p2Changed[5] ^= 0x01;
    // Each case holds a full set of three files, so all three are written anew and nothing is left
    // over from the case before.
    struct Case {
        const char* what;
        Bytes f, p, s;
    } const cases[] = {
        {"the file list of the save before", f1, p2, s2},
        {"the folder file of the save before", f2, p1, s2},
        {"the position file of the save before (its rename failed)", f2, p2, s1},
        {"the file list one record short", Bytes(f2.begin(), f2.end() - 72), p2, s2},
        {"the folder file one record longer", f2, p2 + Bytes(p2.begin(), p2.begin() + 72), s2},
        {"one byte of the file list changed", f2Changed, p2, s2},
        {"one byte of the folder file changed", f2, p2Changed, s2},
    };
    for (const Case& c : cases) {
        WriteBytes(host("Cf.db"), c.f);
        WriteBytes(host("Cp.db"), c.p);
        WriteBytes(host("Cs.db"), c.s);
        // Stale entries in both lists, so the checks below show that a refused pair empties them.
        // The caller gets neither the old lists nor a mixed pair.
        Tfileinfos1 fileList = Numbered(u"stale", 3, 1), dirList = Numbered(u"stale", 3, 1);
        IndexOrigin loaded = ScannedOrigin();
        EXPECT_EQ(LoadIndex(folder.windows(), u'C', fileList, dirList, loaded),
                  IndexLoad::Incomplete)
            << c.what;
        EXPECT_TRUE(fileList.empty()) << c.what;
        EXPECT_TRUE(dirList.empty()) << c.what;
        EXPECT_EQ(loaded.build, IndexBuild::Unknown) << c.what;
    }
    // The three of one save, put back, load.
    for (const auto& [f, p, s] : {std::tuple{f1, p1, s1}, std::tuple{f2, p2, s2}}) {
        WriteBytes(host("Cf.db"), f);
        WriteBytes(host("Cp.db"), p);
        WriteBytes(host("Cs.db"), s);
        Tfileinfos1 fileList, dirList;
        IndexOrigin loaded;
        // Shows that the refusals came from the mixing: the same bytes load as soon as all three
        // belong to one save, including the older set.
        EXPECT_EQ(LoadIndex(folder.windows(), u'C', fileList, dirList, loaded), IndexLoad::Loaded);
        EXPECT_EQ(fileList.size(), 5000u);
    }
}

// --- failures of a save --------------------------------------------------------------------------

struct SaveFaultCase {
    const char* label;
    platform::FileFault fault;
    // The code the caller sees, which need not be the injected one: a short write is injected with
    // code 0 and arrives as 101.
    std::uint32_t code;
    std::u16string message; // "<path>" stands for the index file's path
};

void PrintTo(const SaveFaultCase& c, std::ostream* os) {
    *os << c.label;
}

class SaveFaultTest : public IndexFilesTest, public testing::WithParamInterface<SaveFaultCase> {};

TEST_P(SaveFaultTest, EarlierIndexStaysAndNoTemporaryFileRemains) {
    const SaveFaultCase& c = GetParam();
    // An earlier save of both files, then lists large enough for several blocks of records.
    state.FileList = Numbered(u"old", 10, 1);
    state.DirList = Numbered(u"olddir", 5, 1);
    savedt(state);
    const Bytes oldFiles = ReadBytes(host("Cf.db")), oldFolders = ReadBytes(host("Cp.db"));
    // 9000 records take three blocks of 4096, so a fault that skips the first write still has a
    // later one to hit.
    state.FileList = Numbered(u"new", 9000, 1);
    state.DirList = Numbered(u"newdir", 9000, 1);
    // Copies to compare with afterwards: a failed save must leave the lists in memory as they
    // were, so that it can be tried again.
    const Tfileinfos1 files = state.FileList, dirs = state.DirList;

    platform::InjectFileFault(c.fault);
    try {
        savedt(state);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, c.code);
        // The folder is different on each run, so the case table holds a marker and the real path
        // goes in here. Texts without the marker stay as they are.
        std::u16string message = c.message;
        const auto at = message.find(u"<path>");
        if (at != std::u16string::npos) message.replace(at, 6, path(u"Cf.db"));
        EXPECT_EQ(platform::ToUtf8(e.message()), platform::ToUtf8(message));
    }
    // Compared byte for byte, since an earlier index that had been opened for writing and cut
    // short would still exist under its name.
    EXPECT_EQ(ReadBytes(host("Cf.db")), oldFiles);
    EXPECT_EQ(ReadBytes(host("Cp.db")), oldFolders) << "the folder file was touched";
    EXPECT_EQ(FolderEntries(folder.host()), (std::vector<std::string>{"Cf.db", "Cp.db", "Cs.db"}));
    ExpectSameList(state.FileList, files);
    ExpectSameList(state.DirList, dirs);
    EXPECT_EQ(state.IndexedDrive, u'C');
}

// No fault here names a file, and the file list comes first in every step, so they all strike
// Cf.db; that is why the marker stands for its path. The short first write of 71 bytes stops one
// byte before the end of a record.
INSTANTIATE_TEST_SUITE_P(
    Steps, SaveFaultTest,
    testing::Values(
        SaveFaultCase{"OpenDenied", Fault(FileStep::Open, 5), 5, u"File access denied"},
        SaveFaultCase{"OpenPathNotFound", Fault(FileStep::Open, 3), 3,
                      u"Invalid file name - <path>"},
        SaveFaultCase{"OpenTooManyFiles", Fault(FileStep::Open, 4), 4, u"Too many open files"},
        SaveFaultCase{"OpenNotFound", Fault(FileStep::Open, 2), 2,
                      u"The specified file was not found"},
        SaveFaultCase{"DiskFullPartway", Fault(FileStep::Write, 112, 1), 112, u"I/O error 112"},
        SaveFaultCase{"ShortWritePartway", Fault(FileStep::Write, 0, 1, u"", 1000), 101,
                      u"Disk full"},
        SaveFaultCase{"ShortFirstWrite", Fault(FileStep::Write, 0, 0, u"", 71), 101, u"Disk full"},
        SaveFaultCase{"CloseFails", Fault(FileStep::Close, 1117), 1117, u"I/O error 1117"},
        SaveFaultCase{"ReplaceDenied", Fault(FileStep::Replace, 5), 5, u"File access denied"}),
    [](const testing::TestParamInfo<SaveFaultCase>& info) {
        return std::string(info.param.label);
    });

// Both files are written before either is replaced: a failure in the folder file keeps the
// earlier file list too, so the pair on disk never mixes two saves.
TEST_F(IndexFilesTest, FailureInFolderFileKeepsBothEarlierFiles) {
    state.FileList = Numbered(u"old", 10, 1);
    state.DirList = Numbered(u"olddir", 5, 1);
    savedt(state);
    const Bytes oldFiles = ReadBytes(host("Cf.db")), oldFolders = ReadBytes(host("Cp.db"));
    state.FileList = Numbered(u"new", 20, 1);
    state.DirList = Numbered(u"newdir", 20, 1);
    // Aimed at the folder file by name. By then the file list's temporary has been written, so
    // there is one to throw away without its ever replacing Cf.db.
    platform::InjectFileFault(Fault(FileStep::Write, 112, 0, u"Cp.db"));
    try {
        savedt(state);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 112u);
    }
    EXPECT_EQ(ReadBytes(host("Cp.db")), oldFolders);
    EXPECT_EQ(ReadBytes(host("Cf.db")), oldFiles);
    // Both temporaries must be gone, the finished one of the file list as well as the one whose
    // write failed.
    EXPECT_EQ(FolderEntries(folder.host()), (std::vector<std::string>{"Cf.db", "Cp.db", "Cs.db"}));
}

// The order of a save's steps: the folder file and the position file are written before the file
// list replaces its index file, and the three replacements come last, one after the other, the
// position file's last.
TEST_F(IndexFilesTest, BothTemporariesAreWrittenBeforeEitherReplacement) {
    state.FileList = Numbered(u"old", 10, 1);
    state.DirList = Numbered(u"olddir", 5, 1);
    savedt(state);
    const Bytes oldFiles = ReadBytes(host("Cf.db")), oldFolders = ReadBytes(host("Cp.db"));
    state.FileList = Numbered(u"new", 20, 1);
    state.DirList = Numbered(u"newdir", 20, 1);
    std::vector<std::string> seen; // at each step: the entries of the folder
    // Temporary names carry a process id and a counter that vary from run to run. Names longer
    // than five characters are cut to six and given a fixed ending, so Cf.db.123-1.tmp is noted as
    // Cf.db.tmp.
    auto look = [&] {
        std::string line;
        for (const std::string& name : FolderEntries(folder.host()))
            line += (name.size() > 5 ? name.substr(0, 6) + "tmp" : name) + " ";
        seen.push_back(line);
    };
    // Code 0 makes these observers and not failures: the action runs before the step, then the
    // step goes ahead as usual.
    platform::InjectFileFault({FileStep::Flush, 0, 0, u"Cp.db", 0, look});
    platform::InjectFileFault({FileStep::Replace, 0, 0, u"Cf.db", 0, look});
    platform::InjectFileFault({FileStep::Replace, 0, 0, u"Cp.db", 0, look});
    platform::InjectFileFault({FileStep::Replace, 0, 0, u"Cs.db", 0, look});
    savedt(state);
    // The first line, at the folder file's flush, has no temporary of the position file yet. From
    // the second on, each line shows one temporary fewer than the line before, as each look comes
    // just before its own replacement and after the previous one.
    EXPECT_EQ(seen, (std::vector<std::string>{"Cf.db Cf.db.tmp Cp.db Cp.db.tmp Cs.db ",
                                              "Cf.db Cf.db.tmp Cp.db Cp.db.tmp Cs.db Cs.db.tmp ",
                                              "Cf.db Cp.db Cp.db.tmp Cs.db Cs.db.tmp ",
                                              "Cf.db Cp.db Cs.db Cs.db.tmp "}));
    // Without this the test would also pass if the temporaries vanished and the earlier files
    // stayed.
    EXPECT_NE(ReadBytes(host("Cf.db")), oldFiles);
    EXPECT_NE(ReadBytes(host("Cp.db")), oldFolders);
    EXPECT_EQ(FolderEntries(folder.host()), (std::vector<std::string>{"Cf.db", "Cp.db", "Cs.db"}));
}

TEST_F(IndexFilesTest, ListTooLargeIsRefusedBeforeWriting) {
    const Tfileinfos1 before = Numbered(u"old", 2, 1);
    SaveIndexFile(path(u"Cf.db"), before, 1252);
    const Bytes old = ReadBytes(host("Cf.db"));
    try {
        // The last argument is the largest number of records allowed, lowered to 2 so that a list
        // of three is already too long.
        SaveIndexFile(path(u"Cf.db"), Numbered(u"new", 3, 1), 1252, 2);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 223u);
        EXPECT_EQ(e.message(), u"I/O error 223");
    }
    // Neither the earlier file nor the folder may show a trace of the refused save, not even a
    // temporary.
    EXPECT_EQ(ReadBytes(host("Cf.db")), old);
    EXPECT_EQ(FolderEntries(folder.host()), std::vector<std::string>{"Cf.db"});
    // At the limit the list is written.
    SaveIndexFile(path(u"Cf.db"), Numbered(u"new", 2, 1), 1252, 2);
    // The limit itself is still allowed: two records of 72 bytes.
    EXPECT_EQ(fs::file_size(host("Cf.db")), 144u);
}

TEST_F(IndexFilesTest, SavesLeaveNoTemporaryFiles) {
    state.FileList = Numbered(u"f", 5, 1);
    // The first save finds no files and the later ones replace existing ones; neither may leave
    // anything behind.
    for (int i = 0; i < 3; ++i)
        savedt(state);
    EXPECT_EQ(FolderEntries(folder.host()), (std::vector<std::string>{"Cf.db", "Cp.db", "Cs.db"}));
}

// --- temporary files left by an ended process ---------------------------------------------------

std::u16string Decimal(std::uint32_t v) {
    // Gives no leading zeros, which matters because the pattern for temporary names refuses them.
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

struct TemporaryNameCase {
    std::u16string name;
    bool matches;
    // Used only for names that match; for the others the test expects the caller's variable to
    // stay untouched.
    std::uint32_t processId;
};

// The pattern is one character for the drive, then f, p or s, then .db., the process id, a hyphen,
// a second number and .tmp, compared with regard to case except for the drive. Both numbers need
// at least one digit and may not have leading zeros, though 0 alone is allowed, and the id must
// fit in 32 bits: 4294967295 matches and 4294967296 does not.
TEST(IndexTemporaryNames, OnlyTheSavesOwnPatternMatches) {
    const TemporaryNameCase cases[] = {
        {u"Cf.db.123-1.tmp", true, 123},
        {u"Dp.db.4294967295-4294967295.tmp", true, 4294967295u},
        {u"cf.db.0-7.tmp", true, 0},
        {u"中p.db.77-12.tmp", true, 77},
        {u"Cs.db.5-6.tmp", true, 5},
        {u"Cs.db", false, 0},
        {u"CS.db.5-6.tmp", false, 0},
        {u"Cf.db", false, 0},
        {u"set.ini", false, 0},
        {u"Cf.db.123-1.tmp.x", false, 0},
        {u"Cf.db.123-1.TMP", false, 0},
        {u"Cf.db.123.tmp", false, 0},
        {u"Cf.db.-1.tmp", false, 0},
        {u"Cf.db.123-.tmp", false, 0},
        {u"Cf.db.123-1-1.tmp", false, 0},
        {u"Cf.db.0123-1.tmp", false, 0},
        {u"Cf.db.123-01.tmp", false, 0},
        {u"Cf.db.4294967296-1.tmp", false, 0},
        {u"Cf.db.12a-1.tmp", false, 0},
        {u"Cf.db.+1-1.tmp", false, 0},
        {u"CCf.db.1-1.tmp", false, 0},
        {u"f.db.1-1.tmp", false, 0},
        {u"Cx.db.1-1.tmp", false, 0},
        {u"Cf.dbx1-1.tmp", false, 0},
        {u"Cf.db.1-1xtmp", false, 0},
    };
    for (const TemporaryNameCase& c : cases) {
        // A marker value, so a function that writes the id before it has checked the whole name
        // would be noticed.
        std::uint32_t processId = 0xDEAD;
        EXPECT_EQ(IsIndexTemporaryName(c.name, processId), c.matches) << platform::ToUtf8(c.name);
        EXPECT_EQ(processId, c.matches ? c.processId : 0xDEADu) << platform::ToUtf8(c.name);
    }
}

TEST(IndexTemporaryNames, ProcessesTellRunningFromEnded) {
    EXPECT_TRUE(platform::ProcessRunning(platform::CurrentProcessId()));
    // Provides the id of a process that really ran and has ended, instead of a number picked in
    // the hope that no process has it.
    const FinishedProcess ended;
    EXPECT_FALSE(platform::ProcessRunning(ended.id()));
}

constexpr std::uint64_t kMinute = 60ull * 10000000ull; // in the system's 100-ns steps

// Sets the last write of the file `name` in `folder` to `age` before now.
void WrittenAgo(const TempFolder& folder, const std::u16string& name, std::uint64_t age) {
    // The age is unsigned and reaches only into the past. The test that needs a time ahead of the
    // clock sets the time itself.
    ASSERT_EQ(platform::SetLastWriteTime(folder.windows() + name, platform::CurrentFileTime() - age),
              0u)
        << platform::ToUtf8(name);
}

// The names in a folder, sorted, as UTF-8 (the host's narrow form need not hold them).
std::vector<std::string> Utf8Entries(const fs::path& folder) {
    // The order in which a folder is listed is not specified, so the names are sorted. The
    // expected names must be sorted as UTF-8 too, or the lists could differ in order alone.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(platform::ToUtf8(e.path().filename().u16string()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(IndexFilesTest, StartRemovesOnlyTemporariesOfEndedProcesses) {
    const FinishedProcess ended;
    const std::u16string gone = Decimal(ended.id());
    const std::u16string mine = Decimal(platform::CurrentProcessId());
    // Only the first three temporaries carry the id of an ended process in a name that fits the
    // pattern. The file of the running process and the three near misses each fail a single
    // condition.
    const std::u16string files[] = {
        u"Cf.db", u"Cp.db", u"set.ini",
        u"Cf.db." + gone + u"-1.tmp",       // removed
        u"Dp.db." + gone + u"-3.tmp",       // removed
        u"中f.db." + gone + u"-2.tmp",      // removed
        u"Cf.db." + mine + u"-9.tmp",       // a save of a running process
        u"Cf.db." + gone + u"-1.tmp.keep",  // not the pattern
        u"Cf.db." + gone + u".tmp",         // not the pattern
        u"other." + gone + u"-1.tmp",       // not the pattern
    };
    for (const std::u16string& name : files) {
        WriteBytes(LongHostPath(folder.host() / fs::path(name)), {1, 2, 3});
        // Every file here is made two hours old, so none of them is kept merely for being recent;
        // the name and the process decide.
        WrittenAgo(folder, name, 120 * kMinute);
    }
    // A folder of the pattern, and a file of the pattern inside a folder, stay.
    fs::create_directory(folder.host() / fs::path(u"Cp.db." + gone + u"-4.tmp"));
    // The search must not go into subfolders, so a matching file in here has to survive.
    fs::create_directory(folder.host() / "sub");
    WriteBytes(folder.host() / "sub" / fs::path(u"Cf.db." + gone + u"-5.tmp"), {1});

    // Called without a folder it works in the executable's folder, which SetUp has set to this
    // test's folder.
    RemoveStaleIndexTemporaries();

    std::vector<std::string> expected = {"Cf.db", "Cp.db", "set.ini", "sub"};
    for (const std::u16string& kept : {u"Cf.db." + mine + u"-9.tmp",
                                       u"Cf.db." + gone + u"-1.tmp.keep",
                                       u"Cf.db." + gone + u".tmp", u"other." + gone + u"-1.tmp",
                                       u"Cp.db." + gone + u"-4.tmp"})
        expected.push_back(platform::ToUtf8(kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Utf8Entries(folder.host()), expected);
    EXPECT_EQ(FolderEntries(folder.host() / "sub").size(), 1u);
    // A second start finds nothing more to remove.
    EXPECT_EQ(RemoveStaleIndexTemporaries(folder.windows()), 0u);
}

// A temporary is removed only when both hold: its process is gone and nobody has written it for
// an hour. A process id in the name may be another machine's, saving into the same folder.
TEST_F(IndexFilesTest, TemporaryIsRemovedOnlyWhenItsProcessIsGoneAndItIsAnHourOld) {
    const FinishedProcess ended;
    struct Case {
        bool processEnded;
        std::int64_t minutesAgo; // negative: ahead of this machine's clock
        bool removed;
    } const cases[] = {
        {true, 120, true},   {true, 61, true},   {true, 59, false}, {true, 1, false},
        {true, -30, false},  {false, 120, false}, {false, 1, false},
    };
    // The index also serves as the second number in the name, so each case has a file name of its
    // own even where the process id is the same.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const std::uint32_t id = c.processEnded ? ended.id() : platform::CurrentProcessId();
        const std::u16string name = u"Cs.db." + Decimal(id) + u"-" + Decimal(std::uint32_t(k)) + u".tmp";
        WriteBytes(LongHostPath(folder.host() / fs::path(name)), {1, 2, 3});
        // The product is worked out as signed and then converted, so a negative age wraps around
        // and the subtraction moves the time forward: -30 gives a time 30 minutes ahead of now.
        // Unsigned arithmetic wraps by definition, so this is exact.
        ASSERT_EQ(platform::SetLastWriteTime(
                      folder.windows() + name,
                      platform::CurrentFileTime() - std::uint64_t(c.minutesAgo * std::int64_t(kMinute))),
                  0u);
        // The call returns the number of files it removed. The folder never holds more than this
        // case's file, so the count can only be 0 or 1.
        EXPECT_EQ(RemoveStaleIndexTemporaries(folder.windows()), c.removed ? 1u : 0u) << "case " << k;
        EXPECT_EQ(fs::exists(folder.host() / fs::path(name)), !c.removed) << "case " << k;
        // Clears away a file that was kept, so it cannot be counted in the next case; for one
        // already removed the call does nothing.
        fs::remove(folder.host() / fs::path(name));
    }
}

TEST_F(IndexFilesTest, TemporaryOfASaveCutShortIsRemovedAtTheNextStart) {
    state.FileList = Numbered(u"f", 5, 1);
    savedt(state);
    const Bytes saved = ReadBytes(host("Cf.db"));
    // A process that ends in the middle of a save leaves its temporary file: here the temporary
    // of this process, renamed to carry the id of an ended one.
    const FinishedProcess ended;
    state.FileList = Numbered(u"g", 5000, 1);
    state.DirList = Numbered(u"d", 10, 1);
    fs::path left;
    // The action copies the temporary under the name an ended process would have given it. The
    // save goes on with its own temporary and removes that one when it fails below, so only the
    // copy is left.
    platform::InjectFileFault({FileStep::Flush, 0, 0, u"Cf.db", 0, [&] {
                                   for (const auto& e : fs::directory_iterator(folder.host()))
                                       if (e.path().extension() == ".tmp") left = e.path();
                                   fs::copy_file(left, folder.host() / ("Cf.db." +
                                                 std::to_string(ended.id()) + "-1.tmp"));
                               }});
    // Makes the save fail after the file list's temporary is complete and before any replacement,
    // so the earlier index stays in place.
    platform::InjectFileFault(Fault(FileStep::Write, 112, 0, u"Cp.db"));
    EXPECT_THROW(savedt(state), EInOutError);
    EXPECT_EQ(platform::PendingFileFaults(), 0u);
    // The three index files and the copied temporary; the failed save has removed its own.
    EXPECT_EQ(FolderEntries(folder.host()).size(), 4u);
    // Within the hour it may still be another machine's save under way.
    EXPECT_EQ(RemoveStaleIndexTemporaries(folder.windows()), 0u);
    // 61 minutes, just past the hour, and the file that was left alone a moment ago is now
    // removed.
    WrittenAgo(folder, u"Cf.db." + Decimal(ended.id()) + u"-1.tmp", 61 * kMinute);
    EXPECT_EQ(RemoveStaleIndexTemporaries(folder.windows()), 1u);
    EXPECT_EQ(FolderEntries(folder.host()), (std::vector<std::string>{"Cf.db", "Cp.db", "Cs.db"}));
    // The index from the first save has come through the broken save and the removal unchanged.
    EXPECT_EQ(ReadBytes(host("Cf.db")), saved);
}

// --- failures of a load --------------------------------------------------------------------------

constexpr std::size_t kFileRecords = 5000; // more than one block of records
// The number of records a load reads at a time, on which the expected counts rest: 5000 records
// are a block of 4096 and one of 904. If the reader's block size changes, this has to follow.
constexpr std::size_t kBlock = 4096;

struct LoadFaultCase {
    const char* label;
    platform::FileFault fault;
    std::uint32_t code;
    std::u16string message;
    // How many leading records of each file are loaded afterwards; nullopt: the list is unchanged.
    std::optional<std::size_t> filesLoaded;
    // Set only when the load got as far as reading the folder file; a failure in the file list
    // leaves the folders unchanged.
    std::optional<std::size_t> foldersLoaded;
};

void PrintTo(const LoadFaultCase& c, std::ostream* os) {
    *os << c.label;
}

class LoadFaultTest : public IndexFilesTest,
                      public testing::WithParamInterface<std::tuple<LoadFaultCase, std::size_t>> {};

// The list holds its records up to `loaded`, then what it held before up to the file's count,
// then empty entries.
void ExpectMixed(const Tfileinfos1& list, const Tfileinfos1& file, const Tfileinfos1& before,
                 std::size_t loaded) {
    // The list already has the file's full count even when the reading broke off, because it is
    // resized before the first block is read.
    ASSERT_EQ(list.size(), file.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // With 4096 records loaded, 4500 entries held before and 5000 in the file, entries 0 to
        // 4095 come from the file, 4096 to 4499 are the earlier ones and 4500 to 4999 are empty.
        const TFileInfo1 expected = i < loaded          ? file[i]
                                    : i < before.size() ? before[i]
                                                        : TFileInfo1{};
        ASSERT_EQ(list[i], expected) << "element " << i;
    }
}

TEST_P(LoadFaultTest, ListsHoldWhatWasReadThenWhatTheyHeld) {
    const auto& [c, before] = GetParam();
    const Tfileinfos1 files = Numbered(u"file", kFileRecords, 10);
    // More than one block as well, so a failure in the folder file's second read leaves a first
    // block that did load.
    const Tfileinfos1 dirs = Numbered(u"dir", 7000, 20);
    // Saved one file at a time, which writes no position file. The pair is therefore read unbound.
    SaveIndexFile(path(u"Cf.db"), files, 1252);
    SaveIndexFile(path(u"Cp.db"), dirs, 1252);
    // Both lists start with the same number of entries, the second test parameter, so every fault
    // meets an empty, a shorter and a longer list.
    state.FileList = Numbered(u"stale", before, 99);
    state.DirList = Numbered(u"staledir", before, 99);
    const Tfileinfos1 oldFiles = state.FileList, oldDirs = state.DirList;

    platform::InjectFileFault(c.fault);
    try {
        loaddt(state);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, c.code);
        std::u16string message = c.message;
        const auto at = message.find(u"<path>");
        if (at != std::u16string::npos) message.replace(at, 6, path(u"Cf.db"));
        EXPECT_EQ(platform::ToUtf8(e.message()), platform::ToUtf8(message));
    }
    // No value and 0 mean different things. Without a value the list keeps its old size and
    // entries, as when the open fails; 0 means it was already resized to the file's count but no
    // record was read into it.
    if (c.filesLoaded) {
        ExpectMixed(state.FileList, files, oldFiles, *c.filesLoaded);
    } else {
        ExpectSameList(state.FileList, oldFiles);
    }
    if (c.foldersLoaded) {
        ExpectMixed(state.DirList, dirs, oldDirs, *c.foldersLoaded);
    } else {
        ExpectSameList(state.DirList, oldDirs);
    }
}

// A short read of 100 bytes holds one whole record and 28 bytes of the next, so one record is kept
// and the load ends with code 100. A read that gives nothing while the file goes on ends the same
// way. A failed close counts as an error even though all the records are in, and the folder file
// is then not read.
INSTANTIATE_TEST_SUITE_P(
    Steps, LoadFaultTest,
    testing::Combine(
        testing::Values(
            LoadFaultCase{"OpenNotFound",
                          Fault(FileStep::Open, 2),
                          2,
                          u"The specified file was not found",
                          {},
                          {}},
            LoadFaultCase{"OpenDenied", Fault(FileStep::Open, 5), 5, u"File access denied", {}, {}},
            LoadFaultCase{"OpenInvalidName",
                          Fault(FileStep::Open, 3),
                          3,
                          u"Invalid file name - <path>",
                          {},
                          {}},
            LoadFaultCase{
                "FirstSizeFails", Fault(FileStep::Size, 1117), 1117, u"I/O error 1117", {}, {}},
            LoadFaultCase{
                "EndTestSizeFails", Fault(FileStep::Size, 1117, 1), 1117, u"I/O error 1117", 0, {}},
            LoadFaultCase{"SecondBlockPositionFails",
                          Fault(FileStep::Position, 6, 1),
                          6,
                          u"I/O error 6",
                          kBlock,
                          {}},
            LoadFaultCase{
                "FirstReadFails", Fault(FileStep::Read, 1117), 1117, u"I/O error 1117", 0, {}},
            LoadFaultCase{
                "SecondReadFails", Fault(FileStep::Read, 23, 1), 23, u"I/O error 23", kBlock, {}},
            LoadFaultCase{"ShortReadMidRecord",
                          Fault(FileStep::Read, 0, 0, u"", 100),
                          100,
                          u"Read beyond end of file",
                          1,
                          {}},
            LoadFaultCase{"NothingReadBeforeEnd",
                          Fault(FileStep::Read, 0, 1, u"", 0),
                          100,
                          u"Read beyond end of file",
                          kBlock,
                          {}},
            LoadFaultCase{"CloseFails",
                          Fault(FileStep::Close, 1117),
                          1117,
                          u"I/O error 1117",
                          kFileRecords,
                          {}},
            LoadFaultCase{"FolderFileOpenFails",
                          Fault(FileStep::Open, 5, 0, u"Cp.db"),
                          5,
                          u"File access denied",
                          kFileRecords,
                          {}},
            LoadFaultCase{"FolderFileSecondReadFails", Fault(FileStep::Read, 1117, 1, u"Cp.db"),
                          1117, u"I/O error 1117", kFileRecords, kBlock}),
        // What the lists held before: nothing, fewer entries than the files, more.
        testing::Values(std::size_t(0), std::size_t(4500), std::size_t(8000))),
    [](const testing::TestParamInfo<std::tuple<LoadFaultCase, std::size_t>>& info) {
        // Each label occurs once for each earlier list size, so the size goes into the name to
        // keep the names unique.
        return std::string(std::get<0>(info.param).label) + "_" +
               std::to_string(std::get<1>(info.param));
    });

// A short read of whole records is no error: the end test then decides.
TEST_F(IndexFilesTest, ShortReadOfWholeRecordsGoesOn) {
    const Tfileinfos1 files = Numbered(u"file", 300, 10);
    SaveIndexFile(path(u"Cf.db"), files, 1252);
    // 504 bytes are exactly seven records. The remaining 293 have to come from further reads that
    // start where this one ended, not at the next full block.
    platform::InjectFileFault(Fault(FileStep::Read, 0, 0, u"", 72 * 7));
    Tfileinfos1 back;
    LoadIndexFile(path(u"Cf.db"), back, 1252);
    ExpectSameList(back, files);
}

// --- paths beyond 259 code units -----------------------------------------------------------------

TEST_F(IndexFilesTest, LongExecutableFolderWorks) {
    fs::path deep = folder.host();
    std::u16string windows = folder.windows();
    // Each round adds a folder of 40 characters and a backslash until the path has at least 300
    // units, past the usual limit of 259. Both forms of the path grow together, so they go on
    // naming the same folder.
    while (windows.size() < 300) {
        const std::string part(40, 'd');
        deep /= part;
        windows += std::u16string(part.begin(), part.end()) + u"\\";
    }
    fs::create_directories(LongHostPath(deep));
    // Replaces the name set by SetUp, so savedt and loaddt now work in the deep folder.
    platform::SetModuleFileNameForTests(windows + u"qlxq.exe");
    state.FileList = Numbered(u"f", 50, 1);
    state.DirList = Numbered(u"d", 5, 1);
    const Tfileinfos1 files = state.FileList, dirs = state.DirList;
    savedt(state);
    // Emptied so that the comparison below can succeed only through entries read from the files.
    state.FileList.clear();
    state.DirList.clear();
    ASSERT_EQ(loaddt(state), IndexLoad::Loaded);
    ExpectSameList(state.FileList, files);
    ExpectSameList(state.DirList, dirs);
    // Through the file layer: the host's own functions may not list a folder this deep.
    EXPECT_TRUE(IndexFileExists(windows + u"Cf.db"));
    EXPECT_TRUE(IndexFileExists(windows + u"Cp.db"));
}

// --- the corpus of the independent generator -----------------------------------------------------

class CorpusTest : public IndexFilesTest, public testing::WithParamInterface<std::uint32_t> {};

// Loading the generator's index files and saving them again gives the same bytes, and a second
// load the same lists.
TEST_P(CorpusTest, LoadAndSaveReproduceTheGeneratorsFiles) {
    // The generator is a separate program; where it is absent, or fails to run below, the test is
    // skipped and does not count as failed.
    if (!corpus::GeneratorPath()) GTEST_SKIP() << corpus::GeneratorMissingReason();
    const std::uint32_t codePage = GetParam();
    std::string dir;
    try {
        dir = corpus::Generate(20000, codePage == 936 ? "--codepage 936" : "");
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    const corpus::Manifest manifest = corpus::ReadManifest(dir);
    for (const char* name : {"Cf.db", "Cp.db"}) {
        const std::u16string source = WindowsPath(fs::path(dir) / name);
        Tfileinfos1 list;
        LoadIndexFile(source, list, codePage);
        // The second letter of the name tells the two files apart, f or p, and picks the matching
        // count from the manifest.
        EXPECT_EQ(list.size(), name[1] == 'f' ? manifest.files : manifest.folders);
        // Takes the five characters of the name, all ASCII, so widening them one by one is exact.
        const std::u16string copy = folder.windows() + std::u16string(name, name + 5);
        SaveIndexFile(copy, list, codePage);
        const Bytes original = ReadBytes(fs::path(dir) / name);
        const Bytes saved = ReadBytes(HostPath(copy));
        ASSERT_EQ(saved.size(), original.size()) << name;
        // Byte for byte, except where a double-byte character lost its trail byte at the 50-byte
        // limit: what the load made of the lone lead byte is saved in its place.
        std::size_t cutCharacters = 0;
        for (std::size_t at = 0; at < saved.size(); at += 72) {
            // Goes record by record, so that each difference can be judged within its own 72
            // bytes.
            if (std::equal(saved.begin() + at, saved.begin() + at + 72, original.begin() + at))
                continue;
            ASSERT_EQ(codePage, 936u) << name << " record " << at / 72;
            // Only a full name field can end in half a character, so a difference in a shorter
            // name is a real error.
            ASSERT_EQ(original[at], 50) << name << " record " << at / 72;
            // Everything but offset 50 must agree: offsets 0 to 49 are the length and the first 49
            // name bytes, and 51 to 71 the gap and both numbers. Offset 50 is the last name byte,
            // where a lone lead byte ends up.
            ASSERT_TRUE(
                std::equal(saved.begin() + at, saved.begin() + at + 50, original.begin() + at) &&
                std::equal(saved.begin() + at + 51, saved.begin() + at + 72,
                           original.begin() + at + 51))
                << name << " record " << at / 72;
            ++cutCharacters;
        }
        if (codePage == 1252) {
            // In a single-byte code page no character can be cut in half, so not one record may
            // differ.
            EXPECT_EQ(cutCharacters, 0u);
        }
        Tfileinfos1 again;
        LoadIndexFile(copy, again, codePage);
        // Holds for the cut names too: whatever the lone byte was loaded as must survive another
        // save and load unchanged.
        ExpectSameList(again, list);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(CodePages, CorpusTest, testing::Values(1252u, 936u));

} // namespace

namespace {

// The file changes while it is read: the end test and the count taken at the start decide.
TEST_F(IndexFilesTest, FileThatShrinksWhileReadEndsTheLoadQuietly) {
    const Tfileinfos1 files = Numbered(u"file", kFileRecords, 10);
    SaveIndexFile(path(u"Cf.db"), files, 1252);
    const Tfileinfos1 before = Numbered(u"stale", 4500, 99);
    Tfileinfos1 list = before;
    // Captured by value in the action below, which the fault keeps and runs later, during the
    // load.
    const fs::path file = host("Cf.db");
    // Before the second block: the file is cut to 100 records.
    platform::FileFault shrink = Fault(FileStep::Read, 0, 1, u"", UINT32_MAX);
    // The next block would start at byte 4096 * 72 = 294912, far beyond the new end at 7200, so
    // the read gives nothing. The end test then finds the file at its end and the load stops
    // without an error, unlike a read that gives nothing while the file goes on.
    shrink.action = [file] { fs::resize_file(file, 100 * 72); };
    platform::InjectFileFault(shrink);
    LoadIndexFile(path(u"Cf.db"), list, 1252);
    EXPECT_EQ(platform::PendingFileFaults(), 0u);
    // The list keeps the count of 5000 taken at the start: one block from the file, then the
    // earlier entries 4096 to 4499, then empty ones.
    ExpectMixed(list, files, before, kBlock);
}

TEST_F(IndexFilesTest, FileThatGrowsWhileReadGivesNoMoreThanItsCount) {
    const Tfileinfos1 files = Numbered(u"file", 10, 10);
    SaveIndexFile(path(u"Cf.db"), files, 1252);
    const fs::path file = host("Cf.db");
    platform::FileFault grow = Fault(FileStep::Read, 0, 0, u"", UINT32_MAX);
    // The file grows from 10 to 50 records after its size was taken and before the first read. The
    // bytes added are not records of the list, so the count from the start must limit what is
    // read.
    grow.action = [file] { fs::resize_file(file, 50 * 72); };
    platform::InjectFileFault(grow);
    Tfileinfos1 list;
    LoadIndexFile(path(u"Cf.db"), list, 1252);
    EXPECT_EQ(platform::PendingFileFaults(), 0u);
    // The sizes are compared first, so even one record beyond the ten fails here.
    ExpectSameList(list, files);
}

} // namespace
