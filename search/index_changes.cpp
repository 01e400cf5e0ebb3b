#include "search/index_changes.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

// The file entries of the batch's reference numbers: an open-addressing table from number to its
// entries (an entry's next one in a side list, for the names of a file with hard links).
//
// The slot of a number keeps its low bits nearly as they are, so that the numbers of a volume's
// records, which come mostly in ascending runs, fill neighbouring slots: a batch of a million
// records then walks the table rather than jumping about in it.
class IndexEditor::FileEntries {
  public:
    explicit FileEntries(std::span<const std::uint64_t> references) {
        std::size_t slots = 64;
        while (slots < references.size() * 2) slots *= 2;
        slots_.assign(slots, Slot{});
        mask_ = slots - 1;
        links_.reserve(references.size());
        for (std::uint64_t r : references) claim(r);
    }

    // Reads every element's number once and notes those of the batch.
    void gather(const Tfileinfos1& files) {
        if (files.empty()) return;
        // About one element in a hundred passes the filter for a batch's worth of numbers: the
        // pass over the elements costs a multiply and a bit test per element, in the cache. Made
        // here, for this pass only: numbers claimed later are found by a pass of their own.
        filterShift_ = 64 - 20;
        while (filterShift_ > 64 - 27 && (std::size_t(1) << (64 - filterShift_)) < count_ * 64)
            --filterShift_;
        filter_.assign((std::size_t(1) << (64 - filterShift_)) / 64, 0);
        for (const Slot& slot : slots_) {
            if (!slot.used) continue;
            const std::size_t h = FilterHash(slot.number, filterShift_);
            filter_[h >> 6] |= std::uint64_t(1) << (h & 63);
        }
        const std::uint64_t* filter = filter_.data();
        const unsigned shift = filterShift_;
        files.forEachReference([&](std::size_t i, std::uint64_t number) {
            const std::size_t h = FilterHash(number, shift);
            if (!((filter[h >> 6] >> (h & 63)) & 1)) return;
            Slot* s = find(number);
            if (s != nullptr && !files.removed(i)) link(*s, std::uint32_t(i));
        });
    }

    // Adds a number not given at the start, with its entries found by a pass of its own.
    void learn(std::uint64_t number, const Tfileinfos1& files) {
        Slot& s = claim(number);
        files.forEachReference([&](std::size_t i, std::uint64_t n) {
            if (n == number && !files.removed(i)) link(s, std::uint32_t(i));
        });
    }

    // The number's slot: claimed, with its entries found by a pass of its own, when the number
    // was not given at the start. One probe for a number the batch named.
    std::uint32_t* entriesOf(std::uint64_t number, const Tfileinfos1& files) {
        if (Slot* s = find(number)) return &s->first;
        learn(number, files);
        return &find(number)->first;
    }
    template <typename F> void forEach(const std::uint32_t* first, F f) const {
        for (std::uint32_t e = *first; e != kNone; e = links_[e].next) f(std::size_t(links_[e].element));
    }
    void add(std::uint64_t number, std::size_t element) { link(claim(number), std::uint32_t(element)); }
    void remove(std::uint64_t number, std::size_t element) {
        Slot* s = find(number);
        if (s == nullptr) return;
        for (std::uint32_t* at = &s->first; *at != kNone; at = &links_[*at].next) {
            if (links_[*at].element == element) {
                *at = links_[*at].next; // the link itself is left unused
                return;
            }
        }
    }

