/*
 * Answers device control codes from a parsed NTFS image, writing each reply at the byte offsets of
 * the matching Windows structure. An installed opener hands out a device for one drive letter, and
 * the device's control call checks a request before a private method fills the output. Journal
 * settings and counters live in the shared state, so a later device sees a journal that an earlier
 * one created. A journal query needs that creation first; enumeration does not. A caller lists the
 * volume by passing the number at the front of each filled buffer back as the next start, until a
 * call fails.
 */
#include "support/ntfs_image_volume.h"

#include <cstring>

namespace ntfs {

namespace {

constexpr std::uint32_t kDirectory = 0x10;
constexpr std::uint32_t kNormal = 0x80;
// Bits of the on-disk attributes that only say which indexes the record holds; the system does
// not report them.
constexpr std::uint32_t kIndexPresentBits = 0x30000000;
// Offset of the name in a version 2 record: it follows the 16-bit name offset field at 58
// directly, without padding.
constexpr std::size_t kUsnRecordFixed = 60;
constexpr std::uint64_t kJournalId = 0x01D9'0000'0000'0009ull;

// The template argument sets how many bytes are written, so callers name it. memcpy lets `p` have
// any alignment; the caller has checked the room.
template <typename T> void put(std::uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
template <typename T> T get(const void* p, std::size_t at) {
    T v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(p) + at, sizeof v);
    return v;
}

// Climbs from `e` through the parents of the long names. A chain that has not met the $Extend
// record after 64 steps counts as outside it.
bool underExtend(const NtfsImage& image, const MftEntry& e) {
    const MftEntry* at = &e;
    for (int depth = 0; depth < 64; ++depth) { // a damaged chain must not loop
        const FileName* name = LongName(*at);
        if (!name) return false;
        const std::uint64_t parent = name->parent & kRecordNumberMask;
        // Must come before the range test below, which turns away the other metadata records, the
        // root among them, and would turn this one away too.
        if (parent == kExtendRecord) return true;
        if (parent < kFirstUserRecord || parent >= image.recordCount()) return false;
        at = &image.entry(parent);
    }
    return false;
}

// Looks at every record, in use or not; 0 when no record has a USN.
std::int64_t maxUsn(const NtfsImage& image) {
    std::uint64_t most = 0;
    for (std::uint64_t r = 0; r < image.recordCount(); ++r)
        if (image.entry(r).standard.usn > most) most = image.entry(r).standard.usn;
    return std::int64_t(most);
}

class ImageVolume : public platform::VolumeDevice {
  public:
    explicit ImageVolume(std::shared_ptr<ImageVolumeState> s) : s_(std::move(s)) { ++s_->opened; }
    ~ImageVolume() override { ++s_->closed; }

    bool control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t& returned) override {
        returned = 0;
        switch (code) {
        case platform::kIoctlDiskGetPartitionInfo:
            return partition(out, outSize, returned);
        case platform::kFsctlCreateUsnJournal:
            // Two 64-bit values, maximum size and allocation delta. Creating again just replaces
            // them.
            if (inSize < 16 || !in) return false;
            s_->journalMaximumSize = get<std::uint64_t>(in, 0);
            s_->journalAllocationDelta = get<std::uint64_t>(in, 8);
            s_->journalActive = true;
            return true;
        case platform::kFsctlQueryUsnJournal:
            return queryJournal(out, outSize, returned);
        case platform::kFsctlEnumUsnData: {
            // Counted before the checks, so rejected calls are included; `enumCallsFilled` counts
            // the successes alone.
            ++s_->enumCalls;
            // MFT_ENUM_DATA_V0 (24 bytes) or V1 (32 bytes, with the record versions asked for).
            if (!in || (inSize != 24 && inSize != 32) || !out) return false;
            // The accepted versions must include 2, the one that enumerate() writes: 2 to 3
            // passes, 3 to 3 fails.
            if (inSize == 32 && (get<std::uint16_t>(in, 24) > 2 || get<std::uint16_t>(in, 26) < 2))
                return false;
            bool ok = enumerate(get<std::uint64_t>(in, 0), get<std::int64_t>(in, 8),
                                get<std::int64_t>(in, 16), static_cast<std::uint8_t*>(out), outSize,
                                returned);
            if (ok) ++s_->enumCallsFilled;
            return ok;
        }
        default:
            return false;
        }
    }

  private:
    bool partition(void* out, std::uint32_t outSize, std::uint32_t& returned) {
        if (!out || outSize < 32) return false;
        auto* p = static_cast<std::uint8_t*>(out);
        std::memset(p, 0, 32);
        put<std::int64_t>(p + 8, std::int64_t(s_->image->volumeBytes())); // PartitionLength
        put<std::uint32_t>(p + 20, 1);                                    // PartitionNumber
        p[24] = 7;                                                        // PARTITION_IFS
        p[26] = 1;                                                        // RecognizedPartition
        returned = 32;
        return true;
    }

