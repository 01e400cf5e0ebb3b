// The change-journal record walk on arbitrary bytes: directly (the buffer is exactly the reported
// bytes, so any read past them is caught) against a plain reference reading of the same rules,
// and through the reader, with a device that replies to its reads with the bytes shared out among
// up to four replies.
//
// Input: u8 number of replies (1 to 4); per reply a u16 reported count; then the bytes, shared out
// among the replies in order.
#include "fuzz_support.h"

#include "platform/volume_device.h"
#include "scan/usn_journal.h"
#include "scan/usn_record_walk.h"

#include <cstring>
#include <memory>
#include <optional>

namespace {

// The rules of the walk written out plainly, with every field read through a bounds-checked
// accessor: nullopt for a buffer to refuse.
std::optional<std::vector<JournalRecord>> Reference(const std::vector<std::uint8_t>& b) {
    auto get = [&](std::size_t at, std::size_t width) -> std::optional<std::uint64_t> {
        if (at + width > b.size() || at + width < at) return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t(b[at + i]) << (8 * i);
        return v;
    };
    if (b.size() < 8) return std::nullopt;
    std::vector<JournalRecord> out;
    std::size_t pos = 8;
    while (pos < b.size()) {
        const auto length = get(pos, 4);
        const auto major = get(pos + 4, 2);
        if (!length || !major || *length < 8 || *length % 8 != 0 || pos + *length > b.size())
            return std::nullopt;
        const std::size_t end = pos + std::size_t(*length);
        if (*major == 2 || *major == 3) {
            const bool v3 = *major == 3;
            const std::size_t fixed = v3 ? 76 : 60;
            if (*length < fixed) return std::nullopt;
            if (v3 && (*get(pos + 16, 8) != 0 || *get(pos + 32, 8) != 0)) return std::nullopt;
            const std::size_t nameLength = std::size_t(*get(pos + (v3 ? 72 : 56), 2));
            const std::size_t nameOffset = std::size_t(*get(pos + (v3 ? 74 : 58), 2));
            if (nameOffset < fixed || pos + nameOffset + nameLength > end || nameLength % 2)
                return std::nullopt;
            JournalRecord r;
            r.fileReference = *get(pos + 8, 8);
            r.parentReference = *get(pos + (v3 ? 24 : 16), 8);
            r.usn = std::int64_t(*get(pos + (v3 ? 40 : 24), 8));
            r.reason = std::uint32_t(*get(pos + (v3 ? 56 : 40), 4));
            r.attributes = std::uint32_t(*get(pos + (v3 ? 68 : 52), 4));
            for (std::size_t i = 0; i < nameLength / 2; ++i)
                r.name.push_back(char16_t(*get(pos + nameOffset + 2 * i, 2)));
            out.push_back(std::move(r));
        } else if (*major != 4) {
            return std::nullopt;
        }
        pos = end;
    }
    return out;
}

class Replies final : public platform::VolumeDevice {
  public:
    explicit Replies(const std::vector<std::vector<std::uint8_t>>& replies) : replies_(replies) {}
    std::uint32_t deviceControl(std::uint32_t code, const void*, std::uint32_t, void* out,
                                std::uint32_t outSize, std::uint32_t& returned) override {
        returned = 0;
        if (code == platform::kFsctlQueryUsnJournal) {
            const std::int64_t fields[3] = {9, 0, std::int64_t(1) << 62};
            std::memset(out, 0, outSize);
            std::memcpy(out, fields, sizeof fields);
            returned = 56;
            return 0;
        }
        if (next_ >= replies_.size()) return platform::kErrorGenFailure;
        const std::vector<std::uint8_t>& reply = replies_[next_++];
        if (reply.size() > outSize) return platform::kErrorInsufficientBuffer;
        if (!reply.empty()) std::memcpy(out, reply.data(), reply.size());
        returned = std::uint32_t(reply.size());
        return 0;
    }

  private:
    const std::vector<std::vector<std::uint8_t>>& replies_;
    std::size_t next_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::size_t count = 1 + in.byte() % 4;
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < count; ++i) sizes.push_back(in.u16());
    std::vector<std::vector<std::uint8_t>> replies;
    for (std::size_t size : sizes) replies.push_back(in.bytes(size));

    // What the reader must make of the replies, from the reference reading: records until a reply
    // holds nothing after its header; unusable at a refused reply or one that does not move on.
    std::int64_t start = 1;
    std::vector<JournalRecord> expected;
    bool usable = false;
    for (const auto& reply : replies) {
        // Each reply alone, exactly its bytes on the heap.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[reply.size()]);
        if (!reply.empty()) std::memcpy(copy.get(), reply.data(), reply.size());
        std::vector<JournalRecord> walked{JournalRecord{-1, 0, 0, 0, 0, u"kept"}};
        const scan::JournalBufferWalk walk = scan::WalkJournalBuffer(copy.get(), reply.size(), walked);
        const auto reference = Reference(reply);
        fuzz::Check((walk.status == scan::JournalBufferStatus::Ok) == reference.has_value(),
                    "the walk accepts exactly what the reference accepts");
        fuzz::Check(walked.front().name == u"kept", "records before stay");
        if (reference) {
            fuzz::Check(walked.size() == 1 + reference->size() && walk.records == reference->size(),
                        "every record the reference reads");
            for (std::size_t i = 0; i < reference->size(); ++i)
                fuzz::Check(walked[1 + i] == (*reference)[i], "the same fields");
        } else {
            fuzz::Check(walked.size() == 1 && walk.records == 0, "a refused buffer adds nothing");
        }

        if (!reference) break;
        const bool empty = reply.size() == 8;
        if (empty ? walk.nextUsn < start : walk.nextUsn <= start) break;
        expected.insert(expected.end(), reference->begin(), reference->end());
        start = walk.nextUsn;
        if (empty) {
            usable = true;
            break;
        }
    }

    platform::VolumeOpener previous = platform::SetVolumeOpenerForTests(
        [&](const std::u16string&) -> std::unique_ptr<platform::VolumeDevice> {
            return std::make_unique<Replies>(replies);
        });
    std::vector<JournalRecord> out;
    std::int64_t next = -5;
    const JournalRead read = ReadJournal(u'Q', 9, 1, out, next);
    platform::SetVolumeOpenerForTests(std::move(previous));
    fuzz::Check((read.outcome == JournalOutcome::Read) == usable, "read exactly when the replies end well");
    if (usable) {
        fuzz::Check(out == expected, "every record of every reply, in order");
        fuzz::Check(next == start, "the position after the last reply");
    } else {
        fuzz::Check(out.empty() && next == -5, "an unusable journal changes nothing");
    }
    return 0;
}
