// The image-backed volume device at the level of its controls: what each call returns, how the
// enumeration goes on from a buffer's header whatever the output size, and that what it reports
// of each record agrees with what ntfs-3g showed of it.
#include "platform/text.h"
#include "support/ntfs_fixture.h"
#include "support/ntfs_image_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using ntfs::kRecordNumberMask;

template <typename T> T get(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A record copied out of the output buffer, so it outlives that buffer. The references keep their
// upper bits; mask frn with kRecordNumberMask before using it as a record number.
struct UsnRecord {
    std::uint64_t frn, parent;
    std::uint32_t attributes;
    std::u16string name;
    std::uint32_t length;
};

// One enumeration call; nothing when it fails.
std::optional<std::vector<std::uint8_t>> Enum(platform::VolumeDevice& v, std::uint64_t start,
                                              std::uint32_t outSize, std::int64_t low = 0,
                                              std::int64_t high = INT64_MAX) {
    std::uint8_t in[24];
    std::memcpy(in, &start, 8);
    std::memcpy(in + 8, &low, 8);
    std::memcpy(in + 16, &high, 8);
    // The filler is not zero, so bytes the device counts as returned but did not write cannot pass
    // for zero fields.
    std::vector<std::uint8_t> out(outSize, 0xCC);
    std::uint32_t returned = 0;
    if (!v.control(platform::kFsctlEnumUsnData, in, sizeof in, out.data(), outSize, returned))
        return std::nullopt;
    EXPECT_LE(returned, outSize);
    out.resize(returned);
    return out;
}

// The records of one buffer, checking the layout the system gives every record.
std::vector<UsnRecord> Records(const std::vector<std::uint8_t>& b) {
    std::vector<UsnRecord> out;
    // The first 8 bytes are the header that says where the next call starts; the records follow
    // directly.
    std::size_t pos = 8;
    while (pos < b.size()) {
        const std::uint8_t* r = b.data() + pos;
        UsnRecord u{get<std::uint64_t>(r + 8), get<std::uint64_t>(r + 16),
                    get<std::uint32_t>(r + 52), u"", get<std::uint32_t>(r)};
        const std::uint16_t nameBytes = get<std::uint16_t>(r + 56);
        // The length is 60 fixed bytes plus the name, rounded up to a multiple of 8: a 5-unit name
        // takes 10 bytes, and (60 + 10 + 7) & ~7 = 72.
        EXPECT_EQ(u.length, (60u + nameBytes + 7) & ~7u);
        EXPECT_EQ(get<std::uint16_t>(r + 4), 2u); // MajorVersion
        EXPECT_EQ(get<std::uint16_t>(r + 58), 60u);
        // Without this stop a length of 0 would leave pos in place and loop forever, and one too
        // large would carry it beyond the buffer. The subtraction cannot wrap, because the loop
        // condition keeps pos below b.size().
        if (u.length < 64 || u.length > b.size() - pos) {
            ADD_FAILURE() << "record overruns the buffer at " << pos;
            break;
        }
        for (std::size_t i = 0; i < nameBytes / 2u; ++i)
            u.name.push_back(char16_t(get<std::uint16_t>(r + 60 + 2 * i)));
        out.push_back(u);
        pos += u.length;
    }
    // The records have to fill the buffer exactly. This also fails after the break above and for a
    // buffer shorter than its header.
    EXPECT_EQ(pos, b.size());
    return out;
}

// The image is loaded once per suite and shared as const, while each test gets its own state and
// device, so a journal created by one test is not seen by the next.
class ImageVolume : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = ntfsfixture::Unpack("c4k-r1k");
        image_ = ntfs::NtfsImage::Load(dir_ + "/c4k-r1k.img");
    }
    static void TearDownTestSuite() { image_.reset(); }
    void SetUp() override {
        state_ = std::make_shared<ntfs::ImageVolumeState>();
        state_->image = image_;
        device_ = ntfs::MakeImageVolume(state_);
    }
    // Every record, following the headers from 0 until a call fails.
    std::vector<UsnRecord> EnumerateAll(std::uint32_t outSize) {
        std::vector<UsnRecord> all;
        std::uint64_t start = 0;
        // The bound turns a header that stops moving on into a failure instead of an endless test.
        for (int calls = 0; calls < 100000; ++calls) {
            auto b = Enum(*device_, start, outSize);
            if (!b) return all;
            auto records = Records(*b);
            EXPECT_FALSE(records.empty());
            // EXPECT_FALSE does not leave the function, so this return keeps records.back() from
            // being called on an empty vector.
            if (records.empty()) return all;
            const std::uint64_t header = get<std::uint64_t>(b->data());
            // The next start is the last record's number plus one, without its sequence bits:
            // after record 40 the header says 41.
            EXPECT_EQ(header, (records.back().frn & kRecordNumberMask) + 1);
            all.insert(all.end(), records.begin(), records.end());
            start = header;
        }
        ADD_FAILURE() << "the enumeration does not end";
        return all;
    }

    static std::string dir_;
    static std::shared_ptr<const ntfs::NtfsImage> image_;
    std::shared_ptr<ntfs::ImageVolumeState> state_;
    std::unique_ptr<platform::VolumeDevice> device_;
};
std::string ImageVolume::dir_;
std::shared_ptr<const ntfs::NtfsImage> ImageVolume::image_;

