#include "scan/tfileinfos1.h"

#include "scan/utf16_narrow.h"

#include "platform/memory.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

std::u16string NameView::str() const {
    std::u16string s;
    appendTo(s);
    return s;
}

void NameView::appendTo(std::u16string& out) const {
    std::size_t at = out.size();
    out.resize(at + units_);
    char16_t* dst = out.data() + at;
    if (!wide_) {
        for (std::uint32_t i = 0; i < units_; ++i) dst[i] = char16_t(data_[i]);
    } else {
        for (std::uint32_t i = 0; i < units_; ++i)
            dst[i] = char16_t(data_[2 * i] | (data_[2 * i + 1] << 8));
    }
}

bool NameView::operator==(std::u16string_view other) const {
    if (other.size() != units_) return false;
    for (std::uint32_t i = 0; i < units_; ++i)
        if ((*this)[i] != other[i]) return false;
    return true;
}

std::uint64_t Tfileinfos1::nextGeneration() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Tfileinfos1::Tfileinfos1() = default;
Tfileinfos1::~Tfileinfos1() = default;
Tfileinfos1::Tfileinfos1(Tfileinfos1&& other) noexcept { *this = std::move(other); }

Tfileinfos1& Tfileinfos1::operator=(Tfileinfos1&& other) noexcept {
    if (this == &other) return *this;
    changed();
    other.changed();
    entryChunks_ = std::move(other.entryChunks_);
    nameChunks_ = std::move(other.nameChunks_);
    wide_ = std::move(other.wide_);
    checkpoints_ = std::move(other.checkpoints_);
    count_ = other.count_;
    nameUsed_ = other.nameUsed_;
    inOrder_ = other.inOrder_;
    removed_ = other.removed_;
    other.removed_ = 0;
    other.entryChunks_.clear();
    other.nameChunks_.clear();
    other.wide_.clear();
    other.checkpoints_.clear();
    other.count_ = 0;
    other.nameUsed_ = 0;
    other.inOrder_ = true;
    return *this;
}

std::uint64_t Tfileinfos1::takeNameStore(Tfileinfos1& other) {
    changed();
    // Our last chunk stops being the last: the search then reads it whole, so its unused tail is
    // zeroed as when a chunk is added. The store's bytes come before the elements that name them,
    // which no reader of the elements can tell.
    if (!nameChunks_.empty()) std::memset(nameChunks_.back().get() + nameUsed_, 0, kNameChunk - nameUsed_);
    const std::uint64_t shift = std::uint64_t(nameChunks_.size()) << kNameChunkBits;
    nameChunks_.reserve(nameChunks_.size() + other.nameChunks_.size());
    for (auto& c : other.nameChunks_) nameChunks_.push_back(std::move(c));
    other.nameChunks_.clear();
    nameUsed_ = other.nameUsed_;
    inOrder_ = inOrder_ && other.inOrder_;
    return shift;
}

Tfileinfos1::Tfileinfos1(const Tfileinfos1& other) { copyFrom(other); }

Tfileinfos1& Tfileinfos1::operator=(const Tfileinfos1& other) {
    if (this != &other) {
        Tfileinfos1 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Tfileinfos1::copyFrom(const Tfileinfos1& other) {
    for (std::size_t i = 0; i < other.size(); ++i) appendCopy(other, i);
}

TFileInfo1 Tfileinfos1::operator[](std::size_t i) const {
    const Entry& e = entry(i);
    return TFileInfo1{name(i).str(), e.frn, e.parent};
}

std::uint64_t Tfileinfos1::nameEnd(std::size_t i) const {
    const NameRef r = unpackName(entry(i).packed);
    return r.offset + r.bytes();
}

Tfileinfos1::Chunk Tfileinfos1::chunk(std::size_t c) const {
    std::size_t used = c + 1 == nameChunks_.size() ? nameUsed_ : kNameChunk;
    return Chunk{nameChunks_[c].get(), used, std::uint64_t(c) << kNameChunkBits};
}

void Tfileinfos1::addEntryChunk() {
    // Owned before the list grows: a failure to grow must not lose the chunk.
    std::unique_ptr<EntryChunk> chunk(new EntryChunk); // left uninitialised: filled on use
    entryChunks_.push_back(std::move(chunk));
}

void Tfileinfos1::addNameChunk() {
    // A name never straddles two chunks; the rest of a chunk that cannot take it stays unused.
    // Every chunk has kNamePad bytes beyond its end, zeroed, so that a vectorised search may
    // read past the last name without a bounds test per byte.
    if (!nameChunks_.empty()) {
        // Zero the unused tail so the search never sees stale bytes as a name.
        std::memset(nameChunks_.back().get() + nameUsed_, 0, kNameChunk - nameUsed_);
    }
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kNameChunk + kNamePad]);
    std::memset(chunk.get() + kNameChunk, 0, kNamePad);
    nameChunks_.push_back(std::move(chunk));
    nameUsed_ = 0;
}

