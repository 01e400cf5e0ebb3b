// The enumeration buffer walk on arbitrary bytes and reported counts, directly (the buffer is
// exactly the reported bytes, so any read past them is caught), through the scan's loop over a
// whole buffer with each narrowing kernel, and through the scan, with the simulated volume
// replaying the bytes as a stream of buffers.
//
// Input: u8 number of buffers (1 to 4); per buffer a u16 reported count; then the bytes, shared
// out among the buffers in order.
#include "fuzz_support.h"

#include "platform/sim/sim_volume.h"
#include "scan/enum_buffer_walk.h"
#include "scan/uMFTSearchFile.h"
#include "scan/utf16_narrow.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// The lists a scan of the given buffers must give: each record's name read unit by unit and
// appended as text, the plainest way there is.
struct Reference {
    Tfileinfos1 files, dirs;
};

constexpr scan::NarrowKernel kKernels[] = {scan::NarrowKernel::Plain, scan::NarrowKernel::Sse2,
                                           scan::NarrowKernel::Avx2};

// Every buffer's records through the scan's whole-buffer loop, once per kernel, into lists that
// grow across the buffers; `plain` gets the same records appended one by one.
struct KernelLists {
    Reference plain;
    Reference byKernel[3];
};

void AppendThroughEachKernel(const std::vector<std::uint8_t>& bytes, KernelLists& lists) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes.size()]);
    if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
    const std::size_t plain = scan::WalkEnumBuffer(buffer.get(), bytes.size(), [&](const scan::UsnEntry& e) {
        (e.directory ? lists.plain.dirs : lists.plain.files)
            .appendUtf16le(e.name, e.nameUnits, e.fileReferenceNumber, e.parentFileReferenceNumber);
    });
    for (std::size_t k = 0; k < 3; ++k) {
        if (!scan::NarrowKernelRuns(kKernels[k])) continue;
        Tfileinfos1::Utf16leAppender files(lists.byKernel[k].files), dirs(lists.byKernel[k].dirs);
        const std::size_t delivered = Tfileinfos1::Utf16leAppender::appendEnumBuffer(
            buffer.get(), bytes.size(), files, dirs, kKernels[k]);
        fuzz::Check(delivered == plain, "each kernel delivers the walk's records");
    }
}

void CheckSameLists(const Tfileinfos1& got, const Tfileinfos1& want) {
    fuzz::Check(got.size() == want.size(), "the same number of elements");
    for (std::size_t i = 0; i < want.size(); ++i) {
        fuzz::Check(got[i] == want[i], "the same names and numbers, in the same order");
        fuzz::Check(got.name(i).wide() == want.name(i).wide(), "the same width");
        fuzz::Check(got.nameBegin(i) == want.nameBegin(i), "the same place in the store");
        fuzz::Check(got.nameStep(i) == want.nameStep(i), "the same name steps");
    }
    fuzz::Check(got.checkpoints() == want.checkpoints(), "the same checkpoints");
    fuzz::Check(got.wideIndices() == want.wideIndices(), "the same wide names");
}