  private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    struct Slot {
        std::uint64_t number = 0;
        std::uint32_t first = kNone; // the first of its entries in links_
        bool used = false;
    };
    struct Link {
        std::uint32_t element;
        std::uint32_t next;
    };
    static std::size_t Hash(std::uint64_t n) {
        return std::size_t(n ^ (n >> 3) ^ (n >> 7) ^ (n >> 29) ^ (n >> 48));
    }
    static std::size_t FilterHash(std::uint64_t n, unsigned shift) {
        return std::size_t((n * 0x9E3779B97F4A7C15ull) >> shift);
    }
    const Slot* find(std::uint64_t number) const {
        for (std::size_t s = Hash(number) & mask_;; s = (s + 1) & mask_) {
            if (!slots_[s].used) return nullptr;
            if (slots_[s].number == number) return &slots_[s];
        }
    }
    Slot* find(std::uint64_t number) { return const_cast<Slot*>(std::as_const(*this).find(number)); }
    Slot& claim(std::uint64_t number) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        std::size_t s = Hash(number) & mask_;
        for (; slots_[s].used; s = (s + 1) & mask_)
            if (slots_[s].number == number) return slots_[s];
        ++count_;
        slots_[s].used = true;
        slots_[s].number = number;
        return slots_[s];
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& o : old) {
            if (!o.used) continue;
            std::size_t s = Hash(o.number) & mask_;
            while (slots_[s].used) s = (s + 1) & mask_;
            slots_[s] = o;
        }
    }
    void link(Slot& s, std::uint32_t element) { link(&s.first, element); }
    void link(std::uint32_t* first, std::uint32_t element) {
        // Appended at the end of the slot's chain, so that its entries stay in list order.
        std::uint32_t* at = first;
        while (*at != kNone) at = &links_[*at].next;
        *at = std::uint32_t(links_.size());
        links_.push_back(Link{element, kNone});
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::vector<Link> links_;
    std::vector<std::uint64_t> filter_; // gather's: a bit per hash of the numbers held
    unsigned filterShift_ = 44;         // 64 minus the filter's bits, as a power of two
};

IndexEditor::IndexEditor(Tfileinfos1& files, Tfileinfos1& dirs,
                         std::span<const std::uint64_t> fileReferences)
    : files_(files), dirs_(dirs), map_(FolderNumberMapToEdit(dirs)),
      fileEntries_(std::make_unique<FileEntries>(fileReferences)) {
    if (!fileReferences.empty()) fileEntries_->gather(files_);
}

IndexEditor::~IndexEditor() { FolderNumberMapEdited(dirs_); }

const std::vector<std::size_t>& IndexEditor::EntriesOf(std::uint64_t reference, bool folder) {
    std::vector<std::size_t>& out = entries_;
    out.clear();
    if (folder) {
        const std::size_t n = dirs_.size();
        if (map_->usable()) {
            for (std::size_t i = map_->find(reference, 0); i < n; i = map_->find(reference, i + 1))
                out.push_back(i);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                if (dirs_.fileReferenceNumber(i) == reference && !dirs_.removed(i)) out.push_back(i);
        }
        return out;
    }
    fileEntries_->forEach(fileEntries_->entriesOf(reference, files_), [&](std::size_t i) { out.push_back(i); });
    return out;
}

bool IndexEditor::HasFolder(std::uint64_t reference) const {
    if (map_->usable()) return map_->find(reference, 0) < dirs_.size();
    for (std::size_t i = 0; i < dirs_.size(); ++i)
        if (dirs_.fileReferenceNumber(i) == reference && !dirs_.removed(i)) return true;
    return false;
}

std::optional<std::size_t> IndexEditor::FindEntry(std::uint64_t reference, std::uint64_t parent,
                                                  std::u16string_view name, bool folder) {
    const Tfileinfos1& list = folder ? dirs_ : files_;
    for (std::size_t i : EntriesOf(reference, folder))
        if (list.parentFileReferenceNumber(i) == parent && list.name(i) == name) return i;
    return std::nullopt;
}

std::size_t IndexEditor::AppendEntry(std::uint64_t reference, std::uint64_t parent,
                                     std::u16string_view name, bool folder) {
    Tfileinfos1& list = folder ? dirs_ : files_;
    const std::size_t i = list.size();
    list.append(name, reference, parent);
    if (folder) map_->add(reference, i);
    else fileEntries_->add(reference, i);
    ++changes_;
    namesChanged_ = true;
    return i;
}

