// The fault run: a save and a load of both index files and their position file with each file step
// failing in turn, in each file. Whatever step fails, the error reaches the caller with its code
// and message, and the three files on disk stay consistent: either they load afterwards, giving
// the lists last saved in full, or the position file binds another pair and the load refuses the
// mixed pair as incomplete. A save writes all three before it replaces any, so a failure while
// writing leaves all three as they were; only the replacements after the file list's can fail
// after it has been replaced, and the earlier position file, renamed last, then binds the earlier
// pair.
#include "mainwindow/index_files.h"

#include "mainwindow/in_out_error.h"
#include "mainwindow/search_state.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The index and the results the code under test works on.
SearchState state;

using platform::FileFault;
using platform::FileStep;

enum class Run { Save, Load };
enum class Which { Earlier, Newer }; // which lists a file holds after the run

struct FaultRunCase {
    const char* label;
    Run run;
    std::vector<FileFault> faults;
    std::uint32_t code;
    std::u16string message; // "<path>" stands for the failing file's path
    const char16_t* failingFile;
    Which filesAfter;
    bool temporaryMayStay; // the temporary file's removal itself fails
    Which foldersAfter = Which::Earlier;
};

void PrintTo(const FaultRunCase& c, std::ostream* os) {
    *os << c.label;
}

FileFault Fails(FileStep step, std::uint32_t code, const char16_t* file, std::uint32_t skip = 0,
                std::uint32_t shortBytes = 0) {
    return FileFault{step, code, skip, file, shortBytes, {}};
}

// Enough entries for two blocks of records, so faults can also hit a later call of a step.
Tfileinfos1 Entries(const std::u16string& prefix, std::uint64_t base) {
    Tfileinfos1 list;
    for (std::size_t i = 0; i < 5000; ++i)
        list.append(prefix + std::u16string(1, char16_t(u'a' + i % 26)), base + i, base + i / 9);
    return list;
}

void ExpectLists(const Tfileinfos1& actual, const Tfileinfos1& expected, const char* which) {
    ASSERT_EQ(actual.size(), expected.size()) << which;
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << which << " element " << i;
}

std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end()); // the messages and paths here are ASCII
}

class IndexFilesFaultRun : public testing::TestWithParam<FaultRunCase> {
  protected:
    void SetUp() override {
        platform::SetModuleFileNameForTests(folder.windows() + u"qlxq.exe");
        platform::SetAnsiCodePageForTests(1252);
        platform::ClearFileFaults();
        state.IndexedDrive = u'D';
    }
    void TearDown() override {
        platform::ClearFileFaults();
        platform::SetModuleFileNameForTests(u"");
        platform::SetAnsiCodePageForTests(0);
        state.FileList.clear();
        state.DirList.clear();
        state.IndexedDrive = u'A';
    }
    TempFolder folder;
};

TEST_P(IndexFilesFaultRun, ErrorReachesTheCallerAndTheIndexStaysWhole) {
    const FaultRunCase& c = GetParam();
    const Tfileinfos1 earlierFiles = Entries(u"old", 100), earlierDirs = Entries(u"olddir", 20000);
    const Tfileinfos1 newerFiles = Entries(u"new", 40000), newerDirs = Entries(u"newdir", 60000);
    state.FileList = earlierFiles;
    state.DirList = earlierDirs;
    savedt(state);
    const auto earlierF = ReadBytes(folder.host() / "Df.db");
    const auto earlierP = ReadBytes(folder.host() / "Dp.db");
    const auto earlierS = ReadBytes(folder.host() / "Ds.db");
    state.FileList = newerFiles; // a save writes these; a load replaces them
    state.DirList = newerDirs;

    for (const FileFault& f : c.faults)
        platform::InjectFileFault(f);
    try {
        c.run == Run::Save ? savedt(state) : void(loaddt(state));
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, c.code);
        std::u16string message = c.message;
        if (const auto at = message.find(u"<path>"); at != std::u16string::npos)
            message.replace(at, 6, folder.windows() + c.failingFile);
        EXPECT_EQ(Narrow(e.message()), Narrow(message));
    }
    EXPECT_EQ(platform::PendingFileFaults(), 0u) << "a fault never fired";
    platform::ClearFileFaults();

    // The folder file is replaced by a failed run only when the position file's replacement
    // failed; the file list only by a save that got as far as replacing the folder file. The
    // position file is never replaced by a failed run.
    if (c.foldersAfter == Which::Earlier) {
        EXPECT_EQ(ReadBytes(folder.host() / "Dp.db"), earlierP);
    }
    if (c.filesAfter == Which::Earlier) {
        EXPECT_EQ(ReadBytes(folder.host() / "Df.db"), earlierF);
    }
    EXPECT_EQ(ReadBytes(folder.host() / "Ds.db"), earlierS);
    if (!c.temporaryMayStay) {
        EXPECT_EQ(FolderEntries(folder.host()),
                  (std::vector<std::string>{"Df.db", "Dp.db", "Ds.db"}));
    }

    state.FileList = newerFiles;
    state.DirList = newerDirs;
    if (c.filesAfter == Which::Earlier && c.foldersAfter == Which::Earlier) {
        ASSERT_EQ(loaddt(state), IndexLoad::Loaded);
        ExpectLists(state.FileList, earlierFiles, "files");
        ExpectLists(state.DirList, earlierDirs, "folders");
    } else {
        // The earlier position file beside a pair that is partly or wholly newer: not used.
        IndexOrigin origin;
        EXPECT_EQ(LoadIndex(folder.windows(), u'D', state.FileList, state.DirList, origin),
                  IndexLoad::Incomplete);
        EXPECT_TRUE(state.FileList.empty());
        EXPECT_TRUE(state.DirList.empty());
    }
}

