// The folder walk over real temporary trees, through the native listing (readdir, inode numbers as
// ids). What it must find is what `find` lists for the same tree.
#include "scan/assigned_reference.h"
#include "platform/folder_listing.h"
#include "platform/folder_reads.h"
#include "scan/folder_walk.h"
#include "support/folder_lister_stub.h"
#include "support/temp_folder.h"
#include "support/walk_paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <new>
#include <stdexcept>
#include <tuple>
#include <unordered_set>

namespace fs = std::filesystem;
using walkpaths::Delivered;
using walkpaths::PathEntry;

namespace {

void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// A tree with what makes a walk go wrong: names that are not ASCII, a wide folder, a deep chain,
// links that lead back up, a file with three names, a dangling link, an empty folder.
void MakeTree(const fs::path& root) {
    Touch(root / u8"中文文件夹" / u8"报告.txt");
    Touch(root / u8"中文文件夹" / u8"子目录" / u8"数据.csv");
    Touch(root / u8"café" / u8"résumé.doc");
    fs::create_directories(root / u8"naïve Ünïcödé");
    for (int i = 0; i < 2000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        Touch(root / "wide" / name);
    }
    fs::path deep = root / "deep";
    for (int level = 1; level <= 40; ++level) deep /= "level" + std::to_string(level);
    Touch(deep / "bottom.txt");
    fs::create_directories(root / "loop" / "inner");
    fs::create_directory_symlink("..", root / "loop" / "inner" / "back");
    fs::create_directory_symlink(".", root / "loop" / "self");
    fs::create_symlink("nowhere", root / "dangling");
    Touch(root / "links" / "original.txt");
    fs::create_hard_link(root / "links" / "original.txt", root / "links" / "second.txt");
    fs::create_directories(root / "other");
    fs::create_hard_link(root / "links" / "original.txt", root / "other" / "third.txt");
    fs::create_directories(root / "empty");
}

// What `find` lists under `root`, without following links: each path relative to the root, "\"
// between names, a folder being whatever leads to a folder (as a link to one is listed).
std::vector<PathEntry> FindTree(const fs::path& root) {
    const std::string command = "find '" + root.string() + "' -mindepth 1 -printf '%P\\t%Y\\n'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("find did not start");
    std::vector<PathEntry> out;
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t n;
    while ((n = ::getline(&line, &capacity, pipe)) > 0) {
        std::string text(line, std::size_t(n));
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const std::size_t tab = text.rfind('\t');
        std::u16string path = walkpaths::Utf16(text.substr(0, tab));
        for (char16_t& c : path)
            if (c == u'/') c = u'\\';
        out.push_back({path, text.substr(tab + 1) == "d"});
    }
    std::free(line);
    if (::pclose(pipe) != 0) throw std::runtime_error("find failed");
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<PathEntry> Without(std::vector<PathEntry> paths, const std::u16string& folder) {
    std::erase_if(paths, [&](const PathEntry& p) { return p.path.rfind(folder + u"\\", 0) == 0; });
    return paths;
}

std::uint64_t Inode(const fs::path& p) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) return 0;
    return st.st_ino;
}

// The walk reads one folder at a time, or several at once (FolderReadsAhead); every test of a
// tree that does not change while it is walked runs at both degrees, and must see the same.
constexpr unsigned kDegrees[] = {1, platform::kFoldersReadAtOnce};

class WalkedTree : public testing::Test {
  protected:
    void SetUp() override {
        MakeTree(tree.host());
        expected = FindTree(tree.host());
    }
    void TearDown() override { platform::SetFoldersReadAtOnce(previous_); }
    void ReadAtOnce(unsigned n) {
        atOnce = n;
        previous_ = platform::SetFoldersReadAtOnce(n);
    }
    // Hooks for a walk at the test's degree.
    FolderListerHooks Hooks() const {
        FolderListerHooks hooks;
        hooks.foldersReadAtOnce = atOnce;
        return hooks;
    }
    TempFolder tree;
    std::vector<PathEntry> expected;
    unsigned atOnce = 1;