void IndexEditor::RemoveEntry(std::size_t i, bool folder) {
    Tfileinfos1& list = folder ? dirs_ : files_;
    const std::uint64_t reference = list.fileReferenceNumber(i);
    if (folder) map_->remove(reference, i);
    else fileEntries_->remove(reference, i);
    list.remove(i);
    ++changes_;
    namesChanged_ = true;
}

void IndexEditor::UpdateEntry(std::size_t i, std::uint64_t parent, std::u16string_view name, bool folder) {
    Tfileinfos1& list = folder ? dirs_ : files_;
    const bool sameName = list.name(i) == name;
    if (sameName && list.parentFileReferenceNumber(i) == parent) return;
    ++changes_;
    namesChanged_ = true;
    if (sameName || list.renameInPlace(i, name)) {
        if (list.parentFileReferenceNumber(i) != parent) list.setParent(i, parent);
        return;
    }
    // A longer name goes to the end of the store, and with it the element: the store stays in
    // element order, which the search relies on.
    const std::uint64_t reference = list.fileReferenceNumber(i);
    RemoveEntry(i, folder);
    AppendEntry(reference, parent, name, folder);
    changes_ -= 2;
}

bool IndexEditor::AddOrUpdate(std::uint64_t reference, std::uint64_t parent, std::u16string_view name,
                              bool folder) {
    const Tfileinfos1& list = folder ? dirs_ : files_;
    const std::vector<std::size_t>& entries = EntriesOf(reference, folder);
    for (std::size_t i : entries)
        if (list.parentFileReferenceNumber(i) == parent && list.name(i) == name) return false;
    if (entries.size() == 1) {
        UpdateEntry(entries[0], parent, name, folder);
        return true;
    }
    AppendEntry(reference, parent, name, folder);
    return true;
}

bool IndexEditor::AddName(std::uint64_t reference, std::uint64_t parent, std::u16string_view name,
                          bool folder) {
    if (FindEntry(reference, parent, name, folder)) return false;
    AppendEntry(reference, parent, name, folder);
    return true;
}

bool IndexEditor::RemoveName(std::uint64_t reference, std::uint64_t parent, std::u16string_view name,
                             bool folder) {
    const std::optional<std::size_t> i = FindEntry(reference, parent, name, folder);
    if (!i) return false;
    RemoveEntry(*i, folder);
    return true;
}

std::size_t IndexEditor::RemoveAll(std::uint64_t reference, bool folder) {
    const std::vector<std::size_t>& entries = EntriesOf(reference, folder); // removals leave it be
    for (std::size_t i : entries) RemoveEntry(i, folder);
    return entries.size();
}

bool IndexEditor::Rename(std::uint64_t reference, std::uint64_t oldParent, std::u16string_view oldName,
                         std::uint64_t newParent, std::u16string_view newName, bool folder) {
    const std::optional<std::size_t> old = FindEntry(reference, oldParent, oldName, folder);
    if (!old) return false;
    if (oldParent == newParent && oldName == newName) return true;
    if (FindEntry(reference, newParent, newName, folder)) RemoveEntry(*old, folder);
    else UpdateEntry(*old, newParent, newName, folder);
    return true;
}

std::size_t IndexEditor::RemoveFolderTree(std::uint64_t reference) {
    // The folders below it, level by level, from one list of (parent, folder) pairs sorted by
    // parent; then every file whose parent is one of them, in one pass.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> children;
    children.reserve(dirs_.size() - dirs_.removedCount());
    for (std::size_t i = 0; i < dirs_.size(); ++i)
        if (!dirs_.removed(i)) children.emplace_back(dirs_.parentFileReferenceNumber(i), std::uint32_t(i));
    std::sort(children.begin(), children.end());
    std::unordered_set<std::uint64_t> gone{reference};
    std::vector<std::size_t> folders(EntriesOf(reference, true));
    std::vector<std::uint64_t> level{reference};
    while (!level.empty()) {
        std::vector<std::uint64_t> next;
        for (std::uint64_t parent : level) {
            auto it = std::lower_bound(children.begin(), children.end(), std::make_pair(parent, 0u));
            for (; it != children.end() && it->first == parent; ++it) {
                const std::uint64_t number = dirs_.fileReferenceNumber(it->second);
                folders.push_back(it->second);
                if (gone.insert(number).second) next.push_back(number); // a loop is walked once
            }
        }
        level = std::move(next);
    }
    std::size_t count = 0;
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (std::size_t i : folders) {
        RemoveEntry(i, true);
        ++count;
    }
    std::vector<std::size_t> fileEntries;
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (!files_.removed(i) && gone.count(files_.parentFileReferenceNumber(i))) fileEntries.push_back(i);
    for (std::size_t i : fileEntries) RemoveEntry(i, false);
    return count + fileEntries.size();
}

