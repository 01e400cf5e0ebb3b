#include "scan/usn_journal.h"

#include "platform/files.h"
#include "platform/volume_device.h"
#include "scan/usn_record_walk.h"

#include <cstring>
#include <memory>

namespace {

// Large enough for a few hundred records per call; the amount a read returns without waiting is
// the system's choice, so the reader loops whatever the size.
constexpr std::uint32_t kReadBufferSize = 64 * 1024;
constexpr std::uint32_t kJournalDataV0Size = 56;
constexpr std::uint32_t kReadJournalDataV0Size = 40;

std::u16string DevicePath(char16_t driveLetter) {
    return std::u16string(u"\\\\.\\") + driveLetter + u':';
}

template <typename T> T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void Store(std::uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

JournalState Query(platform::VolumeDevice& volume) {
    JournalState state;
    std::uint8_t data[kJournalDataV0Size] = {};
    std::uint32_t returned = 0;
    const std::uint32_t error = volume.deviceControl(platform::kFsctlQueryUsnJournal, nullptr, 0,
                                                     data, sizeof data, returned);
    if (error != 0) {
        state.problem = JournalProblemOfError(error);
        state.error = error;
        return state;
    }
    // UsnJournalID, FirstUsn and NextUsn are the first 24 bytes; a reply without them is not one.
    if (returned < 24 || returned > sizeof data) {
        state.problem = JournalProblem::MalformedBuffer;
        return state;
    }
    state.journalId = Load<std::uint64_t>(data);
    state.firstUsn = Load<std::int64_t>(data + 8);
    state.nextUsn = Load<std::int64_t>(data + 16);
    if (state.firstUsn < 0 || state.nextUsn < state.firstUsn)
        state.problem = JournalProblem::MalformedBuffer;
    return state;
}

JournalRead Unusable(JournalProblem problem, std::uint32_t error = 0) {
    return JournalRead{JournalOutcome::Unusable, problem, error};
}

} // namespace

JournalProblem JournalProblemOfError(std::uint32_t error) {
    switch (error) {
    case 0: return JournalProblem::None;
    case platform::kErrorInvalidFunction:
    case platform::kErrorNotSupported: return JournalProblem::NotSupported;
    case platform::kErrorAccessDenied: return JournalProblem::AccessDenied;
    case platform::kErrorJournalNotActive: return JournalProblem::NotActive;
    case platform::kErrorJournalDeleteInProgress: return JournalProblem::DeleteInProgress;
    case platform::kErrorJournalEntryDeleted: return JournalProblem::EntryDeleted;
    default: return JournalProblem::CallFailed;
    }
}

JournalState QueryJournal(char16_t driveLetter) {
    std::unique_ptr<platform::VolumeDevice> volume = platform::OpenVolume(DevicePath(driveLetter));
    if (!volume) {
        JournalState state;
        state.problem = JournalProblem::VolumeNotOpened;
        return state;
    }
    return Query(*volume);
}

JournalRead ReadJournal(char16_t driveLetter, std::uint64_t journalId, std::int64_t fromUsn,
                        std::vector<JournalRecord>& out, std::int64_t& nextUsn) {
    std::unique_ptr<platform::VolumeDevice> volume = platform::OpenVolume(DevicePath(driveLetter));
    if (!volume) return Unusable(JournalProblem::VolumeNotOpened);

    // The query settles what the read's own errors leave open: the error for a stale journal id is
    // not documented, and a StartUsn of 0 means "from the first record there is", which would
    // silently skip records trimmed since a position of 0 was saved.
    const JournalState state = Query(*volume);
    if (!state.usable()) return Unusable(state.problem, state.error);
    if (state.journalId != journalId) return Unusable(JournalProblem::OtherJournal);
    if (fromUsn < state.firstUsn) return Unusable(JournalProblem::EntryDeleted);
    if (fromUsn > state.nextUsn) return Unusable(JournalProblem::PositionAhead);

    // READ_USN_JOURNAL_DATA_V0: every reason, every record (not only closes), never wait.
    std::uint8_t input[kReadJournalDataV0Size] = {};
    Store<std::uint32_t>(input + 8, 0xFFFFFFFFu); // ReasonMask
    Store<std::uint64_t>(input + 32, journalId);  // UsnJournalID
    // Aligned for the records' 64-bit fields, and zeroed so no byte is ever uninitialised.
    std::unique_ptr<std::uint64_t[]> storage(new std::uint64_t[kReadBufferSize / 8]());
    auto* buffer = reinterpret_cast<std::uint8_t*>(storage.get());

    const std::size_t before = out.size();
    std::int64_t start = fromUsn;
    for (;;) {
        Store<std::int64_t>(input, start); // StartUsn
        std::uint32_t returned = 0;
        const std::uint32_t error = volume->deviceControl(platform::kFsctlReadUsnJournal, input,
                                                          sizeof input, buffer, kReadBufferSize,
                                                          returned);
        if (error != 0) {
            out.resize(before);
            return Unusable(JournalProblemOfError(error), error);
        }
        if (returned > kReadBufferSize) {
            out.resize(before);
            return Unusable(JournalProblem::MalformedBuffer);
        }
        const scan::JournalBufferWalk walk = scan::WalkJournalBuffer(buffer, returned, out);
        switch (walk.status) {
        case scan::JournalBufferStatus::Ok: break;
        case scan::JournalBufferStatus::UnknownVersion:
            out.resize(before);
            return Unusable(JournalProblem::UnknownRecordVersion);
        case scan::JournalBufferStatus::WideReference:
            out.resize(before);
            return Unusable(JournalProblem::WideReference);
        case scan::JournalBufferStatus::TooShort:
        case scan::JournalBufferStatus::Malformed:
            out.resize(before);
            return Unusable(JournalProblem::MalformedBuffer);
        }
        // A reply with nothing after its header is the end of the journal. Any other reply must
        // move the position forward, or the loop would read the same records for ever.
        const bool empty = returned == scan::kJournalHeaderSize;
        if (empty ? walk.nextUsn < start : walk.nextUsn <= start) {
            out.resize(before);
            return Unusable(JournalProblem::MalformedBuffer);
        }
        start = walk.nextUsn;
        if (empty) break;
    }
    nextUsn = start;
    return JournalRead{JournalOutcome::Read, JournalProblem::None, 0};
}