  private:
    unsigned previous_ = 0;
};

std::string DegreeName(unsigned n) { return n == 1 ? "one_at_a_time" : std::to_string(n) + "_at_once"; }

class FolderWalkNative : public WalkedTree, public testing::WithParamInterface<unsigned> {
  protected:
    void SetUp() override {
        WalkedTree::SetUp();
        ReadAtOnce(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Degrees, FolderWalkNative, testing::ValuesIn(kDegrees),
                         [](const auto& info) { return DegreeName(info.param); });

// A table of cases, each at both degrees.
template <typename Case>
class CaseAtEachDegree : public WalkedTree,
                         public testing::WithParamInterface<std::tuple<Case, unsigned>> {
  protected:
    void SetUp() override {
        WalkedTree::SetUp();
        ReadAtOnce(std::get<1>(this->GetParam()));
    }
    const Case& Param() const { return std::get<0>(this->GetParam()); }
};

template <typename Case>
std::string CaseName(const testing::TestParamInfo<std::tuple<Case, unsigned>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + DegreeName(std::get<1>(info.param));
}

// Changes made to the tree between two particular listings: only a walk that reads each folder
// when it enters it orders them, so these run one folder at a time.
class WalkedTreeChanging : public WalkedTree {};

TEST_P(FolderWalkNative, PathsRebuiltFromTheListsAreTheTree) {
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkTree(tree.windows(), files, dirs, &report));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), expected);
    ASSERT_GT(expected.size(), 2040u);
    EXPECT_EQ(report.entries, expected.size());
    EXPECT_EQ(report.foldersSkipped, 0u);
    EXPECT_EQ(report.linksNotEntered, 2u); // loop\inner\back and loop\self
    EXPECT_EQ(report.assignedNumbers, 0u);
    EXPECT_EQ(report.rootError, 0u);
}

TEST_P(FolderWalkNative, BulkAndStreamingDeliverTheSameEntries) {
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(FolderWalkTree(tree.windows(), files, dirs));
    bool ok = false;
    FolderWalkReport report;
    const std::vector<Delivered> streamed = walkpaths::WalkStreaming(tree.windows(), ok, &report);
    ASSERT_TRUE(ok);
    EXPECT_EQ(streamed.size(), report.entries);
    EXPECT_EQ(walkpaths::FoldersThenFiles(streamed), walkpaths::Entries(files, dirs));
}

// Reading ahead moves only when a folder is read: every degree delivers the same entries, with the
// same numbers, in the same order, as reading one folder at a time.
TEST_F(WalkedTree, EveryDegreeDeliversWhatOneAtATimeDelivers) {
    ReadAtOnce(1);
    bool ok = false;
    FolderWalkReport one;
    const std::vector<Delivered> reference = walkpaths::WalkStreaming(tree.windows(), ok, &one);
    ASSERT_TRUE(ok);
    ASSERT_EQ(reference.size(), expected.size());
    for (unsigned n : {2u, 3u, 4u, 8u, 16u}) {
        platform::SetFoldersReadAtOnce(n);
        FolderWalkReport report;
        EXPECT_EQ(walkpaths::WalkStreaming(tree.windows(), ok, &report), reference) << n;
        EXPECT_TRUE(ok) << n;
        EXPECT_EQ(report.foldersRead, one.foldersRead) << n;
        EXPECT_EQ(report.linksNotEntered, one.linksNotEntered) << n;
    }
}

// Running out of memory while a folder is read, wherever it is read, reaches the walk's caller.
TEST_P(FolderWalkNative, OutOfMemoryWhileReadingReachesTheCaller) {
    const std::u16string wide = tree.windows() + u"wide\\";
    FolderListerHooks hooks = Hooks();
    hooks.editListing = [&](const std::u16string& path, platform::FolderContents&) {
        if (path == wide) throw std::bad_alloc();
    };
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    EXPECT_THROW(FolderWalkTree(tree.windows(), files, dirs), std::bad_alloc);
    bool ok = false;
    EXPECT_THROW(walkpaths::WalkStreaming(tree.windows(), ok), std::bad_alloc);
}

