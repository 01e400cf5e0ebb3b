// Tfileinfos1: the growable, zero-based list of TFileInfo1 values that holds an index.
//
// An index holds up to tens of millions of entries, so the list does not keep one heap string per
// entry. Every entry is a fixed 24-byte record (both reference numbers and a packed reference to
// its name), and the names live in one shared store, back to back:
//   - a name whose code units are all below 256 (nearly every name) is kept one byte per unit;
//   - any other name is kept as UTF-16, two bytes per unit, and its entry is marked wide.
// Both the records and the name store grow in fixed-size chunks that are never moved, so appending
// never copies what is already there and the slack is at most one chunk of each.
//
// The element operations keep value semantics: reading an element gives a TFileInfo1 whose name is
// a string of its own; writing one replaces the element's name and numbers.
#pragma once

#include "scan/file_info.h"
#include "scan/utf16_narrow.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A read-only view of one stored name. Valid until the list it came from is changed.
class NameView {
  public:
    NameView() = default;
    NameView(const std::uint8_t* data, std::uint32_t units, bool wide)
        : data_(data), units_(units), wide_(wide) {}

    std::size_t size() const { return units_; }
    bool empty() const { return units_ == 0; }
    // True when the name is stored as UTF-16 (some code unit is 256 or above).
    bool wide() const { return wide_; }
    const std::uint8_t* bytes() const { return data_; }
    std::size_t byteSize() const { return std::size_t(units_) << (wide_ ? 1 : 0); }

    char16_t operator[](std::size_t i) const {
        if (!wide_) return char16_t(data_[i]);
        return char16_t(data_[2 * i] | (data_[2 * i + 1] << 8));
    }
    std::u16string str() const;
    void appendTo(std::u16string& out) const;
    bool operator==(std::u16string_view other) const;

  private:
    const std::uint8_t* data_ = nullptr;
    std::uint32_t units_ = 0;
    bool wide_ = false;
};

class Tfileinfos1 {
  public:
    // Names longer than this many code units are cut. The volume never reports longer ones
    // (a USN record's name length is a 16-bit byte count).
    static constexpr std::size_t kMaxNameUnits = 0x7FFF;

    Tfileinfos1();
    ~Tfileinfos1();
    Tfileinfos1(const Tfileinfos1& other);
    Tfileinfos1& operator=(const Tfileinfos1& other);
    Tfileinfos1(Tfileinfos1&& other) noexcept;
    Tfileinfos1& operator=(Tfileinfos1&& other) noexcept;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Element i (0 <= i < size()) as a value of its own.
    TFileInfo1 operator[](std::size_t i) const;
    NameView name(std::size_t i) const {
        const NameRef r = unpackName(entry(i).packed);
        if (r.units == 0) return NameView(nullptr, 0, false);
        return NameView(nameData(r.offset), r.units, r.wide);
    }
    std::uint64_t fileReferenceNumber(std::size_t i) const { return entry(i).frn; }
    std::uint64_t parentFileReferenceNumber(std::size_t i) const { return entry(i).parent; }

    void push_back(const TFileInfo1& e) { append(e.strFileName, e.FileReferenceNumber, e.ParentFileReferenceNumber); }
    void append(std::u16string_view name, std::uint64_t frn, std::uint64_t parent);
    // Appends a copy of element i of another list (or of this one) without widening its name.
    // Inline, forced: a search runs it once per match, and a call there costs more than the copy.
    [[gnu::always_inline]] inline void appendCopy(const Tfileinfos1& from, std::size_t i);
    // Appends every element of `other`, in its order, and leaves `other` empty. Its name store is
    // taken over, not copied: a list built on another thread joins this one at the cost of its
    // records alone. afterEach(i) runs as soon as element i is appended; when it throws, the list
    // ends at that element.
    template <typename AfterEach> void appendList(Tfileinfos1&& other, AfterEach afterEach);
    void appendList(Tfileinfos1&& other) { appendList(std::move(other), [](std::size_t) {}); }
    // Appends a name whose code units are the given bytes, each one unit below 256 (Latin-1, or
    // ASCII read from a code page). units is the number of bytes.
    void appendLatin1(const std::uint8_t* bytes, std::size_t units, std::uint64_t frn,
                      std::uint64_t parent);
    // Appends a name given as UTF-16LE bytes, as the volume's records carry it (bytes need no
    // alignment). units is the number of code units.
    void appendUtf16le(const std::uint8_t* bytes, std::size_t units, std::uint64_t frn,
                       std::uint64_t parent);