namespace {

// Writes `units` code units taken from a UTF-16 source (char16_t or little-endian bytes) either
// one byte each (narrow) or as UTF-16LE.
template <typename Read>
void writeUnits(std::uint8_t* dst, std::size_t units, bool wide, Read read) {
    if (!wide) {
        for (std::size_t i = 0; i < units; ++i) dst[i] = std::uint8_t(read(i));
    } else {
        for (std::size_t i = 0; i < units; ++i) {
            char16_t u = read(i);
            dst[2 * i] = std::uint8_t(u);
            dst[2 * i + 1] = std::uint8_t(u >> 8);
        }
    }
}

} // namespace

void Tfileinfos1::storeName(Entry& e, std::size_t index, const std::uint8_t* src, std::size_t units,
                            bool wide, bool srcIsUtf16) {
    units = std::min(units, kMaxNameUnits);
    std::size_t bytes = units << (wide ? 1 : 0);
    std::uint64_t offset = emptyNameOffset();
    if (bytes != 0) {
        std::uint8_t* dst = reserveName(bytes, offset);
        if (!srcIsUtf16 || wide) {
            std::memcpy(dst, src, bytes);
        } else {
            writeUnits(dst, units, false, [src](std::size_t i) { return char16_t(src[2 * i]); });
        }
    }
    e.packed = packName(offset, units, wide);
    markWide(index, wide, e.packed);
}

void Tfileinfos1::markWide(std::size_t index, bool wide, std::uint64_t packed) {
    if (wide_.empty() || wide_.back().index < index) { // appends land here
        if (wide) wide_.push_back({packed, std::uint32_t(index)});
        return;
    }
    auto at = std::lower_bound(wide_.begin(), wide_.end(), index,
                               [](const WideName& w, std::size_t i) { return w.index < i; });
    bool present = at != wide_.end() && at->index == index;
    if (wide && present) at->packed = packed;
    if (wide && !present) wide_.insert(at, {packed, std::uint32_t(index)});
    if (!wide && present) wide_.erase(at);
}

std::vector<std::uint32_t> Tfileinfos1::wideIndices() const {
    std::vector<std::uint32_t> v;
    for (const WideName& w : wide_) v.push_back(w.index);
    return v;
}

void Tfileinfos1::append(std::u16string_view name, std::uint64_t frn, std::uint64_t parent) {
    if constexpr (std::endian::native == std::endian::little) {
        // The units in memory are UTF-16LE: the vectorised test and copy of the scan's own names.
        appendUtf16le(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), frn, parent);
        return;
    }
    std::size_t units = std::min(name.size(), kMaxNameUnits);
    bool wide = false;
    for (std::size_t i = 0; i < units; ++i) wide |= name[i] > 0xFF;
    std::size_t index = count_;
    Entry& e = newEntry();
    e.frn = frn;
    e.parent = parent;
    std::size_t bytes = units << (wide ? 1 : 0);
    std::uint64_t offset = 0;
    if (bytes == 0) {
        e.packed = packName(emptyNameOffset(), 0, false);
        return;
    }
    std::uint8_t* dst = reserveName(bytes, offset);
    writeUnits(dst, units, wide, [name](std::size_t i) { return name[i]; });
    e.packed = packName(offset, units, wide);
    if (wide) wide_.push_back({e.packed, std::uint32_t(index)});
}