TEST_P(FolderWalkNative, ReferenceNumbersAreTheInodesAndLinkedNamesShareOne) {
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(FolderWalkTree(tree.windows(), files, dirs));
    const std::uint64_t rootInode = Inode(tree.host());
    std::map<std::u16string, std::uint64_t> byName;
    for (const Tfileinfos1* list : {&files, &dirs}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            byName[list->name(i).str()] = list->fileReferenceNumber(i);
            if (list->name(i) == std::u16string_view(u"中文文件夹") ||
                list->name(i) == std::u16string_view(u"wide")) {
                EXPECT_EQ(list->parentFileReferenceNumber(i), rootInode);
            }
        }
    }
    EXPECT_EQ(byName[u"中文文件夹"], Inode(tree.host() / u8"中文文件夹"));
    EXPECT_EQ(byName[u"报告.txt"], Inode(tree.host() / u8"中文文件夹" / u8"报告.txt"));
    EXPECT_EQ(byName[u"résumé.doc"], Inode(tree.host() / u8"café" / u8"résumé.doc"));
    const std::uint64_t linked = Inode(tree.host() / "links" / "original.txt");
    EXPECT_EQ(byName[u"second.txt"], linked);
    EXPECT_EQ(byName[u"third.txt"], linked);
    EXPECT_EQ(byName[u"back"], Inode(tree.host() / "loop" / "inner" / "back"));
}

TEST_P(FolderWalkNative, LinksToFoldersAreFoldersThatAreNotEntered) {
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(FolderWalkTree(tree.windows(), files, dirs));
    const std::vector<PathEntry> paths = walkpaths::RebuiltPaths(files, dirs);
    EXPECT_TRUE(std::binary_search(paths.begin(), paths.end(),
                                   PathEntry{u"loop\\inner\\back", true}));
    EXPECT_TRUE(std::binary_search(paths.begin(), paths.end(), PathEntry{u"loop\\self", true}));
    EXPECT_TRUE(std::binary_search(paths.begin(), paths.end(), PathEntry{u"dangling", false}));
    for (const PathEntry& p : paths) {
        EXPECT_NE(p.path.rfind(u"loop\\self\\", 0), 0u) << walkpaths::Utf8(p.path);
        EXPECT_NE(p.path.rfind(u"loop\\inner\\back\\", 0), 0u) << walkpaths::Utf8(p.path);
    }
}

// Ids as some file systems give them: none at all, one for everything, few that repeat, or ids
// that look like the walk's own numbers.
struct IdCase {
    const char* name;
    std::uint64_t (*map)(std::uint64_t);
    bool filesKeepTheirIds; // a file's repeated id is kept; a missing or tagged one is not
};

class RepeatedIds : public CaseAtEachDegree<IdCase> {};