    class Utf16leAppender;
    class Latin1Appender;

    // Replaces element i's name and numbers.
    void set(std::size_t i, const TFileInfo1& e);

    // --- for a live index ----------------------------------------------------------------
    // Changes applied to a list of millions of elements must not move the others, so an element
    // taken out stays in its place, removed: its name is empty and its bytes in the store are
    // cleared (a search can never match it, and walks over it as over any short name), and
    // removed(i) says so. size() counts removed elements too; every reader that lists the
    // elements skips them. compact() takes them out for good, once enough of them gather.
    void remove(std::size_t i);
    bool removed(std::size_t i) const { return isRemoved(entry(i).packed); }
    std::size_t removedCount() const { return removed_; }
    // Element i's parent number, changed in place (a folder moved: what is below it follows,
    // since it names the folder by number).
    void setParent(std::size_t i, std::uint64_t parent);
    // Element i's name replaced where it lies, when the new one takes no more room there (no
    // more units, and stored narrow unless the old one was wide): the store keeps its order.
    // Returns false, and changes nothing, when it does not fit; the caller then removes the
    // element and appends it again.
    bool renameInPlace(std::size_t i, std::u16string_view name);
    // Takes the removed elements out: the others keep their order, their names slide down in the
    // store over the freed bytes, and the chunks left empty are freed. Indices change.
    void compact();
    // f(i, fileReferenceNumber(i)) for every element in order, removed ones included, in one pass
    // over the records (a batch of changes finds the elements it needs this way).
    template <typename F> void forEachReference(F f) const {
        for (std::size_t c = 0, i = 0; i < count_; ++c) {
            const Entry* e = entryChunks_[c]->entries;
            const std::size_t n = std::min(kEntryChunk, count_ - i);
            for (std::size_t k = 0; k < n; ++k) f(i + k, e[k].frn);
            i += n;
        }
    }
    // New elements have an empty name and both numbers 0; a shorter length drops the last ones.
    void resize(std::size_t n);
    void clear();

    // Bytes held by the list (records, name store and bookkeeping), capacity included.
    std::size_t memoryBytes() const;