constexpr const char16_t* kF = u"Df.db";
constexpr const char16_t* kP = u"Dp.db";
constexpr const char16_t* kS = u"Ds.db";

INSTANTIATE_TEST_SUITE_P(
    EveryStep, IndexFilesFaultRun,
    testing::Values(
        // Saves: the file list's steps, then the folder file's, then the two replacements.
        FaultRunCase{"SaveOpen", Run::Save, {Fails(FileStep::Open, 5, kF)}, 5,
                     u"File access denied", kF, Which::Earlier, false},
        FaultRunCase{"SaveWrite", Run::Save, {Fails(FileStep::Write, 112, kF, 1)}, 112,
                     u"I/O error 112", kF, Which::Earlier, false},
        FaultRunCase{"SaveShortWrite", Run::Save, {Fails(FileStep::Write, 0, kF, 0, 700)}, 101,
                     u"Disk full", kF, Which::Earlier, false},
        FaultRunCase{"SaveFlush", Run::Save, {Fails(FileStep::Flush, 1117, kF)}, 1117,
                     u"I/O error 1117", kF, Which::Earlier, false},
        FaultRunCase{"SaveClose", Run::Save, {Fails(FileStep::Close, 1117, kF)}, 1117,
                     u"I/O error 1117", kF, Which::Earlier, false},
        FaultRunCase{"SaveRename", Run::Save, {Fails(FileStep::Replace, 32, kF)}, 32,
                     u"I/O error 32", kF, Which::Earlier, false},
        FaultRunCase{"SaveWriteAndCleanUp", Run::Save,
                     {Fails(FileStep::Write, 112, kF), Fails(FileStep::Remove, 5, kF)}, 112,
                     u"I/O error 112", kF, Which::Earlier, true},
        FaultRunCase{"SaveFoldersOpen", Run::Save, {Fails(FileStep::Open, 3, kP)}, 3,
                     u"Invalid file name - <path>", kP, Which::Earlier, false},
        FaultRunCase{"SaveFoldersWrite", Run::Save, {Fails(FileStep::Write, 112, kP, 1)}, 112,
                     u"I/O error 112", kP, Which::Earlier, false},
        FaultRunCase{"SaveFoldersShortWrite", Run::Save, {Fails(FileStep::Write, 0, kP, 1, 72)},
                     101, u"Disk full", kP, Which::Earlier, false},
        FaultRunCase{"SaveFoldersFlush", Run::Save, {Fails(FileStep::Flush, 112, kP)}, 112,
                     u"I/O error 112", kP, Which::Earlier, false},
        FaultRunCase{"SaveFoldersClose", Run::Save, {Fails(FileStep::Close, 1117, kP)}, 1117,
                     u"I/O error 1117", kP, Which::Earlier, false},
        FaultRunCase{"SaveFoldersWriteAndCleanUp", Run::Save,
                     {Fails(FileStep::Write, 112, kP), Fails(FileStep::Remove, 5, kF)}, 112,
                     u"I/O error 112", kP, Which::Earlier, true},
        FaultRunCase{"SaveFoldersRename", Run::Save, {Fails(FileStep::Replace, 5, kP)}, 5,
                     u"File access denied", kP, Which::Newer, false},
        // The position file's steps, and its replacement after both index files'.
        FaultRunCase{"SavePositionOpen", Run::Save, {Fails(FileStep::Open, 5, kS)}, 5,
                     u"File access denied", kS, Which::Earlier, false},
        FaultRunCase{"SavePositionWrite", Run::Save, {Fails(FileStep::Write, 112, kS)}, 112,
                     u"I/O error 112", kS, Which::Earlier, false},
        FaultRunCase{"SavePositionShortWrite", Run::Save, {Fails(FileStep::Write, 0, kS, 0, 40)},
                     101, u"Disk full", kS, Which::Earlier, false},
        FaultRunCase{"SavePositionFlush", Run::Save, {Fails(FileStep::Flush, 1117, kS)}, 1117,
                     u"I/O error 1117", kS, Which::Earlier, false},
        FaultRunCase{"SavePositionClose", Run::Save, {Fails(FileStep::Close, 1117, kS)}, 1117,
                     u"I/O error 1117", kS, Which::Earlier, false},
        FaultRunCase{"SavePositionWriteAndCleanUp", Run::Save,
                     {Fails(FileStep::Write, 112, kS), Fails(FileStep::Remove, 5, kP)}, 112,
                     u"I/O error 112", kS, Which::Earlier, true},
        FaultRunCase{"SavePositionRename", Run::Save, {Fails(FileStep::Replace, 32, kS)}, 32,
                     u"I/O error 32", kS, Which::Newer, false, Which::Newer},
        // Loads: every step of either file.
        FaultRunCase{"LoadOpen", Run::Load, {Fails(FileStep::Open, 4, kF)}, 4,
                     u"Too many open files", kF, Which::Earlier, false},
        FaultRunCase{"LoadSize", Run::Load, {Fails(FileStep::Size, 1117, kF)}, 1117,
                     u"I/O error 1117", kF, Which::Earlier, false},
        FaultRunCase{"LoadPosition", Run::Load, {Fails(FileStep::Position, 6, kF, 1)}, 6,
                     u"I/O error 6", kF, Which::Earlier, false},
        FaultRunCase{"LoadRead", Run::Load, {Fails(FileStep::Read, 23, kF, 1)}, 23,
                     u"I/O error 23", kF, Which::Earlier, false},
        FaultRunCase{"LoadShortRead", Run::Load, {Fails(FileStep::Read, 0, kF, 0, 100)}, 100,
                     u"Read beyond end of file", kF, Which::Earlier, false},
        FaultRunCase{"LoadClose", Run::Load, {Fails(FileStep::Close, 1117, kF)}, 1117,
                     u"I/O error 1117", kF, Which::Earlier, false},
        FaultRunCase{"LoadFoldersOpen", Run::Load, {Fails(FileStep::Open, 2, kP)}, 2,
                     u"The specified file was not found", kP, Which::Earlier, false},
        FaultRunCase{"LoadFoldersSize", Run::Load, {Fails(FileStep::Size, 1117, kP, 1)}, 1117,
                     u"I/O error 1117", kP, Which::Earlier, false},
        FaultRunCase{"LoadFoldersRead", Run::Load, {Fails(FileStep::Read, 5, kP)}, 5,
                     u"File access denied", kP, Which::Earlier, false},
        FaultRunCase{"LoadFoldersClose", Run::Load, {Fails(FileStep::Close, 1117, kP)}, 1117,
                     u"I/O error 1117", kP, Which::Earlier, false},
        FaultRunCase{"LoadPositionOpen", Run::Load, {Fails(FileStep::Open, 5, kS)}, 5,
                     u"File access denied", kS, Which::Earlier, false},
        FaultRunCase{"LoadPositionSize", Run::Load, {Fails(FileStep::Size, 1117, kS)}, 1117,
                     u"I/O error 1117", kS, Which::Earlier, false},
        FaultRunCase{"LoadPositionRead", Run::Load, {Fails(FileStep::Read, 23, kS)}, 23,
                     u"I/O error 23", kS, Which::Earlier, false},
        FaultRunCase{"LoadPositionClose", Run::Load, {Fails(FileStep::Close, 1117, kS)}, 1117,
                     u"I/O error 1117", kS, Which::Earlier, false}),
    [](const testing::TestParamInfo<FaultRunCase>& info) { return std::string(info.param.label); });

} // namespace