TEST_P(RepeatedIds, PathsStillRebuildAndFolderNumbersAreUnique) {
    const std::vector<PathEntry> expected = FindTree(tree.host());
    FolderListerHooks hooks = Hooks();
    hooks.mapId = Param().map;
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkTree(tree.windows(), files, dirs, &report));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), expected);

    std::unordered_set<std::uint64_t> numbers;
    for (std::size_t i = 0; i < dirs.size(); ++i)
        EXPECT_TRUE(numbers.insert(dirs.fileReferenceNumber(i)).second) << i;
    EXPECT_GT(report.assignedNumbers, 0u);

    std::uint64_t assigned = 0;
    for (const Tfileinfos1* list : {&files, &dirs})
        for (std::size_t i = 0; i < list->size(); ++i)
            if (IsAssignedReference(list->fileReferenceNumber(i))) ++assigned;
    EXPECT_EQ(assigned, report.assignedNumbers);

    const std::uint64_t fileId = Param().map(Inode(tree.host() / "links" / "original.txt"));
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files.name(i) != std::u16string_view(u"second.txt")) continue;
        if (Param().filesKeepTheirIds) {
            EXPECT_EQ(files.fileReferenceNumber(i), fileId);
        } else {
            EXPECT_TRUE(IsAssignedReference(files.fileReferenceNumber(i)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    FolderWalkNative, RepeatedIds,
    testing::Combine(testing::Values(IdCase{"none", [](std::uint64_t) -> std::uint64_t { return 0; }, false},
                    IdCase{"one", [](std::uint64_t) -> std::uint64_t { return 42; }, true},
                    IdCase{"few", [](std::uint64_t id) -> std::uint64_t { return id % 3 + 1; },
                           true},
                    IdCase{"tagged",
                           [](std::uint64_t id) { return kAssignedReferenceTag | (id & 0xFFFF); },
                           false}),
                     testing::ValuesIn(kDegrees)),
    CaseName<IdCase>);

TEST_P(FolderWalkNative, AFolderRemovedDuringTheWalkIsListedSkippedAndCounted) {
    Touch(tree.host() / "gone" / "a" / "b.txt");
    Touch(tree.host() / "gone" / "c.txt");
    const std::vector<PathEntry> all = FindTree(tree.host());
    const std::u16string root = tree.windows();
    const fs::path gone = tree.host() / "gone";
    // Removed once the root has been read: "gone" is on the walk's list, but no longer there.
    FolderListerHooks hooks = Hooks();
    hooks.afterList = [&](const std::u16string& path) {
        if (path == root) fs::remove_all(gone);
    };
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkTree(root, files, dirs, &report));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), Without(all, u"gone"));
    EXPECT_EQ(report.foldersSkipped, 1u);
}

TEST_P(FolderWalkNative, AFolderThatRefusesAccessIsListedSkippedAndCounted) {
    Touch(tree.host() / "secret" / "hidden.txt");
    const std::vector<PathEntry> all = FindTree(tree.host());
    const std::u16string secret = tree.windows() + u"secret\\";
    FolderListerHooks hooks = Hooks();
    hooks.failWith = [&](const std::u16string& path) -> std::uint32_t {
        return path == secret ? 5 : 0;
    };
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkTree(tree.windows(), files, dirs, &report));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), Without(all, u"secret"));
    EXPECT_EQ(report.foldersSkipped, 1u);
}

TEST_P(FolderWalkNative, AFolderWithoutReadPermissionIsSkippedByTheRealListing) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    Touch(tree.host() / "locked" / "inside.txt");
    const std::vector<PathEntry> all = FindTree(tree.host());
    fs::permissions(tree.host() / "locked", fs::perms::none);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    const bool ok = FolderWalkTree(tree.windows(), files, dirs, &report);
    fs::permissions(tree.host() / "locked", fs::perms::owner_all);
    ASSERT_TRUE(ok);
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), Without(all, u"locked"));
    EXPECT_EQ(report.foldersSkipped, 1u);
}

TEST_P(FolderWalkNative, ARootThatCannotBeReadDeliversNothingAndSaysWhy) {
    struct Case {
        std::u16string root;
        std::uint32_t error;
    };
    Touch(tree.host() / "plain.txt");
    for (const Case& c : {Case{tree.windows() + u"missing\\", 3u},
                          Case{tree.windows() + u"plain.txt\\", 267u}}) {
        Tfileinfos1 files, dirs;
        files.append(u"stale.txt", 7, 5);
        dirs.append(u"stale", 5, 5);
        FolderWalkReport report;
        EXPECT_FALSE(FolderWalkTree(c.root, files, dirs, &report));
        EXPECT_EQ(report.rootError, c.error);
        EXPECT_EQ(files.size(), 0u);
        EXPECT_EQ(dirs.size(), 0u);
        bool ok = true;
        EXPECT_TRUE(walkpaths::WalkStreaming(c.root, ok).empty());
        EXPECT_FALSE(ok);
    }
}