// Walks `bytes` as a buffer that reported all of them; returns the records delivered after
// checking that each lies within them. Each record also goes through the scan's appender, which
// reads ahead of short names within what the walk says is readable: a read past the buffer is a
// sanitizer report; it appends to `appended`, which may hold records already. The records are
// added to `reference` too.
std::size_t WalkChecked(const std::vector<std::uint8_t>& bytes, Tfileinfos1& appended,
                        Reference& reference) {
    // Exactly the reported bytes on the heap: a read past them is a sanitizer report.
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes.size()]);
    if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
    const std::uint8_t* begin = buffer.get();
    const std::uint8_t* end = begin + bytes.size();
    const std::uint8_t* previous = begin;
    std::size_t seen = 0;
    const std::size_t before = appended.size();
    Tfileinfos1::Utf16leAppender appender(appended);
    const std::size_t delivered =
        scan::WalkEnumBuffer(begin, bytes.size(), [&](const scan::UsnEntry& e) {
            ++seen;
            fuzz::Check(e.readable >= e.nameUnits * 2 && e.readable == std::size_t(end - e.name),
                        "what may be read of a name ends where the buffer ends");
            appender.append(e.name, e.nameUnits, e.readable, e.fileReferenceNumber,
                            e.parentFileReferenceNumber);
            std::u16string name(e.nameUnits, u'\0');
            for (std::size_t i = 0; i < e.nameUnits; ++i)
                name[i] = char16_t(e.name[2 * i] | (e.name[2 * i + 1] << 8));
            (e.directory ? reference.dirs : reference.files)
                .append(name, e.fileReferenceNumber, e.parentFileReferenceNumber);
            fuzz::Check(e.name >= begin + scan::kEnumHeaderSize && e.name <= end,
                        "name starts inside the buffer");
            fuzz::Check(e.nameUnits * 2 <= std::size_t(end - e.name), "name ends inside the buffer");
            fuzz::Check(e.name >= previous, "records in buffer order");
            previous = e.name;
            // Touch every byte of the name, as the scan does when it copies it.
            volatile std::uint8_t sink = 0;
            for (std::size_t i = 0; i < e.nameUnits * 2; ++i) sink = sink ^ e.name[i];
        });
    appender.finish();
    fuzz::Check(delivered == seen, "the count is the records delivered");
    fuzz::Check(appended.size() == before + seen, "the appender keeps every record");
    fuzz::Check(delivered == 0 || bytes.size() >= scan::kEnumHeaderSize + scan::kUsnRecordFixedSize * delivered,
                "every record takes at least its fixed part");
    return delivered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::size_t buffers = 1 + in.byte() % 4;
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < buffers; ++i) counts.push_back(in.u16());
    auto state = std::make_shared<sim::SimVolumeState>();
    std::size_t expected = 0;
    // A buffer without its header, or whose header does not move the start forward, ends the
    // scan as failed before its records are delivered.
    bool scanGoesOn = true;
    std::uint64_t start = 0;
    Reference reference, ignored;
    Tfileinfos1 appended;
    KernelLists kernelLists;
    for (std::size_t i = 0; i < buffers; ++i) {
        std::vector<std::uint8_t> bytes = in.bytes(counts[i]);
        AppendThroughEachKernel(bytes, kernelLists);
        bool counted = false;
        if (scanGoesOn) {
            const std::uint64_t next = scan::EnumBufferHeader(bytes.data(), bytes.size());
            scanGoesOn = bytes.size() >= scan::kEnumHeaderSize && next > start;
            counted = scanGoesOn;
            if (counted) start = next;
        }
        const std::size_t delivered = WalkChecked(bytes, appended, counted ? reference : ignored);
        if (counted) expected += delivered;
        state->buffers.push_back(std::move(bytes));
    }

    sim::SimVolumeInstall install(u'Q', state);
    Tfileinfos1 files, dirs;
    files.append(u"left over", 1, 2); // the scan empties both lists first
    const bool whole = MFTEnumFiles(u'Q', files, dirs);
    fuzz::Check(whole == scanGoesOn, "only a scan that reached the end of the table succeeds");
    fuzz::Check(files.size() + dirs.size() == expected, "the scan keeps every record the walk gives");
    for (auto [got, want] : {std::pair{&files, &reference.files}, std::pair{&dirs, &reference.dirs}}) {
        fuzz::Check(got->size() == want->size(), "each list has the records of its kind");
        for (std::size_t i = 0; i < want->size(); ++i) {
            fuzz::Check((*got)[i] == (*want)[i], "the same names and numbers, in the same order");
            fuzz::Check(got->name(i).wide() == want->name(i).wide(), "the same width");
            fuzz::Check(got->nameStep(i) == want->nameStep(i), "the same name steps");
        }
        fuzz::Check(got->checkpoints() == want->checkpoints(), "the same checkpoints");
        fuzz::Check(got->wideIndices() == want->wideIndices(), "the same wide names");
    }
    for (std::size_t k = 0; k < 3; ++k) {
        if (!scan::NarrowKernelRuns(kKernels[k])) continue;
        CheckSameLists(kernelLists.byKernel[k].files, kernelLists.plain.files);
        CheckSameLists(kernelLists.byKernel[k].dirs, kernelLists.plain.dirs);
    }
    fuzz::Check(state->opened == state->closed, "the volume is closed");
    return 0;
}