namespace {

constexpr std::uint32_t kChanges = kUsnReasonFileCreate | kUsnReasonFileDelete | kUsnReasonRenameOldName |
                                   kUsnReasonRenameNewName | kUsnReasonHardLinkChange;

// What a record asks of the index, from its reason.
enum class Action { None, Delete, DeleteLink, OldName, NewName, Link, Create };

Action ActionOf(std::uint32_t reason) {
    if (reason & kUsnReasonFileDelete)
        return (reason & kUsnReasonHardLinkChange) ? Action::DeleteLink : Action::Delete;
    if ((reason & kUsnReasonRenameOldName) && !(reason & kUsnReasonRenameNewName)) return Action::OldName;
    if (reason & kUsnReasonRenameNewName) return Action::NewName;
    if (reason & kUsnReasonHardLinkChange) return Action::Link;
    if (reason & kUsnReasonFileCreate) return Action::Create;
    return Action::None;
}

bool SameEntry(const JournalRecord& a, const JournalRecord& b) {
    return a.fileReference == b.fileReference && a.parentReference == b.parentReference &&
           IsDirectoryRecord(a) == IsDirectoryRecord(b) && a.name == b.name;
}

// An old name waiting for its new one.
struct HeldName {
    std::uint64_t reference;
    std::size_t element;
    bool folder;
};

} // namespace