// --- what one folder's failure does, and what cuts the walk off ------------------------------

bool Contains(const std::vector<PathEntry>& paths, const std::u16string& path) {
    return std::any_of(paths.begin(), paths.end(), [&](const PathEntry& p) { return p.path == path; });
}

struct FailureCase {
    const char* name;
    std::uint32_t error;
    bool cutsTheWalk;
};

// One folder fails with a code: a folder's own trouble skips it, a drive that is gone ends the
// walk as failed, whatever the root's state.
class OneFolderFails : public CaseAtEachDegree<FailureCase> {};

TEST_P(OneFolderFails, IsSkippedUnlessTheDriveIsGone) {
    Touch(tree.host() / "sub" / "inside.txt");
    const std::vector<PathEntry> all = FindTree(tree.host());
    const std::u16string sub = tree.windows() + u"sub\\";
    FolderListerHooks hooks = Hooks();
    const std::uint32_t code = Param().error;
    hooks.failWith = [&](const std::u16string& path) -> std::uint32_t {
        return path == sub ? code : 0;
    };
    ScopedFolderLister lister(hooks);
    for (bool streaming : {false, true}) {
        Tfileinfos1 files, dirs;
        FolderWalkReport report;
        bool ok;
        if (streaming) {
            walkpaths::WalkStreaming(tree.windows(), ok, &report);
        } else {
            ok = FolderWalkTree(tree.windows(), files, dirs, &report);
        }
        if (Param().cutsTheWalk) {
            EXPECT_FALSE(ok) << streaming;
            EXPECT_EQ(report.cutOffError, code);
            EXPECT_EQ(report.rootError, 0u);
            EXPECT_EQ(files.size() + dirs.size(), 0u); // nothing half read stays
        } else {
            EXPECT_TRUE(ok) << streaming;
            EXPECT_EQ(report.cutOffError, 0u);
            EXPECT_EQ(report.foldersSkipped, 1u);
            if (!streaming) {
                EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), Without(all, u"sub"));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    FolderWalkNative, OneFolderFails,
    testing::Combine(testing::Values(FailureCase{"access_denied", 5, false},
                    FailureCase{"file_gone_meanwhile", 2, false},
                    FailureCase{"folder_gone_meanwhile", 3, false},
                    FailureCase{"bad_sector_crc", 23, false},
                    FailureCase{"sector_not_found", 27, false},
                    FailureCase{"offline_cloud_file", 1920, false},
                    FailureCase{"cloud_provider_not_running", 362, false},
                    FailureCase{"device_io_error", 1117, false},
                    FailureCase{"invalid_drive", 15, true}, FailureCase{"not_ready", 21, true},
                    FailureCase{"device_gone", 55, true},
                    FailureCase{"unexpected_network_error", 59, true},
                    FailureCase{"network_name_deleted", 64, true},
                    FailureCase{"device_not_connected", 1167, true},
                    FailureCase{"device_removed", 1617, true},
                    FailureCase{"no_media", 1112, true}),
                     testing::ValuesIn(kDegrees)),
    CaseName<FailureCase>);

// The root's own listing fails after some entries: the same rules.
TEST_P(FolderWalkNative, TheRootFailingPartwayFollowsTheSameRules) {
    for (const FailureCase& c : {FailureCase{"access_denied", 5, false},
                                 FailureCase{"not_ready", 21, true}}) {
        FolderListerHooks hooks = Hooks();
        const std::u16string root = tree.windows();
        hooks.failAfterReading = [&](const std::u16string& path) -> std::uint32_t {
            return path == root ? c.error : 0;
        };
        ScopedFolderLister lister(hooks);
        Tfileinfos1 files, dirs;
        FolderWalkReport report;
        const bool ok = FolderWalkTree(root, files, dirs, &report);
        EXPECT_EQ(ok, !c.cutsTheWalk) << c.name;
        EXPECT_EQ(report.rootError, 0u) << c.name;
        if (c.cutsTheWalk) {
            EXPECT_EQ(report.cutOffError, c.error);
            EXPECT_EQ(files.size() + dirs.size(), 0u);
        } else {
            EXPECT_EQ(report.foldersSkipped, 1u) << c.name;
            EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), expected) << c.name;
        }
    }
}