    // --- for the name search ---------------------------------------------------------------
    // The name store as a run of chunks. Within each chunk the names of consecutive elements
    // follow each other in element order, as long as namesInOrder() holds.
    struct Chunk {
        const std::uint8_t* data;
        std::size_t used; // at least 64 readable bytes follow data[used - 1]
        std::uint64_t base; // the name offset of data[0]
    };
    std::size_t chunkCount() const { return nameChunks_.size(); }
    Chunk chunk(std::size_t c) const;
    // True while every element's name lies after the previous element's name in the store, which
    // lets a search walk the store and map positions back to elements.
    bool namesInOrder() const { return inOrder_; }
    // The store offset of element i's name, and one past its end.
    std::uint64_t nameBegin(std::size_t i) const { return unpackName(entry(i).packed).offset; }
    std::uint64_t nameEnd(std::size_t i) const;
    // Both, and whether the name is stored wide, from one read of the element's record.
    struct NameSpan {
        std::uint64_t begin, end;
        bool wide;
    };
    NameSpan nameSpan(std::size_t i) const {
        const NameRef r = unpackName(entry(i).packed);
        return NameSpan{r.offset, r.offset + r.bytes(), r.wide};
    }
    // Asks for element i's record to be brought into the cache, without waiting for it.
    void prefetch(std::size_t i) const { __builtin_prefetch(&entry(i)); }
    // The same for the cache line that holds element i's name step.
    void prefetchStep(std::size_t i) const { __builtin_prefetch(&stepSlot(i)); }
    // The elements whose names are stored wide, in ascending order, with where their names are,
    // so that a search can test them without touching the element records.
    struct WideName {
        std::uint64_t packed; // as the element's record has it
        std::uint32_t index;
    };
    const std::vector<WideName>& wideNames() const { return wide_; }
    std::uint64_t nameBegin(const WideName& w) const { return unpackName(w.packed).offset; }
    NameView name(const WideName& w) const {
        const NameRef r = unpackName(w.packed);
        return NameView(nameData(r.offset), r.units, true);
    }
    // checkpoint(k) <= nameBegin(k * kCheckpointEvery), and every earlier element's name ends at
    // or before it: a coarse map from store offsets to elements, dense enough to stay in cache.
    const std::vector<std::uint64_t>& checkpoints() const { return checkpoints_; }
    // The checkpoints made fine: nameBegin(i) minus the offset before it (nameBegin(i - 1), or
    // checkpoints()[i / kCheckpointEvery] when i starts a block), so that the 32 steps of a block
    // sit in one cache line and map an offset to its element without touching the records.
    // kStepUnknown when the difference is kStepUnknown or more, is negative, or i is the last
    // element: then nameBegin(i) tells.
    static constexpr std::uint8_t kStepUnknown = 255;
    std::uint8_t nameStep(std::size_t i) const {
        return i + 1 < count_ ? stepSlot(i) : kStepUnknown;
    }
    // Their indices alone.
    std::vector<std::uint32_t> wideIndices() const;

    // A stamp that no other state of any list in this process ever carries: it changes with every
    // change to the list, so whatever was derived from the list can tell it has gone stale.
    // Read it from one thread at a time.
    std::uint64_t generation() const {
        if (generation_ == 0) generation_ = nextGeneration();
        return generation_;
    }

  private:
    struct Entry {
        std::uint64_t frn;
        std::uint64_t parent;
        std::uint64_t packed; // see packName
    };
    static_assert(sizeof(Entry) == 24);

    // Where a name is and how it is stored, as one 64-bit word (the only place that knows its
    // layout): bits 0-47 the name's offset in the store, bits 48-62 its length in code units,
    // bit 63 set when it is stored wide.
    struct NameRef {
        std::uint64_t offset;
        std::uint32_t units;
        bool wide;
        std::size_t bytes() const { return std::size_t(units) << (wide ? 1 : 0); }
    };
    static constexpr std::uint64_t kOffsetMask = (std::uint64_t(1) << 48) - 1;
    static constexpr std::uint64_t packName(std::uint64_t offset, std::size_t units, bool wide) {
        return offset | (std::uint64_t(units) << 48) | (std::uint64_t(wide) << 63);
    }
    static constexpr NameRef unpackName(std::uint64_t packed) {
        return NameRef{packed & kOffsetMask, std::uint32_t((packed >> 48) & 0x7FFF),
                       (packed >> 63) != 0};
    }

    // A removed element: no units, and the wide bit set, which no stored name has without units.
    static constexpr std::uint64_t kRemovedBit = std::uint64_t(1) << 63;
    static constexpr bool isRemoved(std::uint64_t packed) {
        return (packed & (kRemovedBit | (std::uint64_t(0x7FFF) << 48))) == kRemovedBit;
    }
    void compactByCopy();

    // Every change forgets the stamp; the next reader draws a fresh one.
    void changed() { generation_ = 0; }
    static std::uint64_t nextGeneration();
    static constexpr unsigned kEntryChunkBits = 14;
    static constexpr std::size_t kEntryChunk = std::size_t(1) << kEntryChunkBits;
    static constexpr unsigned kNameChunkBits = 20;
    static constexpr std::size_t kNameChunk = std::size_t(1) << kNameChunkBits;
    static constexpr std::size_t kNamePad = 64;
  public:
    static constexpr std::size_t kCheckpointEvery = 32;