JournalApplyResult ApplyJournalRecords(std::span<const JournalRecord> records, Tfileinfos1& files,
                                       Tfileinfos1& dirs, const JournalApplyOptions& options,
                                       SplitRenames* split) {
    JournalApplyResult result;
    std::vector<std::uint64_t> fileReferences;
    fileReferences.reserve(records.size());
    for (const JournalRecord& r : records)
        if (!IsDirectoryRecord(r) && (r.reason & kChanges)) fileReferences.push_back(r.fileReference);
    std::vector<HeldName> held;
    std::vector<std::uint64_t> foldersPlaced; // added or moved: their parents are checked at the end
    {
        IndexEditor editor(files, dirs, fileReferences);
        const JournalRecord* previous = nullptr;
        Action previousAction = Action::None;
        for (const JournalRecord& r : records) {
            if (r.reason & ~kKnownUsnReasons) {
                result.needsRebuild = true;
                break;
            }
            const Action action = ActionOf(r.reason);
            if (action == Action::None) continue;
            // The records of one open repeat the entry with more bits each (CREATE, then
            // CREATE|CLOSE): the same action on the same entry again changes nothing.
            if (previous != nullptr && action == previousAction && SameEntry(*previous, r)) continue;
            previous = &r;
            previousAction = action;
            const bool folder = IsDirectoryRecord(r);
            const std::uint64_t ref = r.fileReference;
            auto heldOf = [&] {
                return std::find_if(held.begin(), held.end(), [&](const HeldName& h) {
                    return h.reference == ref && h.folder == folder;
                });
            };
            // True, forgetting it, when an earlier batch took out this reference's old name.
            auto takeSplit = [&] {
                if (split == nullptr) return false;
                auto& taken = split->taken;
                const auto t = std::find_if(taken.rbegin(), taken.rend(), [&](const SplitRenames::Taken& s) {
                    return s.reference == ref && s.folder == folder;
                });
                if (t == taken.rend()) return false;
                taken.erase(std::next(t).base());
                return true;
            };
            switch (action) {
            case Action::Delete: {
                const auto h = heldOf();
                if (h != held.end()) held.erase(h);
                takeSplit();
                editor.RemoveAll(ref, folder);
                break;
            }
            case Action::DeleteLink: {
                const auto h = heldOf();
                if (h != held.end()) held.erase(h);
                editor.RemoveName(ref, r.parentReference, r.name, folder);
                break;
            }
            case Action::OldName: {
                const std::optional<std::size_t> i = [&]() -> std::optional<std::size_t> {
                    const Tfileinfos1& list = folder ? dirs : files;
                    for (std::size_t e : editor.EntriesOf(ref, folder))
                        if (list.parentFileReferenceNumber(e) == r.parentReference && list.name(e) == r.name)
                            return e;
                    return std::nullopt;
                }();
                if (!i) {
                    if (!options.mayRepeat) result.needsRebuild = true;
                    break;
                }
                const auto h = heldOf();
                if (h != held.end()) h->element = *i;
                else held.push_back(HeldName{ref, *i, folder});
                break;
            }
            case Action::NewName: {
                const auto h = heldOf();
                if (h != held.end()) {
                    const Tfileinfos1& list = folder ? dirs : files;
                    const std::size_t old = h->element;
                    held.erase(h);
                    editor.Rename(ref, list.parentFileReferenceNumber(old), list.name(old).str(),
                                  r.parentReference, r.name, folder);
                } else if (takeSplit()) {
                    editor.AddName(ref, r.parentReference, r.name, folder);
                } else {
                    editor.AddOrUpdate(ref, r.parentReference, r.name, folder);
                }
                if (folder) foldersPlaced.push_back(ref);
                break;
            }
            case Action::Link: {
                std::optional<bool> exists;
                if (options.linkExists) exists = options.linkExists(ref, r.parentReference, r.name);
                if (exists.value_or(true)) editor.AddName(ref, r.parentReference, r.name, folder);
                else editor.RemoveName(ref, r.parentReference, r.name, folder);
                break;
            }
            case Action::Create:
                editor.AddOrUpdate(ref, r.parentReference, r.name, folder);
                if (folder) foldersPlaced.push_back(ref);
                break;
            case Action::None:
                break;
            }
            if (result.needsRebuild) break;
        }
        if (!result.needsRebuild) {
            // Old names whose new ones are in a later read: gone from the volume now.
            for (const HeldName& h : held) {
                Tfileinfos1& list = h.folder ? dirs : files;
                if (!list.removed(h.element))
                    editor.RemoveName(h.reference, list.parentFileReferenceNumber(h.element),
                                      list.name(h.element).str(), h.folder);
                if (split != nullptr) split->taken.push_back(SplitRenames::Taken{h.reference, h.folder});
            }
            if (split != nullptr && split->taken.size() > SplitRenames::kMaximum)
                split->taken.erase(split->taken.begin(),
                                   split->taken.end() - std::ptrdiff_t(SplitRenames::kMaximum));
            if (options.rootReference) {
                for (std::uint64_t ref : foldersPlaced) {
                    for (std::size_t i : editor.EntriesOf(ref, true)) {
                        const std::uint64_t parent = dirs.parentFileReferenceNumber(i);
                        if (parent != *options.rootReference && !editor.HasFolder(parent))
                            result.needsRebuild = true;
                    }
                }
            }
        }
        result.applied = editor.changes();
        result.namesChanged = editor.namesChanged();
    }
    for (Tfileinfos1* list : {&files, &dirs}) {
        const std::size_t removed = list->removedCount();
        if (removed >= options.compactMinimum && removed > double(list->size()) * options.compactShare)
            list->compact();
    }
    return result;
}

void CompactIndex(Tfileinfos1& files, Tfileinfos1& dirs) {
    files.compact();
    dirs.compact();
}