// The drive's tree taken away midway (a drive removed, a share dropped): the next folder fails
// with an ordinary "not found", and only the look at the root tells that the drive is gone.
TEST_F(WalkedTreeChanging, TheDrivesRootGoneMidwayCutsTheWalk) {
    struct Case {
        const char* name;
        bool replacedByAnEmptyFolder; // a new root at the same path is not the drive walked
    };
    for (const Case c : {Case{"moved_away", false}, Case{"replaced", true}}) {
        const fs::path drive = tree.host() / "drive";
        const fs::path aside = tree.host() / "aside";
        fs::remove_all(drive);
        fs::remove_all(aside);
        Touch(drive / "a" / "one.txt");
        Touch(drive / "b" / "two.txt");
        Touch(drive / "c" / "three.txt");
        FolderListerHooks hooks = Hooks();
        hooks.drive = u"Q:\\";
        hooks.driveFolder = tree.windows() + u"drive\\";
        int listed = 0;
        hooks.afterList = [&](const std::u16string&) {
            if (++listed != 2) return;
            fs::rename(drive, aside);
            if (c.replacedByAnEmptyFolder) fs::create_directories(drive / "a");
        };
        ScopedFolderLister lister(hooks);
        Tfileinfos1 files, dirs;
        FolderWalkReport report;
        EXPECT_FALSE(FolderWalkFiles(u'Q', files, dirs, &report)) << c.name;
        EXPECT_EQ(report.cutOffError, 3u) << c.name; // the root, or the folder, not found
        EXPECT_EQ(report.rootError, 0u) << c.name;
        EXPECT_EQ(report.foldersRead, 2u) << c.name;
        EXPECT_TRUE(files.empty()) << c.name;
        EXPECT_TRUE(dirs.empty()) << c.name;
    }
}

// --- reparse points ------------------------------------------------------------------------

struct TagCase {
    const char* name;
    std::uint32_t tag;
    bool entered;
};

class ReparseFolder : public CaseAtEachDegree<TagCase> {};

// The folder "r" is listed as a reparse point with the tag: only a tag that is known and not a
// name surrogate lets the walk in.
TEST_P(ReparseFolder, IsEnteredOnlyWithAKnownTagThatIsNoNameSurrogate) {
    Touch(tree.host() / "r" / "inside.txt");
    const std::vector<PathEntry> all = FindTree(tree.host());
    const std::u16string root = tree.windows();
    FolderListerHooks hooks = Hooks();
    const std::uint32_t tag = Param().tag;
    hooks.editListing = [&](const std::u16string& path, platform::FolderContents& contents) {
        if (path != root) return;
        for (platform::ListedEntry& e : contents.entries) {
            if (contents.name(e) != std::u16string_view(u"r")) continue;
            e.attributes |= platform::kFileAttributeReparsePoint;
            e.reparseTag = tag;
        }
    };
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkTree(root, files, dirs, &report));
    const std::vector<PathEntry> paths = walkpaths::RebuiltPaths(files, dirs);
    EXPECT_TRUE(Contains(paths, u"r"));
    EXPECT_EQ(Contains(paths, u"r\\inside.txt"), Param().entered);
    EXPECT_EQ(paths, Param().entered ? all : Without(all, u"r"));
    EXPECT_EQ(report.linksNotEntered, Param().entered ? 2u : 3u); // and the tree's two links
}