TEST_F(ImageVolume, PartitionIsARecognizedInstallableFileSystem) {
    std::uint8_t p[32] = {};
    std::uint32_t returned = 0;
    ASSERT_TRUE(
        device_->control(platform::kIoctlDiskGetPartitionInfo, nullptr, 0, p, 32, returned));
    EXPECT_EQ(returned, 32u);
    EXPECT_EQ(p[24], 7);
    EXPECT_NE(p[26], 0);
    EXPECT_EQ(get<std::int64_t>(p + 8), 32ll << 20);
    // With one byte less than the 32 it returns, the call fails instead of giving a cut-off
    // answer.
    EXPECT_FALSE(
        device_->control(platform::kIoctlDiskGetPartitionInfo, nullptr, 0, p, 31, returned));
}

TEST_F(ImageVolume, JournalIsQueriedOnlyOnceCreatedAndOutlivesTheDevice) {
    std::uint8_t j[56];
    std::uint32_t returned = 0;
    EXPECT_FALSE(device_->control(platform::kFsctlQueryUsnJournal, nullptr, 0, j, 56, returned));
    const std::uint64_t create[2] = {32ull << 20, 8ull << 20};
    EXPECT_FALSE(
        device_->control(platform::kFsctlCreateUsnJournal, create, 8, nullptr, 0, returned));
    ASSERT_TRUE(
        device_->control(platform::kFsctlCreateUsnJournal, create, 16, nullptr, 0, returned));
    // The new device is made before the assignment destroys the old one, and both work on state_,
    // which carries the journal across. Hence the counts below: two opened, SetUp's included, and
    // one closed.
    device_ = ntfs::MakeImageVolume(state_); // closed and opened again
    ASSERT_TRUE(device_->control(platform::kFsctlQueryUsnJournal, nullptr, 0, j, 56, returned));
    EXPECT_EQ(returned, 56u);
    EXPECT_EQ(get<std::uint64_t>(j + 40), create[0]);
    EXPECT_EQ(get<std::uint64_t>(j + 48), create[1]);
    // ntfs-3g keeps no journal: every record's USN is 0, and so is the next one.
    EXPECT_EQ(get<std::int64_t>(j + 16), 0);
    EXPECT_EQ(state_->opened, 2);
    EXPECT_EQ(state_->closed, 1);
}

// However small the output, the records come whole, each call goes on where the header says, and
// the concatenation is the same enumeration.
class ImageVolumeOutputSize : public ImageVolume,
                              public testing::WithParamInterface<std::uint32_t> {};