  private:

    // The records of kEntryChunk elements and their name steps.
    struct alignas(64) EntryChunk {
        Entry entries[kEntryChunk];
        std::uint8_t steps[kEntryChunk];
    };
    // An appender tells when a block is due from the address of a name step alone: every record
    // chunk is aligned to 64 bytes and its steps begin a multiple of 64 bytes into it.
    static_assert(alignof(EntryChunk) % 64 == 0 && (sizeof(Entry) * kEntryChunk) % 64 == 0);

    const Entry& entry(std::size_t i) const {
        return entryChunks_[i >> kEntryChunkBits]->entries[i & (kEntryChunk - 1)];
    }
    Entry& entry(std::size_t i) {
        return entryChunks_[i >> kEntryChunkBits]->entries[i & (kEntryChunk - 1)];
    }
    const std::uint8_t& stepSlot(std::size_t i) const {
        return entryChunks_[i >> kEntryChunkBits]->steps[i & (kEntryChunk - 1)];
    }
    std::uint8_t& stepSlot(std::size_t i) {
        return entryChunks_[i >> kEntryChunkBits]->steps[i & (kEntryChunk - 1)];
    }
    // The step from `before` to a name beginning at `begin`; one that goes back wraps around to a
    // large difference and is unknown too.
    static std::uint8_t stepBetween(std::uint64_t before, std::uint64_t begin) {
        const std::uint64_t step = begin - before;
        return step < kStepUnknown ? std::uint8_t(step) : kStepUnknown;
    }

    Entry& newEntry() {
        return newEntry([this] { return emptyNameOffset(); });
    }
    // checkpoint() gives the block's checkpoint when the new element starts one.
    template <typename Checkpoint> Entry& newEntry(Checkpoint checkpoint) {
        changed();
        // Every way of appending ends by placing the new element's name, so the element before
        // this one is complete: its step is taken now, in this one place.
        if (count_ != 0) noteStep(count_ - 1);
        if ((count_ & (kEntryChunk - 1)) == 0 && (count_ >> kEntryChunkBits) == entryChunks_.size())
            addEntryChunk();
        if ((count_ & (kCheckpointEvery - 1)) == 0) checkpoints_.push_back(checkpoint());
        return entry(count_++);
    }
    void addEntryChunk();
    // Moves the other list's name chunks behind this list's and returns how far its offsets move.
    std::uint64_t takeNameStore(Tfileinfos1& other);
    void noteStep(std::size_t i) {
        const std::uint64_t begin = nameBegin(i);
        const std::uint64_t before = (i & (kCheckpointEvery - 1)) == 0 ? checkpoints_[i / kCheckpointEvery]
                                                                       : nameBegin(i - 1);
        stepSlot(i) = stepBetween(before, begin);
    }
    // Where an empty name is placed: the current end of the store.
    std::uint64_t emptyNameOffset() const {
        return nameChunks_.empty()
                   ? 0
                   : ((std::uint64_t(nameChunks_.size() - 1) << kNameChunkBits) | nameUsed_);
    }
    // Room for `bytes` name bytes; returns where to write them and their store offset.
    std::uint8_t* reserveName(std::size_t bytes, std::uint64_t& offset) {
        if (nameChunks_.empty() || nameUsed_ + bytes > kNameChunk) addNameChunk();
        offset = (std::uint64_t(nameChunks_.size() - 1) << kNameChunkBits) | nameUsed_;
        std::uint8_t* at = nameChunks_.back().get() + nameUsed_;
        nameUsed_ += bytes;
        return at;
    }
    void addNameChunk();
    const std::uint8_t* nameData(std::uint64_t offset) const {
        return nameChunks_[offset >> kNameChunkBits].get() + (offset & (kNameChunk - 1));
    }
    void storeName(Entry& e, std::size_t index, const std::uint8_t* bytes, std::size_t units,
                   bool wide, bool bytesAreUtf16);
    void markWide(std::size_t index, bool wide, std::uint64_t packed);
    void copyFrom(const Tfileinfos1& other);

