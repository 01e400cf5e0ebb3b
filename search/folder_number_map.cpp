#include "search/folder_number_map.h"

#include <algorithm>
#include <mutex>

FolderNumberMap::FolderNumberMap(const Tfileinfos1& dirs) : size_(dirs.size()) {
    if (size_ >= kRepeated) {
        usable_ = false;
        return;
    }
    // At most about two thirds full, so a probe run stays short.
    std::size_t slots = 16;
    unsigned bits = 4;
    while (slots * 2 < size_ * 3) {
        slots *= 2;
        ++bits;
    }
    shift_ = 64 - bits;
    mask_ = slots - 1;
    numbers_.assign(slots, 0);
    elements_.assign(slots, kEmpty);
    for (std::size_t i = 0; i < size_; ++i) {
        const std::uint64_t number = dirs.fileReferenceNumber(i);
        std::size_t s = slotOf(number);
        while (elements_[s] != kEmpty && numbers_[s] != number) s = (s + 1) & mask_;
        if (elements_[s] == kEmpty) {
            numbers_[s] = number;
            elements_[s] = std::uint32_t(i);
        } else {
            if (!(elements_[s] & kRepeated))
                repeated_.emplace_back(number, elements_[s] & ~kRepeated);
            elements_[s] |= kRepeated;
            repeated_.emplace_back(number, std::uint32_t(i));
        }
    }
    std::sort(repeated_.begin(), repeated_.end());
    repeated_.shrink_to_fit();
}

std::size_t FolderNumberMap::find(std::uint64_t number, std::size_t from) const {
    if (size_ == 0) return 0;
    std::size_t s = slotOf(number);
    while (elements_[s] != kEmpty && numbers_[s] != number) s = (s + 1) & mask_;
    const std::uint32_t e = elements_[s];
    if (e == kEmpty) return size_;
    if (!(e & kRepeated)) return e >= from ? e : size_;
    const auto it = std::lower_bound(repeated_.begin(), repeated_.end(),
                                     std::make_pair(number, std::uint32_t(from)));
    return it != repeated_.end() && it->first == number ? it->second : size_;
}

std::size_t FolderNumberMap::memoryBytes() const {
    return sizeof(*this) + numbers_.capacity() * sizeof(numbers_[0]) +
           elements_.capacity() * sizeof(elements_[0]) + repeated_.capacity() * sizeof(repeated_[0]);
}

std::shared_ptr<const FolderNumberMap> FolderNumberMapOf(const Tfileinfos1& dirs) {
    static std::mutex lock;
    static const Tfileinfos1* list = nullptr;
    static std::uint64_t generation = 0;
    static std::shared_ptr<const FolderNumberMap> map;
    std::lock_guard<std::mutex> hold(lock);
    if (map && list == &dirs && generation == dirs.generation()) return map;
    map.reset(); // the stale map goes before the new one is built
    map = std::make_shared<const FolderNumberMap>(dirs);
    list = &dirs;
    generation = dirs.generation();
    return map;
}