TEST_P(ImageVolumeOutputSize, EnumeratesTheSameRecordsInTableOrder) {
    const auto reference = EnumerateAll(512000);
    // At 584 bytes a record with a 255-unit name fills a whole call: 8 for the header and (60 +
    // 510 + 7) & ~7 = 576 for the record.
    const auto small = EnumerateAll(GetParam());
    ASSERT_EQ(small.size(), reference.size());
    std::uint64_t expectedCount = 0;
    // The image is asked record by record, without the device, so a record missing from both
    // enumerations is still noticed.
    for (std::uint64_t r = 0; r < image_->recordCount(); ++r)
        expectedCount += ntfs::Enumerated(*image_, r, {});
    EXPECT_EQ(reference.size(), expectedCount);
    for (std::size_t i = 0; i < small.size(); ++i) {
        EXPECT_EQ(small[i].frn, reference[i].frn);
        EXPECT_EQ(small[i].parent, reference[i].parent);
        EXPECT_EQ(small[i].name, reference[i].name);
        // Strictly rising numbers also rule out a record that comes twice where one call ends and
        // the next begins.
        if (i > 0) {
            EXPECT_GT(small[i].frn & kRecordNumberMask, small[i - 1].frn & kRecordNumberMask);
        }
    }
}

// 584 holds the header and the longest record (a 255-unit name) and no more.
INSTANTIATE_TEST_SUITE_P(OutputSizes, ImageVolumeOutputSize, testing::Values(584u, 4096u, 511999u));

TEST_F(ImageVolume, StartsAtTheNamedRecordWhateverItsSequenceBits) {
    for (std::uint64_t start : {std::uint64_t(0), std::uint64_t(16), std::uint64_t(100),
                                std::uint64_t(1000), std::uint64_t(2500)}) {
        // Works out from the image which record has to come first: the start itself if it is
        // enumerated, otherwise the next one that is.
        std::uint64_t first = start;
        while (first < image_->recordCount() && !ntfs::Enumerated(*image_, first, {}))
            ++first;
        ASSERT_LT(first, image_->recordCount());
        // The upper 16 bits hold a made-up sequence number, which must not influence where the
        // enumeration starts.
        auto b = Enum(*device_, start | (std::uint64_t(0xABCD) << 48), 4096);
        ASSERT_TRUE(b);
        auto records = Records(*b);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().frn & kRecordNumberMask, first) << "start " << start;
    }
}

TEST_F(ImageVolume, FailsWhenNothingIsLeftOrNothingFits) {
    EXPECT_FALSE(Enum(*device_, image_->recordCount(), 512000));
    EXPECT_FALSE(Enum(*device_, kRecordNumberMask, 512000));
    EXPECT_FALSE(Enum(*device_, 0, 8 + 63)); // no record is shorter than 64 bytes
    EXPECT_FALSE(Enum(*device_, 0, 4));
    // Records outside [LowUsn, HighUsn] are not returned: every USN here is 0.
    EXPECT_FALSE(Enum(*device_, 0, 512000, 1, INT64_MAX));
    // A high end of -1 lies below the records' USN of 0. The next call, from 0 to 0, shows that
    // both ends are inclusive.
    EXPECT_FALSE(Enum(*device_, 0, 512000, 0, -1));
    EXPECT_TRUE(Enum(*device_, 0, 512000, 0, 0));
    std::uint8_t shortInput[16] = {};
    std::uint8_t out[1024];
    std::uint32_t returned = 0;
    EXPECT_FALSE(
        device_->control(platform::kFsctlEnumUsnData, shortInput, 16, out, 1024, returned));
}

TEST_F(ImageVolume, AcceptsTheVersionOneInputWhenItAllowsVersionTwoRecords) {
    std::uint8_t in[32] = {};
    std::uint8_t out[4096];
    std::uint32_t returned = 0;
    std::int64_t high = INT64_MAX;
    std::memcpy(in + 16, &high, 8);
    in[24] = 2; // MinMajorVersion
    in[26] = 2; // MaxMajorVersion
    EXPECT_TRUE(device_->control(platform::kFsctlEnumUsnData, in, 32, out, 4096, returned));
    // A range of 3 to 3 leaves out version 2, the one Records expects of each record, so the call
    // has to fail.
    in[24] = 3;
    in[26] = 3;
    EXPECT_FALSE(device_->control(platform::kFsctlEnumUsnData, in, 32, out, 4096, returned));
}