    // Stores the name of the record `e` of element `index` as appendUtf16le does (the appender's
    // way for the names it does not narrow itself).
    void appendUtf16leAt(Entry& e, std::size_t index, const std::uint8_t* bytes, std::size_t units);

    std::vector<std::unique_ptr<EntryChunk>> entryChunks_;
    std::vector<std::unique_ptr<std::uint8_t[]>> nameChunks_;
    std::size_t count_ = 0;
    std::size_t nameUsed_ = 0; // bytes used in the last name chunk
    std::vector<WideName> wide_;
    // For element k * kCheckpointEvery, where the store ended when it was appended: a lower bound
    // of its name's offset that lies past every earlier element's name.
    std::vector<std::uint64_t> checkpoints_;
    bool inOrder_ = true;
    std::size_t removed_ = 0; // elements removed and not yet compacted away
    mutable std::uint64_t generation_ = 0; // 0: changed since the last stamp was drawn
};

namespace tfileinfos1_detail {
// memcpy for the short lengths names mostly have, without a call: two fixed-size copies that
// may overlap cover any length between their size and twice it.
inline void CopyName(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    if (n >= 16 && n <= 32) {
        std::memcpy(dst, src, 16);
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n < 8) {
        for (std::size_t k = 0; k < n; ++k) dst[k] = src[k];
    } else {
        std::memcpy(dst, src, n);
    }
}
} // namespace tfileinfos1_detail

template <typename AfterEach> void Tfileinfos1::appendList(Tfileinfos1&& other, AfterEach afterEach) {
    if (&other == this) return;
    struct Emptied { // whichever way this ends
        Tfileinfos1& list;
        ~Emptied() { list.clear(); }
    } emptied{other};
    if (other.nameChunks_.empty()) { // only empty names: nothing to take over
        for (std::size_t j = 0; j < other.count_; ++j) {
            appendCopy(other, j);
            afterEach(count_ - 1);
        }
        return;
    }
    const std::uint64_t shift = takeNameStore(other);
    removed_ += other.removed_;
    for (std::size_t j = 0; j < other.count_; ++j) {
        const Entry& src = other.entry(j);
        const std::uint64_t packed = src.packed + shift; // the offset is the low field
        const std::size_t index = count_;
        // In a list in store order an element's own offset lies past every earlier name, which is
        // what a checkpoint must be (an empty name's offset is the store's end when it came).
        newEntry([packed] { return unpackName(packed).offset; }) = Entry{src.frn, src.parent, packed};
        if (unpackName(packed).wide && !isRemoved(packed)) wide_.push_back({packed, std::uint32_t(index)});
        afterEach(index);
    }
}

[[gnu::always_inline]] inline void Tfileinfos1::appendCopy(const Tfileinfos1& from, std::size_t i) {
    // The stored bytes are copied as they are. Chunks never move, so this works when `from` is
    // this list too.
    const Entry src = from.entry(i);
    const std::size_t index = count_;
    Entry& e = newEntry();
    __builtin_prefetch(reinterpret_cast<const char*>(&e) + 512, 1);
    e.frn = src.frn;
    e.parent = src.parent;
    const NameRef r = unpackName(src.packed);
    if (r.units == 0) { // a removed element stays removed (the wide bit marks it)
        e.packed = packName(emptyNameOffset(), 0, r.wide);
        removed_ += r.wide;
        return;
    }
    std::uint64_t offset;
    std::uint8_t* dst = reserveName(r.bytes(), offset);
    const std::uint8_t* bytes = from.nameData(r.offset);
    __builtin_prefetch(dst + 512, 1);
    // Nearly every name fits 32 bytes: one fixed copy, whatever the length, spares the branches
    // on it that a run of matches of every length mispredicts. The bytes past the name are the
    // chunk's unused rest (the next name overwrites them, a new chunk clears them), never its pad;
    // the source has readable bytes enough after every name.
    if (r.bytes() <= 32 && (offset & (kNameChunk - 1)) + 32 <= kNameChunk) {
        // Through a value, all read before anything is written: copying within this list, the
        // two ranges can overlap.
        std::uint8_t block[32];
        std::memcpy(block, bytes, 32);
        std::memcpy(dst, block, 32);
    } else {
        tfileinfos1_detail::CopyName(dst, bytes, r.bytes());
    }
    e.packed = packName(offset, r.units, r.wide);
    if (r.wide) wide_.push_back({e.packed, std::uint32_t(index)});
}