void Tfileinfos1::appendUtf16le(const std::uint8_t* bytes, std::size_t units, std::uint64_t frn,
                                std::uint64_t parent) {
    const std::size_t index = count_;
    Entry& e = newEntry();
    e.frn = frn;
    e.parent = parent;
    appendUtf16leAt(e, index, bytes, units);
}

void Tfileinfos1::appendUtf16leAt(Entry& e, std::size_t index, const std::uint8_t* bytes,
                                  std::size_t units) {
    // One vectorised test, one copy, no per-unit branches.
    units = std::min(units, kMaxNameUnits);
    // The record names no name until its own is stored: an allocation that fails leaves it whole.
    e.packed = packName(emptyNameOffset(), 0, false);
    if (units == 0) return;
    // Nearly every name is narrow: it is narrowed in place while it is tested, and only a wide
    // one gives its room back and is stored again.
    std::uint64_t offset;
    std::uint8_t* dst = reserveName(units, offset);
    if (scan::NarrowIfFits(dst, bytes, units)) {
        e.packed = packName(offset, units, false);
        return;
    }
    nameUsed_ -= units;
    dst = reserveName(2 * units, offset);
    std::memcpy(dst, bytes, 2 * units);
    e.packed = packName(offset, units, true);
    wide_.push_back({e.packed, std::uint32_t(index)});
}

Tfileinfos1::Utf16leAppender::Utf16leAppender(Tfileinfos1& list)
    : list_(list), blockBase_(list.count_) {
    list_.changed();
    load();
    const std::size_t n = list_.count_;
    // The last element is complete now: its step is taken as the next append would take it.
    if (n != 0) list_.noteStep(n - 1);
    // Within a block of kCheckpointEvery elements the record chunk is there already.
    if ((n & (kCheckpointEvery - 1)) != 0) {
        blockBase_ = n & ~(kCheckpointEvery - 1);
        blockSteps_ = &list_.stepSlot(blockBase_);
        cursor_.next = &list_.entry(n);
        cursor_.steps = &list_.stepSlot(n);
        cursor_.before = list_.nameBegin(n - 1);
    }
}

void Tfileinfos1::Utf16leAppender::load() {
    if (list_.nameChunks_.empty()) {
        cursor_.at = nullptr;
        nameEnd_ = nullptr;
        delta_ = 0;
        return;
    }
    std::uint8_t* chunk = list_.nameChunks_.back().get();
    const std::uint64_t base = std::uint64_t(list_.nameChunks_.size() - 1) << kNameChunkBits;
    cursor_.at = chunk + list_.nameUsed_;
    nameEnd_ = chunk + kNameChunk;
    delta_ = base - std::uint64_t(reinterpret_cast<std::uintptr_t>(chunk));
}

void Tfileinfos1::Utf16leAppender::store() {
    if (nameEnd_ != nullptr) list_.nameUsed_ = kNameChunk - std::size_t(nameEnd_ - cursor_.at);
}

void Tfileinfos1::Utf16leAppender::startBlock() {
    const std::size_t n = count();
    // kEntryChunk is a multiple of kCheckpointEvery: a new record chunk starts a block.
    if ((n & (kEntryChunk - 1)) == 0 && (n >> kEntryChunkBits) == list_.entryChunks_.size())
        list_.addEntryChunk();
    const std::uint64_t offset =
        std::uint64_t(reinterpret_cast<std::uintptr_t>(cursor_.at)) + delta_;
    list_.checkpoints_.push_back(offset);
    cursor_.before = offset;
    cursor_.next = &list_.entry(n);
    cursor_.steps = &list_.stepSlot(n);
    blockBase_ = n;
    blockSteps_ = cursor_.steps;
}