// Names, folder bits and the other attribute bits, record by record, against ntfs-3g.
TEST_F(ImageVolume, ReportsTheAttributesAndLongNamesNtfs3gShowed) {
    const auto listing = ntfsfixture::ReadListing(dir_ + "/listing.tsv");
    std::map<std::uint64_t, UsnRecord> byRecord;
    for (const UsnRecord& r : EnumerateAll(512000))
        byRecord.emplace(r.frn & kRecordNumberMask, r);
    std::size_t hidden = 0, system = 0, checked = 0;
    for (const auto& [record, listed] : listing) {
        if (record < ntfs::kFirstUserRecord) continue;
        auto it = byRecord.find(record);
        ASSERT_NE(it, byRecord.end()) << listed.paths.front();
        const UsnRecord& u = it->second;
        EXPECT_EQ(u.attributes, listed.attributes & 0x0FFFFFFFu) << listed.paths.front();
        EXPECT_EQ((u.attributes & 0x10) != 0, listed.directory) << listed.paths.front();
        // The record's name is the last component of one of its listed paths.
        bool named = false;
        for (std::string p : listed.paths) {
            // Dropping a trailing backslash makes "a\b\" yield "b". If no backslash is left, rfind
            // gives npos, npos + 1 is 0, and the whole path is the name.
            if (p.back() == '\\') p.pop_back();
            named |= platform::FromUtf8(p.substr(p.rfind('\\') + 1)) == u.name;
        }
        EXPECT_TRUE(named) << listed.paths.front() << " came as " << platform::ToUtf8(u.name);
        hidden += (u.attributes & 0x2) != 0;
        system += (u.attributes & 0x4) != 0;
        ++checked;
    }
    // Each listed record was matched to a different enumerated one, so equal counts mean the
    // device returned nothing that the listing lacks.
    EXPECT_EQ(checked, byRecord.size());
    EXPECT_GE(hidden, 3u);
    EXPECT_GE(system, 3u);
}

// A record torn in the middle of a write fails its fix-ups: it is left out, and every other record
// still comes.
TEST_F(ImageVolume, LeavesOutARecordThatFailsItsFixups) {
    const auto listing = ntfsfixture::ReadListing(dir_ + "/listing.tsv");
    std::uint64_t torn = 0;
    for (const auto& [record, listed] : listing)
        if (listed.paths.front() == "readme.txt") torn = record;
    ASSERT_NE(torn, 0u);

    // Where the record lies in the image: through the table's runs.
    const auto& boot = image_->boot();
    const std::uint64_t inTable = torn * boot.fileRecordSize;
    std::uint64_t at = 0;
    // An extent maps table clusters from vcn on to volume clusters from lcn on. With 4096-byte
    // clusters and 1024-byte records, record 70 starts at table byte 71680; an extent with vcn 16,
    // length 8 and lcn 100 covers bytes 65536 to 98303, so at becomes 409600 + 6144 = 415744.
    for (const ntfs::Extent& e : image_->mftExtents())
        if (inTable >= e.vcn * boot.bytesPerCluster &&
            inTable < (e.vcn + e.length) * boot.bytesPerCluster)
            at = e.lcn * boot.bytesPerCluster + (inTable - e.vcn * boot.bytesPerCluster);
    ASSERT_NE(at, 0u);

    const std::string copy = dir_ + "/torn.img";
    std::filesystem::copy_file(dir_ + "/c4k-r1k.img", copy,
                               std::filesystem::copy_options::overwrite_existing);
    {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        // NTFS keeps a check value in the last two bytes of each 512-byte sector of a record and
        // compares it with the one in the record's header. Changing byte 511 breaks that match for
        // the first sector.
        f.seekg(std::streamoff(at + 511));
        char c = 0;
        f.read(&c, 1);
        c ^= 0x40;
        // The read moved the position on by one, and a file stream needs a seek between reading
        // and writing.
        f.seekp(std::streamoff(at + 511));
        f.write(&c, 1);
    }
    auto damaged = ntfs::NtfsImage::Load(copy);
    std::filesystem::remove(copy);
    EXPECT_EQ(image_->damagedRecords(), 0u);
    EXPECT_EQ(damaged->damagedRecords(), 1u);
    EXPECT_FALSE(damaged->entry(torn).inUse);
    for (std::uint64_t r = 0; r < image_->recordCount(); ++r) {
        if (r != torn) {
            EXPECT_EQ(ntfs::Enumerated(*damaged, r, {}), ntfs::Enumerated(*image_, r, {}));
        }
    }
}

} // namespace