// Appends entries as appendLatin1 does, for a load that delivers millions of them: where the next
// record, its name step and the next name go stays in the appender between appends, and a name is
// copied in one fixed-size move. While an appender lives nothing else may read or change its list;
// finish() (or the destructor) makes the list whole again, with exactly the elements and the name
// store appendLatin1 would have given it.
class Tfileinfos1::Latin1Appender {
  public:
    // A name is copied this many bytes at once: that many must be readable at every name given.
    static constexpr std::size_t kReadable = 64;

    // `expected`: how many elements are about to be appended. When they fill more than a few
    // chunks, the chunks are made and given their pages on a thread of their own meanwhile, so that
    // the appends do not stop for fresh memory (a fresh list costs as much to fill as a reused one).
    explicit Latin1Appender(Tfileinfos1& list, std::size_t expected = 0);
    ~Latin1Appender();
    Latin1Appender(const Latin1Appender&) = delete;
    Latin1Appender& operator=(const Latin1Appender&) = delete;

    // As list.appendLatin1(bytes, units, frn, parent), for units of at most kReadable; kReadable
    // bytes are read at `bytes` whatever `units` is.
    [[gnu::always_inline]] inline void append(const std::uint8_t* bytes, std::size_t units,
                                              std::uint64_t frn, std::uint64_t parent);
    // As list.append(name, frn, parent), for the names that are not one byte a unit.
    void appendOther(std::u16string_view name, std::uint64_t frn, std::uint64_t parent);

    // Makes the list whole; the appender must not be used after.
    void finish();

  private:
    class Supply;

    void startBlock();
    void nextNameChunk();
    void load();  // the cursor from the list
    void store(); // the list's count and name store from the cursor

    Tfileinfos1& list_;
    std::unique_ptr<Supply> supply_; // null when the list grows by few chunks
    std::size_t count_ = 0;
    Entry* next_ = nullptr;       // the record of element count_, once its block was started
    std::uint8_t* step_ = nullptr; // its name step
    std::uint64_t before_ = 0;    // what its name step is measured from
    std::uint8_t* at_ = nullptr;  // where the next name goes (null without a name chunk)
    std::uint8_t* end_ = nullptr; // the end of the last name chunk
    std::uint64_t delta_ = 0;     // a name's store offset minus its address
    bool finished_ = false;
};

[[gnu::always_inline]] inline void Tfileinfos1::Latin1Appender::append(const std::uint8_t* bytes,
                                                                       std::size_t units,
                                                                       std::uint64_t frn,
                                                                       std::uint64_t parent) {
    if ((count_ & (kCheckpointEvery - 1)) == 0) startBlock();
    if (units > std::size_t(end_ - at_)) nextNameChunk(); // none yet, or this one is full
    // An empty name is placed at the store's end, as emptyNameOffset() places it.
    const std::uint64_t offset =
        at_ == nullptr ? 0 : std::uint64_t(reinterpret_cast<std::uintptr_t>(at_)) + delta_;
    if (units != 0) {
        // The bytes past the name land in the chunk's unused rest, which the next name overwrites
        // (a new chunk clears it); never in its pad.
        if (std::size_t(end_ - at_) >= kReadable) {
            std::memcpy(at_, bytes, kReadable);
        } else {
            tfileinfos1_detail::CopyName(at_, bytes, units);
        }
        at_ += units;
    }
    *next_++ = Entry{frn, parent, packName(offset, units, false)};
    *step_++ = stepBetween(before_, offset);
    before_ = offset;
    ++count_;
}

