/*
 * Finds the elements that carry a number through a hash table with linear probing, whose slots
 * hold a number and its first element. A number carried more than once has a flag on its slot and
 * its elements as sorted pairs in repeated_, which lookups search from a given position. One
 * cached map serves one list at a time and is rebuilt when the list or its generation differs.
 * Code that changes the list edits the map alongside, then stamps it with the new generation.
 */
#include "search/folder_number_map.h"

#include <algorithm>
#include <mutex>

void FolderNumberMap::allocate(std::size_t elements) {
    // At most about two thirds full, so a probe run stays short.
    std::size_t slots = 16;
    unsigned bits = 4;
    // Ten elements fit 16 slots (32 is not below 30); eleven take 32, with 5 bits and shift_ 59,
    // so slotOf gives 0 to 31. The free slots left over are what ends a probe.
    while (slots * 2 < elements * 3) {
        slots *= 2;
        ++bits;
    }
    shift_ = 64 - bits;
    mask_ = slots - 1;
    numbers_.assign(slots, 0);
    elements_.assign(slots, kEmpty);
    occupied_ = 0;
}

void FolderNumberMap::insert(std::uint64_t number, std::uint32_t element) {
    std::size_t s = slotOf(number);
    while (elements_[s] != kEmpty && numbers_[s] != number) s = (s + 1) & mask_;
    if (elements_[s] == kEmpty) {
        numbers_[s] = number;
        elements_[s] = element;
        ++occupied_;
        return;
    }
    // With 7 at element 3, adding element 9 puts (7, 3) and (7, 9) in repeated_ and leaves 3 with
    // the flag in the slot.
    const std::pair<std::uint64_t, std::uint32_t> entry(number, element);
    if (!(elements_[s] & kRepeated)) {
        const std::pair<std::uint64_t, std::uint32_t> first(number, elements_[s]);
        repeated_.insert(std::lower_bound(repeated_.begin(), repeated_.end(), first), first);
        // The slot names the first element; the sorted pairs give the others.
        elements_[s] = std::min(elements_[s], element) | kRepeated;
    } else {
        elements_[s] = std::min(elements_[s] & ~kRepeated, element) | kRepeated;
    }
    repeated_.insert(std::lower_bound(repeated_.begin(), repeated_.end(), entry), entry);
}

FolderNumberMap::FolderNumberMap(const Tfileinfos1& dirs) : size_(dirs.size()) {
    // The top bit of a stored element is the flag, so an index must stay below it.
    if (size_ >= kRepeated) {
        usable_ = false;
        return;
    }
    allocate(size_ - dirs.removedCount());
    for (std::size_t i = 0; i < size_; ++i) {
        if (dirs.removed(i)) continue;
        const std::uint64_t number = dirs.fileReferenceNumber(i);
        std::size_t s = slotOf(number);
        while (elements_[s] != kEmpty && numbers_[s] != number) s = (s + 1) & mask_;
        if (elements_[s] == kEmpty) {
            numbers_[s] = number;
            elements_[s] = std::uint32_t(i);
            ++occupied_;
        } else {
            if (!(elements_[s] & kRepeated))
                repeated_.emplace_back(number, elements_[s] & ~kRepeated);
            elements_[s] |= kRepeated;
            repeated_.emplace_back(number, std::uint32_t(i));
        }
    }
    // The pairs were gathered in list order, so one sort here replaces an ordered insertion for
    // each.
    std::sort(repeated_.begin(), repeated_.end());
    repeated_.shrink_to_fit();
}

std::size_t FolderNumberMap::find(std::uint64_t number, std::size_t from) const {
    if (size_ == 0 || !usable_) return size_;
    std::size_t s = slotOf(number);
    while (elements_[s] != kEmpty && numbers_[s] != number) s = (s + 1) & mask_;
    const std::uint32_t e = elements_[s];
    // Tested before the flag, because kEmpty has the flag's bit set too.
    if (e == kEmpty) return size_;
    if (!(e & kRepeated)) return e >= from ? e : size_;
    // For pairs (7, 3) and (7, 9), from 4 gives 9; from 10 lands past the last 7, so the list's
    // size is returned.
    const auto it = std::lower_bound(repeated_.begin(), repeated_.end(),
                                     std::make_pair(number, std::uint32_t(from)));
    return it != repeated_.end() && it->first == number ? it->second : size_;
}