void Tfileinfos1::Utf16leAppender::appendOther(const std::uint8_t* bytes, std::size_t units,
                                               const std::uint8_t* numbers) {
    Entry& e = *cursor_.next;
    std::memcpy(static_cast<void*>(&e), numbers, 16); // frn, then parent
    store();
    try {
        list_.appendUtf16leAt(e, count(), bytes, units);
    } catch (...) {
        load(); // a chunk may have been added before the failure
        throw;
    }
    load();
}

void Tfileinfos1::Utf16leAppender::finish() {
    if (finished_) return;
    finished_ = true;
    store();
    list_.count_ = count();
    // A block whose first element failed to be appended has its checkpoint already.
    list_.checkpoints_.resize((list_.count_ + kCheckpointEvery - 1) / kCheckpointEvery);
    list_.changed();
}

// Chunks made ready on a thread of its own: allocated, given their pages, and kept until the
// appender takes them. Every chunk is alike, so any ready one serves; when none is ready the
// appender makes its own, as a list does. A few of each kind are kept ready, and no more record
// chunks than the expected elements fill.
class Tfileinfos1::Latin1Appender::Supply {
  public:
    explicit Supply(std::size_t entryChunks) : entryChunksLeft_(entryChunks) {
        worker_ = std::thread([this] { run(); });
    }
    ~Supply() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

    std::unique_ptr<EntryChunk> takeEntryChunk() {
        std::lock_guard<std::mutex> guard(lock_);
        if (entries_.empty()) {
            if (entryChunksLeft_ != 0) --entryChunksLeft_; // the appender makes this one
            return nullptr;
        }
        std::unique_ptr<EntryChunk> chunk = std::move(entries_.back());
        entries_.pop_back();
        wake_.notify_one();
        return chunk;
    }
    std::unique_ptr<std::uint8_t[]> takeNameChunk() {
        std::lock_guard<std::mutex> guard(lock_);
        if (names_.empty()) return nullptr;
        std::unique_ptr<std::uint8_t[]> chunk = std::move(names_.back());
        names_.pop_back();
        wake_.notify_one();
        return chunk;
    }

  private:
    static constexpr std::size_t kReady = 4;

    void run() {
        try {
            for (;;) {
                bool entry;
                {
                    std::unique_lock<std::mutex> guard(lock_);
                    wake_.wait(guard, [this] {
                        return stop_ || entryWanted() || names_.size() < kReady;
                    });
                    if (stop_) return;
                    entry = entryWanted();
                    // The record chunk is made before its entries' names need their chunk.
                    if (entry) --entryChunksLeft_;
                }
                if (entry) {
                    std::unique_ptr<EntryChunk> chunk(new EntryChunk);
                    platform::BackWithPages(chunk.get(), sizeof(EntryChunk));
                    std::lock_guard<std::mutex> guard(lock_);
                    entries_.push_back(std::move(chunk));
                } else {
                    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kNameChunk + kNamePad]);
                    platform::BackWithPages(chunk.get(), kNameChunk);
                    std::memset(chunk.get() + kNameChunk, 0, kNamePad);
                    std::lock_guard<std::mutex> guard(lock_);
                    names_.push_back(std::move(chunk));
                }
            }
        } catch (const std::bad_alloc&) {
            // Out of memory: the appender makes its own chunks, and meets the failure itself.
        }
    }
    bool entryWanted() const { return entryChunksLeft_ != 0 && entries_.size() < kReady; }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::unique_ptr<EntryChunk>> entries_;
    std::vector<std::unique_ptr<std::uint8_t[]>> names_;
    std::size_t entryChunksLeft_; // record chunks still to be made or taken
    bool stop_ = false;
    std::thread worker_;
};

Tfileinfos1::Latin1Appender::Latin1Appender(Tfileinfos1& list, std::size_t expected) : list_(list) {
    list_.changed();
    load();
    // The last element is complete now: its step is taken as the next append would take it.
    if (count_ != 0) list_.noteStep(count_ - 1);
    // Below a few chunks a thread costs more than the pages it saves.
    constexpr std::size_t kWorthASupply = 4 * kEntryChunk;
    if (expected >= kWorthASupply) {
        const std::size_t have = list_.entryChunks_.size() * kEntryChunk;
        const std::size_t needed = count_ + expected;
        const std::size_t chunks = needed > have ? (needed - have + kEntryChunk - 1) / kEntryChunk : 0;
        supply_ = std::make_unique<Supply>(chunks);
    }
}

