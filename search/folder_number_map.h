// A lookup from reference number to the folders that carry it, so that a folder chain can be
// followed without passes over the whole folder list. It answers exactly what a pass would find.
#pragma once

#include "scan/tfileinfos1.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class FolderNumberMap {
  public:
    // Reads every element's FileReferenceNumber once; removed elements are left out. A list of
    // 2^31 elements or more cannot be mapped: usable() is then false.
    explicit FolderNumberMap(const Tfileinfos1& dirs);

    bool usable() const { return usable_; }
    // The first element at or after `from` whose FileReferenceNumber is `number`; the list's size
    // when there is none.
    std::size_t find(std::uint64_t number, std::size_t from) const;
    // Bytes held, capacity included.
    std::size_t memoryBytes() const;

    // Kept in step with changes to the list, so that it is not built again after each one:
    // `element` was appended with `number` (the list now has element + 1 elements or more)...
    void add(std::uint64_t number, std::size_t element);
    // ... or was removed from the list (it stays in the list's count, as removed elements do).
    void remove(std::uint64_t number, std::size_t element);

  private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    static constexpr std::uint32_t kRepeated = 0x80000000; // more elements carry the number

    std::size_t slotOf(std::uint64_t number) const {
        return std::size_t((number * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void allocate(std::size_t elements);
    void insert(std::uint64_t number, std::uint32_t element);
    void erase(std::size_t slot);

    std::size_t size_ = 0;
    std::size_t occupied_ = 0; // slots in use
    bool usable_ = true;
    unsigned shift_ = 63;
    std::size_t mask_ = 0;
    // Open addressing: the number of a slot, and its first element (kEmpty for a free slot).
    std::vector<std::uint64_t> numbers_;
    std::vector<std::uint32_t> elements_;
    // Every (number, element) whose number more than one element carries, sorted.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> repeated_;
};

// The map of a folder list, built on first use and kept until the list changes (any change to it
// gives it a new generation) or another list is asked for.
std::shared_ptr<const FolderNumberMap> FolderNumberMapOf(const Tfileinfos1& dirs);

// For code that changes the list and keeps its map in step: the map of `dirs` as it stands (built
// now when there is none, or it is stale), to be edited with each change...
std::shared_ptr<FolderNumberMap> FolderNumberMapToEdit(const Tfileinfos1& dirs);
// ... and, once the changes are made, declared current for the list's new generation. Between the
// two, nothing else may ask for the map of that list.
void FolderNumberMapEdited(const Tfileinfos1& dirs);