    bool queryJournal(void* out, std::uint32_t outSize, std::uint32_t& returned) {
        if (!s_->journalActive || !out || outSize < 56) return false; // ERROR_JOURNAL_NOT_ACTIVE
        auto* p = static_cast<std::uint8_t*>(out);
        // Leaves FirstUsn (offset 8) and LowestValidUsn (offset 24) at 0.
        std::memset(p, 0, 56);
        const std::int64_t most = maxUsn(*s_->image);
        put<std::uint64_t>(p + 0, kJournalId);
        // A highest USN of 4096 gives 4104; an image without USNs gives 0.
        put<std::int64_t>(p + 16, most == 0 ? 0 : most + 8);              // NextUsn
        put<std::int64_t>(p + 32, std::int64_t(0x7FFF'FFFF'FFFF'0000ll)); // MaxUsn
        put<std::uint64_t>(p + 40, s_->journalMaximumSize);
        put<std::uint64_t>(p + 48, s_->journalAllocationDelta);
        returned = 56;
        return true;
    }

    // Fills `out` with an 8-byte resume number and then whole records. On failure `returned` keeps
    // the 0 that control() gave it.
    bool enumerate(std::uint64_t start, std::int64_t lowUsn, std::int64_t highUsn,
                   std::uint8_t* out, std::uint32_t outSize, std::uint32_t& returned) {
        const NtfsImage& image = *s_->image;
        if (outSize < 8) return false;
        std::size_t used = 8;
        std::uint64_t next = 0;
        bool any = false;
        for (std::uint64_t r = start & kRecordNumberMask; r < image.recordCount(); ++r) {
            if (!Enumerated(image, r, s_->options)) continue;
            const MftEntry& e = image.entry(r);
            const std::int64_t usn = std::int64_t(e.standard.usn);
            if (usn < lowUsn || usn > highUsn) continue;
            // Dereferenced unchecked: Enumerated() has already turned away entries without a long
            // name.
            const FileName& name = *LongName(e);
            const std::size_t nameBytes = name.name.size() * 2;
            // Rounds up to a multiple of 8 so that the next record starts aligned: a 5-character
            // name takes 60 + 10 = 70 bytes, stored as 72.
            const std::size_t length = (kUsnRecordFixed + nameBytes + 7) & ~std::size_t(7);
            // The subtraction cannot wrap: `used` starts at 8, which `outSize` covers, and grows
            // only by lengths that passed this test.
            if (length > outSize - used) {
                if (!any) return false; // ERROR_INSUFFICIENT_BUFFER: not even one record fits
                break;
            }
            std::uint8_t* rec = out + used;
            // Zeroes the padding after the name, and the time stamp, reason and source fields,
            // which are not filled in.
            std::memset(rec, 0, length);
            put<std::uint32_t>(rec + 0, std::uint32_t(length));
            put<std::uint16_t>(rec + 4, 2); // MajorVersion
            // The sequence number goes in the top 16 bits: record 100 with sequence 3 becomes
            // 0x0003000000000064. The cast comes first so that the shift is done in 64 bits.
            put<std::uint64_t>(rec + 8, r | std::uint64_t(e.sequence) << 48);
            put<std::uint64_t>(rec + 16, name.parent);
            put<std::int64_t>(rec + 24, usn);
            put<std::uint32_t>(rec + 48, e.standard.securityId);
            put<std::uint32_t>(rec + 52, EnumAttributes(e));
            put<std::uint16_t>(rec + 56, std::uint16_t(nameBytes));
            put<std::uint16_t>(rec + 58, std::uint16_t(kUsnRecordFixed));
            for (std::size_t i = 0; i < name.name.size(); ++i)
                put<std::uint16_t>(rec + kUsnRecordFixed + 2 * i, std::uint16_t(name.name[i]));
            used += length;
            // Follows the last record written, not the last one looked at, so a record that did
            // not fit is met again by the next call.
            next = r + 1;
            any = true;
        }
        if (!any) return false; // ERROR_HANDLE_EOF
        put<std::uint64_t>(out, next);
        returned = std::uint32_t(used);
        return true;
    }

    std::shared_ptr<ImageVolumeState> s_;
};

} // namespace

// The order of the tests matters: the range check guards entry(), and enumerate() relies on the
// name check.
bool Enumerated(const NtfsImage& image, std::uint64_t record, const ImageVolumeOptions& options) {
    if (record >= image.recordCount()) return false;
    const MftEntry& e = image.entry(record);
    if (!e.inUse || !LongName(e)) return false;
    // Below the first user record only the root can pass, and only when asked for.
    if (record < kFirstUserRecord) return record == kRootRecord && options.enumerateRoot;
    return options.enumerateExtendChildren || !underExtend(image, e);
}

std::uint32_t EnumAttributes(const MftEntry& e) {
    // An on-disk 0x10000020 becomes 0x20, and a folder then gets 0x10 added. The normal bit stands
    // only when nothing else is set.
    std::uint32_t a = e.standard.fileAttributes & ~kIndexPresentBits;
    if (e.directory) a |= kDirectory;
    return a == 0 ? kNormal : a;
}

std::unique_ptr<platform::VolumeDevice> MakeImageVolume(std::shared_ptr<ImageVolumeState> state) {
    return std::make_unique<ImageVolume>(std::move(state));
}

// For 'C' the path is \\.\C: and the comparison is exact, so a letter in the other case does not
// open. The opener shares ownership of the state and makes a new device for each open.
ImageVolumeInstall::ImageVolumeInstall(char16_t driveLetter,
                                       std::shared_ptr<ImageVolumeState> state) {
    const std::u16string path = std::u16string(u"\\\\.\\") + driveLetter + u':';
    previous_ = platform::SetVolumeOpenerForTests(
        [path, state](const std::u16string& asked) -> std::unique_ptr<platform::VolumeDevice> {
            if (asked != path) return nullptr;
            return MakeImageVolume(state);
        });
}

// Puts back the opener found at construction, so nested installs must end in reverse order.
ImageVolumeInstall::~ImageVolumeInstall() {
    platform::SetVolumeOpenerForTests(std::move(previous_));
}

} // namespace ntfs