Tfileinfos1::Latin1Appender::~Latin1Appender() {
    finish();
}

void Tfileinfos1::Latin1Appender::load() {
    count_ = list_.count_;
    if (list_.nameChunks_.empty()) {
        at_ = end_ = nullptr;
        delta_ = 0;
    } else {
        std::uint8_t* chunk = list_.nameChunks_.back().get();
        at_ = chunk + list_.nameUsed_;
        end_ = chunk + kNameChunk;
        delta_ = (std::uint64_t(list_.nameChunks_.size() - 1) << kNameChunkBits) -
                 std::uint64_t(reinterpret_cast<std::uintptr_t>(chunk));
    }
    // Within a block the records and steps are there already; a block's start finds its own.
    if ((count_ & (kCheckpointEvery - 1)) != 0) {
        next_ = &list_.entry(count_);
        step_ = &list_.stepSlot(count_);
        before_ = list_.nameBegin(count_ - 1);
    }
}

void Tfileinfos1::Latin1Appender::store() {
    if (end_ != nullptr) list_.nameUsed_ = kNameChunk - std::size_t(end_ - at_);
    list_.count_ = count_;
}

void Tfileinfos1::Latin1Appender::startBlock() {
    // kEntryChunk is a multiple of kCheckpointEvery: a new record chunk starts a block.
    if ((count_ & (kEntryChunk - 1)) == 0 &&
        (count_ >> kEntryChunkBits) == list_.entryChunks_.size()) {
        std::unique_ptr<EntryChunk> ready = supply_ ? supply_->takeEntryChunk() : nullptr;
        if (ready) {
            list_.entryChunks_.push_back(std::move(ready));
        } else {
            list_.addEntryChunk();
        }
    }
    const std::uint64_t offset =
        at_ == nullptr ? 0 : std::uint64_t(reinterpret_cast<std::uintptr_t>(at_)) + delta_;
    list_.checkpoints_.push_back(offset);
    before_ = offset;
    next_ = &list_.entry(count_);
    step_ = &list_.stepSlot(count_);
}

void Tfileinfos1::Latin1Appender::nextNameChunk() {
    store();
    std::unique_ptr<std::uint8_t[]> ready = supply_ ? supply_->takeNameChunk() : nullptr;
    if (ready) {
        // As addNameChunk leaves the store; the ready chunk's pad is zeroed already.
        if (!list_.nameChunks_.empty())
            std::memset(list_.nameChunks_.back().get() + list_.nameUsed_, 0,
                        kNameChunk - list_.nameUsed_);
        list_.nameChunks_.push_back(std::move(ready));
        list_.nameUsed_ = 0;
    } else {
        list_.addNameChunk();
    }
    const std::size_t count = count_;
    const std::uint64_t before = before_;
    Entry* next = next_;
    std::uint8_t* step = step_;
    load();
    // The element being appended has its block started: keep its cursor.
    count_ = count;
    before_ = before;
    next_ = next;
    step_ = step;
}

void Tfileinfos1::Latin1Appender::appendOther(std::u16string_view name, std::uint64_t frn,
                                              std::uint64_t parent) {
    store();
    try {
        list_.append(name, frn, parent);
    } catch (...) {
        load();
        throw;
    }
    load();
    // The list takes an element's step when the next one comes; appends here take each at once.
    list_.noteStep(count_ - 1);
}

void Tfileinfos1::Latin1Appender::finish() {
    if (finished_) return;
    finished_ = true;
    supply_.reset(); // what it made and was not taken goes back
    store();
    // A block whose first element failed to be appended has its checkpoint already.
    list_.checkpoints_.resize((count_ + kCheckpointEvery - 1) / kCheckpointEvery);
    list_.changed();
}