void FolderNumberMap::add(std::uint64_t number, std::size_t element) {
    size_ = std::max(size_, element + 1);
    if (!usable_) return;
    if (size_ >= kRepeated) {
        usable_ = false; // too many to map: the callers pass over the list instead
        return;
    }
    // With 16 slots, ten of them in use, 33 is over 32 and allocate(20) gives 32 slots. The
    // numbers moved are distinct, so each needs just a free slot, and repeated_ stays as it is.
    if ((occupied_ + 1) * 3 > (mask_ + 1) * 2) {
        // Grown by moving the slots' pairs into a table twice the size.
        std::vector<std::uint64_t> numbers = std::move(numbers_);
        std::vector<std::uint32_t> elements = std::move(elements_);
        allocate(std::max<std::size_t>(occupied_ * 2, 16));
        for (std::size_t s = 0; s < numbers.size(); ++s) {
            if (elements[s] == kEmpty) continue;
            std::size_t t = slotOf(numbers[s]);
            while (elements_[t] != kEmpty) t = (t + 1) & mask_;
            numbers_[t] = numbers[s];
            elements_[t] = elements[s];
            ++occupied_;
        }
    }
    insert(number, std::uint32_t(element));
}

void FolderNumberMap::erase(std::size_t slot) {
    // Linear probing: the slots after the freed one that would no longer be reached move back.
    elements_[slot] = kEmpty;
    --occupied_;
    std::size_t hole = slot;
    for (std::size_t s = (slot + 1) & mask_; elements_[s] != kEmpty; s = (s + 1) & mask_) {
        // With 16 slots, hole 15 and s 1, a home of 0 is still reached and stays; a home of 15
        // would be cut off by the hole, so its pair moves there.
        const std::size_t home = slotOf(numbers_[s]);
        // Moves back when its home does not lie cyclically in (hole, s].
        const bool reachable = hole <= s ? (home > hole && home <= s) : (home > hole || home <= s);
        if (reachable) continue;
        numbers_[hole] = numbers_[s];
        elements_[hole] = elements_[s];
        elements_[s] = kEmpty;
        hole = s;
    }
}

void FolderNumberMap::remove(std::uint64_t number, std::size_t element) {
    if (!usable_ || size_ == 0) return;
    std::size_t s = slotOf(number);
    while (elements_[s] != kEmpty && numbers_[s] != number) s = (s + 1) & mask_;
    const std::uint32_t e = elements_[s];
    if (e == kEmpty) return;
    if (!(e & kRepeated)) {
        if (e == element) erase(s);
        return;
    }
    const std::pair<std::uint64_t, std::uint32_t> entry(number, std::uint32_t(element));
    const auto it = std::lower_bound(repeated_.begin(), repeated_.end(), entry);
    if (it == repeated_.end() || *it != entry) return;
    repeated_.erase(it);
    const auto first = std::lower_bound(repeated_.begin(), repeated_.end(), std::make_pair(number, 0u));
    const auto last = std::upper_bound(repeated_.begin(), repeated_.end(),
                                       std::make_pair(number, 0xFFFFFFFFu));
    // After 3 is removed from (7, 3) and (7, 9), the slot holds 9 without the flag and the last
    // pair goes.
    if (last - first == 1) { // one left: the slot alone names it
        elements_[s] = first->second;
        repeated_.erase(first);
    } else {
        elements_[s] = first->second | kRepeated;
    }
}

std::size_t FolderNumberMap::memoryBytes() const {
    return sizeof(*this) + numbers_.capacity() * sizeof(numbers_[0]) +
           elements_.capacity() * sizeof(elements_[0]) + repeated_.capacity() * sizeof(repeated_[0]);
}

namespace {

struct MapCache {
    std::mutex lock;
    const Tfileinfos1* list = nullptr;
    std::uint64_t generation = 0;
    std::shared_ptr<FolderNumberMap> map;

    // Under the lock.
    const std::shared_ptr<FolderNumberMap>& current(const Tfileinfos1& dirs) {
        if (map && list == &dirs && generation == dirs.generation()) return map;
        map.reset(); // the stale map goes before the new one is built
        map = std::make_shared<FolderNumberMap>(dirs);
        list = &dirs;
        generation = dirs.generation();
        return map;
    }
};

MapCache& Cache() {
    static MapCache cache;
    return cache;
}

} // namespace

// The lock covers the lookup and any build, not later use of the map; shared ownership keeps a map
// alive for its holder after the cache drops it.
std::shared_ptr<const FolderNumberMap> FolderNumberMapOf(const Tfileinfos1& dirs) {
    MapCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    return cache.current(dirs);
}

std::shared_ptr<FolderNumberMap> FolderNumberMapToEdit(const Tfileinfos1& dirs) {
    MapCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    return cache.current(dirs);
}

void FolderNumberMapEdited(const Tfileinfos1& dirs) {
    MapCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    // When the cache has moved to another list nothing is stamped, and the next request for this
    // one builds a new map.
    if (cache.list == &dirs) cache.generation = dirs.generation();
}