INSTANTIATE_TEST_SUITE_P(
    FolderWalkNative, ReparseFolder,
    testing::Combine(testing::Values(TagCase{"unknown", 0, false},
                    TagCase{"junction_or_mount_point", 0xA0000003, false},
                    TagCase{"symbolic_link", 0xA000000C, false},
                    TagCase{"other_name_surrogate", 0x20000017, false},
                    TagCase{"cloud", 0x9000001A, true}, TagCase{"cloud_1", 0x9000101A, true},
                    TagCase{"cloud_f", 0x9000F01A, true}, TagCase{"dedup", 0x80000013, true}),
                     testing::ValuesIn(kDegrees)),
    CaseName<TagCase>);

TEST_P(FolderWalkNative, TheStandInListsSymbolicLinksAsNameSurrogates) {
    platform::FolderContents contents;
    ASSERT_EQ(platform::SystemFolderLister()->List(tree.windows() + u"loop\\", 0, contents), 0u);
    ASSERT_EQ(contents.entries.size(), 2u); // inner, self
    for (const platform::ListedEntry& e : contents.entries) {
        const bool link = contents.name(e) == std::u16string_view(u"self");
        EXPECT_EQ(e.reparseTag, link ? platform::kReparseTagSymlink : 0u);
        EXPECT_EQ((e.attributes & platform::kFileAttributeReparsePoint) != 0, link);
    }
    EXPECT_EQ(contents.id, Inode(tree.host() / "loop"));
}

// A folder replaced between its parent's listing and its own, by a link or by another folder: what
// is now at its path is not followed, and the folder counts as skipped.
TEST_F(WalkedTreeChanging, AFolderSwappedBetweenTheListingsIsNotFollowed) {
    for (bool byALink : {true, false}) {
        SCOPED_TRACE(byALink ? "by a link" : "by another folder");
        TempFolder outside;
        Touch(outside.host() / "elsewhere" / "foreign.txt");
        fs::remove_all(tree.host() / "sw");
        Touch(tree.host() / "sw" / "own.txt");
        const std::vector<PathEntry> all = FindTree(tree.host());
        const std::u16string root = tree.windows();
        FolderListerHooks hooks = Hooks();
        hooks.afterList = [&](const std::u16string& path) {
            if (path != root) return;
            fs::rename(tree.host() / "sw", outside.host() / "sw-before");
            if (byALink) {
                fs::create_directory_symlink(outside.host() / "elsewhere", tree.host() / "sw");
            } else {
                fs::rename(outside.host() / "elsewhere", tree.host() / "sw");
            }
        };
        ScopedFolderLister lister(hooks);
        Tfileinfos1 files, dirs;
        FolderWalkReport report;
        ASSERT_TRUE(FolderWalkTree(root, files, dirs, &report));
        const std::vector<PathEntry> paths = walkpaths::RebuiltPaths(files, dirs);
        EXPECT_FALSE(Contains(paths, u"sw\\foreign.txt"));
        EXPECT_EQ(paths, Without(all, u"sw"));
        EXPECT_EQ(report.foldersSkipped, 1u);
        fs::remove_all(tree.host() / "sw");
    }
}

// Two folders that turn out to be one (as a folder reached again through a reparse point would
// be): whichever comes second is delivered but not entered again.
TEST_P(FolderWalkNative, NoFolderIsEnteredTwice) {
    Touch(tree.host() / "twin1" / "a.txt");
    Touch(tree.host() / "twin2" / "b.txt");
    const std::vector<PathEntry> all = FindTree(tree.host());
    const std::u16string root = tree.windows();
    FolderListerHooks hooks = Hooks();
    hooks.editListing = [&](const std::u16string& path, platform::FolderContents& contents) {
        if (path == root + u"twin1\\" || path == root + u"twin2\\") contents.id = 0xFEED;
    };
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkTree(root, files, dirs, &report));
    const std::vector<PathEntry> paths = walkpaths::RebuiltPaths(files, dirs);
    EXPECT_TRUE(Contains(paths, u"twin1") && Contains(paths, u"twin2"));
    EXPECT_NE(Contains(paths, u"twin1\\a.txt"), Contains(paths, u"twin2\\b.txt"));
    EXPECT_TRUE(paths == Without(all, u"twin1") || paths == Without(all, u"twin2"));
    EXPECT_EQ(report.foldersEnteredBefore, 1u);
    EXPECT_EQ(report.foldersSkipped, 0u);
}