void Tfileinfos1::appendLatin1(const std::uint8_t* bytes, std::size_t units, std::uint64_t frn,
                               std::uint64_t parent) {
    // Runs once per loaded index record: the bytes are the narrow form already.
    units = std::min(units, kMaxNameUnits);
    Entry& e = newEntry();
    e.frn = frn;
    e.parent = parent;
    if (units == 0) {
        e.packed = packName(emptyNameOffset(), 0, false);
        return;
    }
    std::uint64_t offset;
    std::memcpy(reserveName(units, offset), bytes, units);
    e.packed = packName(offset, units, false);
}

void Tfileinfos1::set(std::size_t i, const TFileInfo1& value) {
    changed();
    Entry& e = entry(i);
    e.frn = value.FileReferenceNumber;
    e.parent = value.ParentFileReferenceNumber;
    const std::u16string& name = value.strFileName;
    std::size_t units = std::min(name.size(), kMaxNameUnits);
    bool wide = false;
    for (std::size_t k = 0; k < units; ++k) wide |= name[k] > 0xFF;

    if (isRemoved(e.packed)) --removed_; // set anew: an element again
    const NameRef old = unpackName(e.packed);
    if (units == 0 || (units <= old.units && wide == old.wide)) {
        // Fits where the old name was (an empty one always does): the store keeps its order.
        std::uint64_t offset = old.offset;
        if (units > 0)
            writeUnits(const_cast<std::uint8_t*>(nameData(offset)), units, wide,
                       [&name](std::size_t k) { return name[k]; });
        e.packed = packName(offset, units, wide);
        markWide(i, wide, e.packed);
        return;
    }
    std::vector<std::uint8_t> buf(units * 2);
    writeUnits(buf.data(), units, true, [&name](std::size_t k) { return name[k]; });
    storeName(e, i, buf.data(), units, wide, true);
    if (i + 1 != count_) inOrder_ = false;
}

void Tfileinfos1::resize(std::size_t n) {
    changed();
    if (n == 0) {
        clear();
        return;
    }
    if (n < count_) {
        for (std::size_t i = n; i < count_; ++i) removed_ -= isRemoved(entry(i).packed);
        count_ = n;
        while (!wide_.empty() && wide_.back().index >= n) wide_.pop_back();
        checkpoints_.resize((n + kCheckpointEvery - 1) / kCheckpointEvery);
        std::size_t chunksNeeded = (n + kEntryChunk - 1) >> kEntryChunkBits;
        entryChunks_.resize(chunksNeeded);
        return;
    }
    // Empty names sit at the end of the store, so the store stays in element order.
    const std::uint64_t offset = emptyNameOffset();
    while (count_ < n) newEntry() = Entry{0, 0, offset};
}

void Tfileinfos1::clear() {
    changed();
    entryChunks_.clear();
    entryChunks_.shrink_to_fit();
    nameChunks_.clear();
    nameChunks_.shrink_to_fit();
    wide_.clear();
    wide_.shrink_to_fit();
    checkpoints_.clear();
    checkpoints_.shrink_to_fit();
    count_ = 0;
    nameUsed_ = 0;
    inOrder_ = true;
    removed_ = 0;
}

std::size_t Tfileinfos1::memoryBytes() const {
    return sizeof(*this) + entryChunks_.capacity() * sizeof(entryChunks_[0]) +
           entryChunks_.size() * sizeof(EntryChunk) +
           nameChunks_.capacity() * sizeof(nameChunks_[0]) +
           nameChunks_.size() * (kNameChunk + kNamePad) + wide_.capacity() * sizeof(WideName) +
           checkpoints_.capacity() * sizeof(std::uint64_t);
}

void Tfileinfos1::remove(std::size_t i) {
    Entry& e = entry(i);
    if (isRemoved(e.packed)) return;
    changed();
    const NameRef r = unpackName(e.packed);
    // Cleared, so that a walk of the store finds nothing where the name was.
    if (r.units != 0) std::memset(const_cast<std::uint8_t*>(nameData(r.offset)), 0, r.bytes());
    e.packed = packName(r.offset, 0, true);
    if (r.wide) {
        // Kept in the list of wide names with no units (it can match nothing): taking it out would
        // move every later one, once per removal. compact() drops it.
        auto at = std::lower_bound(wide_.begin(), wide_.end(), i,
                                   [](const WideName& w, std::size_t k) { return w.index < k; });
        if (at != wide_.end() && at->index == i) at->packed = e.packed;
    }
    ++removed_;
}