// Appends entries as appendUtf16le does, for a scan that delivers millions of them: the list's
// bookkeeping (where the next record, its name step and the next name go, when a checkpoint or a
// chunk is due) stays in the appender between appends, and a name is narrowed 32 units at a time.
// While an appender lives nothing else may read or change its list; its destructor makes the
// list whole again, with exactly the elements appendUtf16le would have given it.
class Tfileinfos1::Utf16leAppender {
  public:
    explicit Utf16leAppender(Tfileinfos1& list);
    ~Utf16leAppender() { finish(); }
    Utf16leAppender(const Utf16leAppender&) = delete;
    Utf16leAppender& operator=(const Utf16leAppender&) = delete;

    // As list.appendUtf16le(bytes, units, frn, parent). `readable` (at least 2 * units) is how
    // many bytes may be read at `bytes`; only the name's own bytes decide what is stored, and
    // only those within `readable` are read.
    void append(const std::uint8_t* bytes, std::size_t units, std::size_t readable,
                std::uint64_t frn, std::uint64_t parent);

    // Appends each record of one enumeration buffer that reported `count` bytes, in the order and
    // with the bounds of scan::WalkEnumBuffer, to `files`, or to `dirs` for a folder, as append()
    // would; returns the number of records delivered. `files` and `dirs` are two appenders of two
    // lists. The kernel must run here (scan::NarrowKernelRuns); another falls back to the plain one.
    static std::size_t appendEnumBuffer(const std::uint8_t* buffer, std::size_t count,
                                        Utf16leAppender& files, Utf16leAppender& dirs,
                                        scan::NarrowKernel kernel);

    // Makes the list whole; the appender must not be used after.
    void finish();

  private:
    static constexpr std::size_t kBlockUnits = 32;
    // Where the next element goes, kept apart so that a loop over a buffer holds it in registers.
    struct Cursor {
        Entry* next;          // its record, once its block has been started
        std::uint8_t* steps;  // its name step; null, or a multiple of 32 apart from the
                              // chunk's first step, exactly when a block is due
        std::uint64_t before; // what its name step is measured from
        std::uint8_t* at;     // where its name goes in the last name chunk (null without one)
    };

    // The loop over a buffer, for one way of narrowing; the wide kernel's is compiled apart.
    template <typename Narrow>
    static std::size_t appendRecords(const std::uint8_t* buffer, std::size_t count,
                                     Utf16leAppender& files, Utf16leAppender& dirs);
    static std::size_t appendRecordsAvx2(const std::uint8_t* buffer, std::size_t count,
                                         Utf16leAppender& files, Utf16leAppender& dirs);
    // The records at `records` (checked by the walk; the buffer ends at `end`), in order.
    template <typename Narrow>
    static void appendQueued(Utf16leAppender& a, const std::uint8_t* const* records, std::size_t n,
                             const std::uint8_t* end);
    // One element, on the cursor `c` of appender `a`: its name, and its two reference numbers as
    // 16 little-endian bytes.
    template <typename Narrow>
    static void put(Utf16leAppender& a, Cursor& c, const std::uint8_t* bytes, std::size_t units,
                    std::size_t readable, const std::uint8_t* numbers);

    // The rare ways, on cursor_: a block's start, and a name that is not narrowed in blocks.
    void startBlock();
    void appendOther(const std::uint8_t* bytes, std::size_t units, const std::uint8_t* numbers);
    std::size_t count() const {
        return blockBase_ + std::size_t(cursor_.steps - blockSteps_);
    }
    void load();  // the name store's state from the list
    void store(); // and back

    Tfileinfos1& list_;
    Cursor cursor_{};
    std::uint8_t* nameEnd_ = nullptr;        // the end of the last name chunk, null without one
    std::uint64_t delta_ = 0;                // a name's store offset minus its address in it
    std::size_t blockBase_;                  // the first element of the current block
    std::uint8_t* blockSteps_ = nullptr;     // its name step, null before a block was started
    bool finished_ = false;
};