// --- names Windows' path rules would rewrite ------------------------------------------------

// "x." and "x " beside "x": each is read as itself, through a drive letter and from any folder.
TEST_P(FolderWalkNative, FoldersNamedWithAFinalDotOrSpaceAreReadAsThemselves) {
    Touch(tree.host() / "x" / "in-x.txt");
    Touch(tree.host() / "x." / "in-x-dot.txt");
    Touch(tree.host() / "x " / "in-x-space.txt");
    Touch(tree.host() / "x." / "y " / "deeper.txt");
    Touch(tree.host() / "x." / "y" / "not-deeper.txt");
    const std::vector<PathEntry> all = FindTree(tree.host());
    FolderListerHooks hooks = Hooks();
    hooks.drive = u"Q:\\";
    hooks.driveFolder = tree.windows();
    ScopedFolderLister lister(hooks);
    for (const std::u16string& root : {std::u16string(u"Q:\\"), tree.windows()}) {
        Tfileinfos1 files, dirs;
        FolderWalkReport report;
        ASSERT_TRUE(FolderWalkTree(root, files, dirs, &report));
        EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), all) << walkpaths::Utf8(root);
        EXPECT_EQ(report.foldersSkipped, 0u);
        EXPECT_EQ(report.foldersEnteredBefore, 0u);
    }
}

// The stand-in reads a path as Windows does: without the exact form, a name's final dots and
// spaces are dropped.
TEST_P(FolderWalkNative, TheStandInRewritesPathsNotInTheExactForm) {
    Touch(tree.host() / "x" / "in-x.txt");
    Touch(tree.host() / "x." / "in-x-dot.txt");
    const std::unique_ptr<platform::FolderLister> lister = platform::SystemFolderLister();
    platform::FolderContents contents;
    ASSERT_EQ(lister->List(tree.windows() + u"x.\\", 0, contents), 0u);
    ASSERT_EQ(contents.entries.size(), 1u);
    EXPECT_EQ(contents.name(contents.entries[0]), std::u16string_view(u"in-x.txt"));
    ASSERT_EQ(lister->List(u"\\\\?\\" + tree.windows() + u"x.\\", 0, contents), 0u);
    ASSERT_EQ(contents.entries.size(), 1u);
    EXPECT_EQ(contents.name(contents.entries[0]), std::u16string_view(u"in-x-dot.txt"));
}

TEST_P(FolderWalkNative, ADriveLetterIsWalkedFromItsRoot) {
    FolderListerHooks hooks = Hooks();
    hooks.drive = u"Q:\\";
    hooks.driveFolder = tree.windows();
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(FolderWalkFiles(u'Q', files, dirs));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), expected);
    EXPECT_FALSE(FolderWalkFiles(u'R', files, dirs)); // no such drive here
}

int g_calls = 0;
void ThrowOnTenth(const TFileInfo&) {
    if (++g_calls == 10) throw std::runtime_error("tenth");
}

TEST_P(FolderWalkNative, AnErrorInTheCallbackEndsTheWalk) {
    g_calls = 0;
    EXPECT_THROW(FolderWalkTreeCallback(tree.windows(), ThrowOnTenth), std::runtime_error);
    EXPECT_EQ(g_calls, 10);
}

TEST_P(FolderWalkNative, ANullCallbackStillWalksTheWholeTree) {
    FolderWalkReport report;
    EXPECT_TRUE(FolderWalkTreeCallback(tree.windows(), nullptr, &report));
    EXPECT_EQ(report.entries, expected.size());
}

} // namespace