void Tfileinfos1::setParent(std::size_t i, std::uint64_t parent) {
    changed();
    entry(i).parent = parent;
}

bool Tfileinfos1::renameInPlace(std::size_t i, std::u16string_view name) {
    Entry& e = entry(i);
    if (isRemoved(e.packed)) return false;
    const std::size_t units = name.size();
    if (units > kMaxNameUnits) return false;
    bool wide = false;
    for (char16_t u : name) wide |= u > 0xFF;
    const NameRef old = unpackName(e.packed);
    // A narrow name in a wide one's room would leave the list of wide names to be edited; a
    // rename that narrows a wide name is rare enough to take the other way.
    if (units > old.units || wide != old.wide) return false;
    changed();
    if (units != 0) {
        std::uint8_t* at = const_cast<std::uint8_t*>(nameData(old.offset));
        writeUnits(at, units, wide, [name](std::size_t k) { return name[k]; });
        // The old name's tail: cleared, as a removed name is.
        std::memset(at + (units << (wide ? 1 : 0)), 0, old.bytes() - (units << (wide ? 1 : 0)));
    } else if (old.units != 0) {
        std::memset(const_cast<std::uint8_t*>(nameData(old.offset)), 0, old.bytes());
    }
    e.packed = packName(old.offset, units, wide && units != 0);
    if (wide) markWide(i, units != 0, e.packed);
    return true;
}

void Tfileinfos1::compactByCopy() {
    Tfileinfos1 fresh;
    for (std::size_t i = 0; i < count_; ++i)
        if (!removed(i)) fresh.appendCopy(*this, i);
    *this = std::move(fresh);
}

void Tfileinfos1::compact() {
    if (removed_ == 0) return;
    if (!inOrder_) {
        compactByCopy(); // names out of order cannot slide down in place
        return;
    }
    changed();
    // Elements go down to `out` and names down to the write position: both only ever move towards
    // the front, and names are placed with the rule an append uses (a name that does not fit the
    // rest of a chunk starts the next one), so the write position never passes a name not yet
    // moved.
    std::size_t out = 0;
    std::size_t chunk = 0, used = 0; // the write position in the store
    std::vector<WideName> wide;
    std::vector<std::uint64_t> checkpoints;
    checkpoints.reserve((count_ - removed_ + kCheckpointEvery - 1) / kCheckpointEvery);
    std::uint64_t before = 0;
    auto position = [&] { return (std::uint64_t(chunk) << kNameChunkBits) | used; };
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry src = entry(i);
        if (isRemoved(src.packed)) continue;
        const NameRef r = unpackName(src.packed);
        if ((out & (kCheckpointEvery - 1)) == 0) {
            before = position();
            checkpoints.push_back(before);
        }
        std::uint64_t offset = position();
        if (r.units != 0) {
            const std::size_t bytes = r.bytes();
            if (used + bytes > kNameChunk) {
                std::memset(nameChunks_[chunk].get() + used, 0, kNameChunk - used);
                ++chunk;
                used = 0;
                offset = position();
            }
            std::memmove(nameChunks_[chunk].get() + used, nameData(r.offset), bytes);
            used += bytes;
        }
        Entry& dst = entry(out);
        dst = Entry{src.frn, src.parent, packName(offset, r.units, r.wide)};
        if (r.wide) wide.push_back({dst.packed, std::uint32_t(out)});
        stepSlot(out) = stepBetween(before, offset);
        before = offset;
        ++out;
    }
    count_ = out;
    removed_ = 0;
    if (!nameChunks_.empty()) {
        nameChunks_.resize(chunk + 1);
        nameUsed_ = used;
    }
    entryChunks_.resize((out + kEntryChunk - 1) >> kEntryChunkBits);
    wide_ = std::move(wide);
    checkpoints_ = std::move(checkpoints);
}
