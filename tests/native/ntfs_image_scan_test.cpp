// The scan against NTFS volumes written by an independent implementation (mkntfs and ntfs-3g):
// each stored image is scanned through the real scan code, every entry's path is rebuilt with
// BuildFolderPath, and the paths, kinds and reference numbers must be exactly what the mounted
// image listed when the fixture was made.
#include "platform/text.h"
#include "support/ntfs_fixture.h"
#include "support/ntfs_image_volume.h"
#include "support/scan_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

constexpr char16_t kDrive = u'X';

struct Expected {
    std::set<std::u16string> paths; // any one of them (a file with several names gives one)
    bool directory = false;
    std::uint16_t sequence = 0;
};

// What the scan must deliver, by record number, under the volume's options.
std::map<std::uint64_t, Expected>
ExpectedRecords(const std::map<std::uint64_t, ntfsfixture::ListedRecord>& listing,
                const ntfs::ImageVolumeOptions& options) {
    const std::u16string root = std::u16string(1, kDrive) + u":\\";
    std::map<std::uint64_t, Expected> out;
    for (const auto& [record, listed] : listing) {
        if (record < ntfs::kFirstUserRecord) continue; // metadata files are never enumerated
        Expected& e = out[record];
        e.directory = listed.directory;
        e.sequence = listed.sequence;
        for (const std::string& p : listed.paths) {
            std::u16string path = platform::FromUtf8(p);
            if (path.rfind(u"$Extend\\", 0) == 0) {
                // $Extend itself is record 11: its children's chain breaks right at the root.
                if (!options.enumerateExtendChildren) {
                    out.erase(record);
                    break;
                }
                path.erase(0, 8);
            }
            e.paths.insert(root + path);
        }
    }
    if (options.enumerateRoot) {
        Expected& e = out[ntfs::kRootRecord];
        e.directory = true;
        e.sequence = std::uint16_t(ntfs::kRootRecord);
        e.paths.insert(root);
    }
    return out;
}

// The images are only worth checking against if they hold what they were made to hold.
void ExpectWorthChecking(const std::map<std::uint64_t, ntfsfixture::ListedRecord>& listing,
                         const ntfs::NtfsImage& image) {
    EXPECT_GE(image.mftExtents().size(), 2u) << "the master file table is in one piece";
    EXPECT_GT(image.extensionRecords(), 2u) << "no file spills into extension records";
    std::size_t linked = 0, mostNames = 0, reused = 0, longest = 0, folders = 0;
    for (const auto& [record, r] : listing) {
        linked += r.paths.size() > 1;
        mostNames = std::max(mostNames, r.paths.size());
        reused += r.sequence > 1;
        folders += r.directory;
        for (const std::string& p : r.paths) {
            std::u16string path = platform::FromUtf8(p);
            if (!path.empty() && path.back() == u'\\') path.pop_back();
            longest = std::max(longest, path.size() - (path.rfind(u'\\') + 1));
        }
    }
    EXPECT_EQ(linked, 2u);
    EXPECT_EQ(mostNames, 31u);
    EXPECT_GT(reused, 50u);
    EXPECT_EQ(longest, 255u);
    EXPECT_GT(folders, 70u);
}

// Every delivered entry is a listed record, once, in table order, of the listed kind, with one of
// its listed paths and its sequence number; every listed record is delivered.
void ExpectListed(const scanpaths::ScanResult& result,
                  const std::map<std::uint64_t, Expected>& expected, bool streaming) {
    SCOPED_TRACE(streaming ? "streaming scan" : "bulk scan");
    ASSERT_TRUE(result.ok);
    std::map<std::uint64_t, const scanpaths::PathEntry*> delivered;
    std::uint64_t lastRecord[2] = {0, 0}; // per list in the bulk form
    for (const scanpaths::PathEntry& e : result.entries) {
        const std::uint64_t record = e.fileReferenceNumber & ntfs::kRecordNumberMask;
        const std::string path = platform::ToUtf8(e.path);
        EXPECT_TRUE(delivered.emplace(record, &e).second) << "record delivered twice: " << path;
        std::uint64_t& last = lastRecord[streaming ? 0 : e.directory];
        EXPECT_GT(record + 1, last) << path;
        last = record + 1;

        auto it = expected.find(record);
        if (it == expected.end()) {
            ADD_FAILURE() << "not on the mounted volume: record " << record << " " << path;
            continue;
        }
        EXPECT_EQ(e.directory, it->second.directory) << path;
        EXPECT_TRUE(it->second.paths.count(e.path))
            << "record " << record << " came out as " << path << ", listed as "
            << platform::ToUtf8(*it->second.paths.begin());
        const std::uint16_t sequence = std::uint16_t(e.fileReferenceNumber >> 48);
        EXPECT_GE(sequence, 1u) << path;
        if (it->second.sequence != 0) {
            EXPECT_EQ(sequence, it->second.sequence) << path;
        }
    }
    for (const auto& [record, e] : expected)
        EXPECT_TRUE(delivered.count(record))
            << "listed but not delivered: record " << record << " " << platform::ToUtf8(*e.paths.begin());
}

struct ScanCase {
    std::string layout;
    bool rootAndNoExtend; // the volume enumerates its root and hides $Extend's records
};

std::string CaseName(const testing::TestParamInfo<ScanCase>& info) {
    std::string name = info.param.layout + (info.param.rootAndNoExtend ? "_rootNoExtend" : "");
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::vector<ScanCase> AllCases() {
    std::vector<ScanCase> cases;
    for (const std::string& layout : ntfsfixture::Layouts())
        cases.push_back({layout, false});
    cases.push_back({"c4k-r1k", true});
    return cases;
}

class NtfsImageScan : public testing::TestWithParam<ScanCase> {};

TEST_P(NtfsImageScan, BulkAndStreamingDeliverExactlyWhatTheMountedVolumeListed) {
    const ScanCase& c = GetParam();
    const std::string dir = ntfsfixture::Unpack(c.layout);
    const auto listing = ntfsfixture::ReadListing(dir + "/listing.tsv");

    auto state = std::make_shared<ntfs::ImageVolumeState>();
    state->image = ntfs::NtfsImage::Load(dir + "/" + c.layout + ".img");
    state->options.enumerateRoot = c.rootAndNoExtend;
    state->options.enumerateExtendChildren = !c.rootAndNoExtend;
    if (!c.rootAndNoExtend) ExpectWorthChecking(listing, *state->image);
    EXPECT_EQ(state->image->damagedRecords(), 0u);
    const auto expected = ExpectedRecords(listing, state->options);
    ASSERT_GT(expected.size(), 2900u);

    ntfs::ImageVolumeInstall install(kDrive, state);
    ExpectListed(scanpaths::ScanWithPaths(kDrive, false), expected, false);
    const int bulkCalls = state->enumCallsFilled;
    ExpectListed(scanpaths::ScanWithPaths(kDrive, true), expected, true);
    // The records take more than one 512,000-byte buffer, so each scan went on from a header.
    EXPECT_GE(bulkCalls, 2);
    EXPECT_EQ(state->enumCallsFilled, 2 * bulkCalls);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NtfsImageScan, testing::ValuesIn(AllCases()), CaseName);

} // namespace
