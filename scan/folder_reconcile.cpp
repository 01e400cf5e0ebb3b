/*
 * Compares folders of an index with the disk in rounds and turns the differences into one ordered
 * list of changes. Request and Queue fill a map of pending folders; Run takes that map as a batch,
 * lists it, and leaves entries without a partner in two shared lists, gone and added. Matching the
 * two lists yields renames; a renamed folder, or the old holder of an entry that may have moved,
 * can be queued for another round. Once nothing is pending, what is still unmatched becomes
 * removals and additions.
 */
#include "scan/folder_reconcile.h"

#include "platform/folder_listing.h"
#include "scan/assigned_reference.h"
#include "scan/folder_walk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

namespace {

// A batch that needs more passes than this is not a few changed folders.
constexpr std::size_t kMaxRounds = 256;

// Errors that make ListRound turn to the folder's holder instead of asking for a rebuild. They
// count only when the listing delivered no entry and the folder is not the root.
bool IsGoneError(std::uint32_t error) {
    return error == 2 || error == 3 || error == platform::kErrorDirectory;
}

// True for an id that can neither identify an entry nor be kept as its number: 0 means none was
// given, and a tagged one would look like a number the walk assigned. Such entries are left out of
// the matching by id and are numbered by FreshNumber.
bool FreshIdNeeded(std::uint64_t id) {
    return id == 0 || IsAssignedReference(id);
}

struct Target {
    // Empty means not set yet: Queue relies on that to keep the first path it was given.
    std::u16string path; // final "\"
    // Also queue each real folder below that pairs with its index entry, so the comparison goes
    // down the tree one level per round.
    bool deep = false;
};

// An entry of the index in one of the batch's folders, or one listed there, that found no partner
// in its own folder.
struct Loose {
    std::uint64_t reference; // the index's number, or the listed id
    std::uint64_t parent;
    std::u16string name;
    bool folder;
    bool reparse = false;  // listed: a link, never entered
    std::u16string holder; // listed: the path of the folder that holds it
};

// The folder walk calls a plain procedure: what it delivers for a new folder lands here.
thread_local std::vector<TFileInfo>* walkSink = nullptr;

// Copies the record, because the walk shows the same one to every call and overwrites it. The walk
// delivers on the thread that called it, even when other threads read ahead, so the thread-local
// sink is the one AddWalk set.
void CollectWalked(const TFileInfo& e) {
    walkSink->push_back(e);
}

class Reconciler {
  public:
    // Keeps references to the root path and both lists, so they must outlive the object and stay
    // unchanged while it is used: the two lookup tables hold positions in `dirs`.
    Reconciler(const std::u16string& root, std::uint64_t rootNumber, const Tfileinfos1& files,
               const Tfileinfos1& dirs)
        : root_(root), rootNumber_(rootNumber), files_(files), dirs_(dirs),
          lister_(platform::MakeFolderLister()) {
        byNumber_.reserve(dirs.size());
        byParent_.reserve(dirs.size());
        for (std::size_t i = 0; i < dirs.size(); ++i) {
            // Removed folders stay out of both tables, so no lookup by number or by parent can
            // return one.
            if (dirs.removed(i)) continue;
            byNumber_.push_back({dirs.fileReferenceNumber(i), std::uint32_t(i)});
            byParent_.push_back({dirs.parentFileReferenceNumber(i), std::uint32_t(i)});
        }
        // Pairs sort by number and then by position, which lets the lookups use a binary search
        // and return folders of one parent in list order.
        std::sort(byNumber_.begin(), byNumber_.end());
        std::sort(byParent_.begin(), byParent_.end());
    }

    // Finds the folder a watched path names, or the deepest one of the index on its way.
    void Request(const std::u16string& path) {
        if (path.size() < root_.size() || path.compare(0, root_.size(), root_) != 0) return;
        // `current` and `currentPath` move down together, so at every exit they name the same
        // folder of the index. With root "C:\" and an index that holds only "a", the path
        // "C:\a\b\" steps to "a", fails on "b" and queues "a" with "C:\a\".
        std::uint64_t current = rootNumber_;
        std::u16string currentPath = root_;
        std::u16string_view rest = std::u16string_view(path).substr(root_.size());
        bool deep = false;
        while (!rest.empty()) {
            const std::size_t cut = rest.find(u'\\');
            const std::u16string_view part = rest.substr(0, cut);
            rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
            // Doubled separators give empty parts, which name no folder.
            if (part.empty()) continue;
            std::optional<std::size_t> found;
            for (std::size_t i : FoldersIn(current))
                if (dirs_.name(i) == part) {
                    found = i;
                    break;
                }
            std::uint64_t id = 0;
            bool exists = false;
            if (!found) {
                std::u16string probe = currentPath;
                probe.append(part).push_back(u'\\');
                // The name is unknown to the index, but the disk may still open a folder by it.
                // Its id then finds the index's entry for the same folder, held under another
                // spelling.
                exists = lister_->FolderId(probe, id) == 0;
                if (exists)
                    for (std::size_t i : FoldersIn(current))
                        if (dirs_.fileReferenceNumber(i) == id) {
                            found = i;
                            break;
                        }
            }
            if (!found) {
                // A part that is not there under that name either may be the 8.3 name of a folder
                // the index knows by its long one: only its holder's whole tree can tell.
                deep = !exists && part.find(u'~') != std::u16string_view::npos;
                break;
            }
            current = dirs_.fileReferenceNumber(*found);
            // The path grows by the index's own name, not the part that was asked for, so a folder
            // reached through a short name is queued under its long one.
            dirs_.name(*found).appendTo(currentPath);
            currentPath.push_back(u'\\');
        }
        Queue(current, std::move(currentPath), deep);
    }

    // Adds a folder to the next batch. One already listed is not listed again unless its tree is
    // now wanted and was not before. Repeated requests for a pending folder merge: the first path
    // stays, and `deep` once set remains set.
    void Queue(std::uint64_t number, std::u16string path, bool deep) {
        if (done_.count(number)) {
            if (!deep || deepDone_.count(number)) return;
            done_.erase(number); // asked again with its tree: list it again, deeply
        }
        Target& t = pending_[number];
        if (t.path.empty()) t.path = std::move(path);
        t.deep = t.deep || deep;
    }

    // Repeats rounds until no folder is pending, then builds the changes. A rebuild request ends
    // it at any point with an empty change list, so a caller never gets part of a comparison.
    FolderReconcileResult Run() {
        for (std::size_t round = 0; !pending_.empty() && !result_.needsRebuild; ++round) {
            if (round == kMaxRounds) return Rebuild(0, root_);
            std::map<std::uint64_t, Target> batch;
            // Emptying the map first sends whatever this round queues to the next one, and leaves
            // the batch unchanged while it is iterated.
            batch.swap(pending_);
            ListRound(batch);
            if (result_.needsRebuild) break;
            PairAcrossFolders();
            // Searching the rest of the index waits until nothing is queued, since a partner may
            // still turn up in a pending folder. It may queue folders itself, and the loop then
            // goes on.
            if (!result_.needsRebuild && pending_.empty()) LookElsewhere();
        }
        if (result_.needsRebuild) {
            result_.changes.clear();
            return std::move(result_);
        }
        Finish();
        if (result_.needsRebuild) result_.changes.clear();
        return std::move(result_);
    }

    // The root is tested apart because it has no entry of its own in the folder list.
    bool Knows(std::uint64_t number) const {
        return number == rootNumber_ || FolderIndex(number).has_value();
    }

  private:
    std::vector<std::size_t> FoldersIn(std::uint64_t parent) const {
        std::vector<std::size_t> out;
        // Position 0 is the smallest possible second member, so the search lands on the first pair
        // that carries this parent.
        auto it = std::lower_bound(byParent_.begin(), byParent_.end(), std::pair<std::uint64_t, std::uint32_t>{parent, 0});
        for (; it != byParent_.end() && it->first == parent; ++it)
            out.push_back(it->second);
        return out;
    }

    std::optional<std::size_t> FolderIndex(std::uint64_t number) const {
        auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), std::pair<std::uint64_t, std::uint32_t>{number, 0});
        if (it == byNumber_.end() || it->first != number) return std::nullopt;
        return it->second;
    }

    // The path of a folder of the index, from its chain of holders; nothing when the chain breaks.
    std::optional<std::u16string> PathOf(std::uint64_t number) const {
        // Collects the folders from the bottom up, then appends their names in reverse, from the
        // root down.
        std::vector<std::size_t> chain;
        while (number != rootNumber_) {
            const std::optional<std::size_t> i = FolderIndex(number);
            // A chain longer than the folder list must have come back to a folder it passed, so
            // this also ends a loop of parents.
            if (!i || chain.size() > dirs_.size()) return std::nullopt;
            chain.push_back(*i);
            number = dirs_.parentFileReferenceNumber(*i);
        }
        std::u16string path = root_;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            dirs_.name(*it).appendTo(path);
            path.push_back(u'\\');
        }
        return path;
    }

    FolderReconcileResult& Rebuild(std::uint32_t error, const std::u16string& where) {
        result_.needsRebuild = true;
        result_.error = error;
        result_.where = where;
        return result_;
    }

    // Lists every folder of the batch before pairing any entry, so a failure stops the round
    // before it adds loose entries. Pairing is by kind and exact name within each folder;
    // leftovers go to gone_ and added_.
    void ListRound(const std::map<std::uint64_t, Target>& batch) {
        std::map<std::uint64_t, platform::FolderContents> listed;
        for (const auto& [number, target] : batch) {
            done_.insert(number);
            if (target.deep) deepDone_.insert(number);
            platform::FolderContents contents;
            // A folder found again must still be the one the index numbered; a number the walk
            // assigned itself names no file on disk, so only a real id is held against it.
            const std::uint64_t expectedId = IsAssignedReference(number) ? 0 : number;
            const std::uint32_t error = lister_->List(target.path, expectedId, contents);
            ++result_.foldersListed;
            // A listing that broke off after some entries does not count as gone. It falls through
            // to the rebuild below, because the entries it did not reach would otherwise be taken
            // for removed ones.
            if (error != 0 && IsGoneError(error) && contents.entries.empty() && number != rootNumber_) {
                // Gone: what it held is seen gone from its holder.
                const std::optional<std::size_t> i = FolderIndex(number);
                if (!i) {
                    Rebuild(error, target.path);
                    return;
                }
                // Cuts the last name off the path: "C:\a\b\" loses its final separator and is then
                // cut after the one before, which leaves "C:\a\".
                std::u16string holder = target.path;
                holder.pop_back();
                holder.resize(holder.rfind(u'\\') + 1);
                Queue(dirs_.parentFileReferenceNumber(*i), std::move(holder), false);
                continue;
            }
            if (error != 0) {
                Rebuild(error, target.path);
                return;
            }
            // A folder that lists well but has no entry in the index has no known place there.
            // This happens when a gone folder names a holder that the index does not hold.
            if (number != rootNumber_ && !FolderIndex(number)) {
                Rebuild(0, target.path);
                return;
            }
            listed.emplace(number, std::move(contents));
        }
        if (listed.empty()) return;

        // The index's files in these folders, in one pass over the file list.
        std::map<std::uint64_t, std::vector<std::size_t>> filesIn;
        // The folder list has a table by parent but the file list has none, so one pass serves the
        // whole batch instead of one pass for each folder.
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const std::uint64_t parent = files_.parentFileReferenceNumber(i);
            if (listed.count(parent) && !files_.removed(i)) filesIn[parent].push_back(i);
        }

        for (auto& listing : listed) {
            // Named, not bound: the lambda below takes them, and clang 14 (the fuzz build) does not
            // let a lambda take a structured binding.
            const std::uint64_t number = listing.first;
            platform::FolderContents& contents = listing.second;
            const Target& target = batch.at(number);
            std::vector<bool> used(contents.entries.size(), false);
            // (kind, name) -> listed entries, in listing order.
            std::multimap<std::pair<bool, std::u16string_view>, std::size_t> byName;
            for (std::size_t k = 0; k < contents.entries.size(); ++k) {
                const platform::ListedEntry& e = contents.entries[k];
                byName.emplace(std::pair<bool, std::u16string_view>{(e.attributes & platform::kFileAttributeDirectory) != 0,
                                                                     contents.name(e)},
                               k);
            }
            // Looks for the listed partner of one index entry and marks it used, so that no other
            // entry can take it. An index file "a" numbered 50 pairs with a listed "a" of id 50.
            // If the listed id is 60, the old entry goes to gone_ and the listed one stays unused,
            // to be added. An assigned number accepts any id, as it cannot be compared with one.
            auto pairIndexEntry = [&](const Tfileinfos1& list, std::size_t i, bool folder) {
                const std::uint64_t reference = list.fileReferenceNumber(i);
                const std::u16string name = list.name(i).str();
                auto [from, to] = byName.equal_range({folder, std::u16string_view(name)});
                for (auto it = from; it != to; ++it) {
                    const std::size_t k = it->second;
                    if (used[k]) continue;
                    const platform::ListedEntry& e = contents.entries[k];
                    const bool same = IsAssignedReference(reference) || e.id == reference;
                    if (!same) break; // another entry under this name: the old one went
                    used[k] = true;
                    // Links are left out: going through one would list another folder's contents
                    // under this number.
                    if (folder && target.deep && !(e.attributes & platform::kFileAttributeReparsePoint))
                        Queue(reference, target.path + name + u"\\", true);
                    return;
                }
                gone_.push_back({reference, number, name, folder, false, {}});
            };
            for (std::size_t i : filesIn[number]) pairIndexEntry(files_, i, false);
            for (std::size_t i : FoldersIn(number)) pairIndexEntry(dirs_, i, true);
            // Whatever no index entry claimed is new to this folder, though it may still prove to
            // be a move.
            for (std::size_t k = 0; k < contents.entries.size(); ++k) {
                if (used[k]) continue;
                const platform::ListedEntry& e = contents.entries[k];
                added_.push_back({e.id, number, std::u16string(contents.name(e)),
                                  (e.attributes & platform::kFileAttributeDirectory) != 0,
                                  (e.attributes & platform::kFileAttributeReparsePoint) != 0, target.path});
            }
        }
    }

    // An entry gone from one folder of the batch and one listed with its id and kind in another (or
    // the same) folder are one entry renamed or moved.
    void PairAcrossFolders() {
        for (auto a = added_.begin(); a != added_.end();) {
            // An id that is 0 or tagged proves nothing about identity, so the entry stays an
            // addition.
            if (FreshIdNeeded(a->reference)) {
                ++a;
                continue;
            }
            auto g = std::find_if(gone_.begin(), gone_.end(), [&](const Loose& x) {
                return x.reference == a->reference && x.folder == a->folder;
            });
            if (g == gone_.end()) {
                ++a;
                continue;
            }
            // The entry keeps its number. For a folder this one change is enough for its contents
            // as well, since they refer to it by number and not by path.
            FolderChange c;
            c.kind = FolderChange::Kind::Rename;
            c.folder = a->folder;
            c.reference = a->reference;
            c.parent = a->parent;
            c.name = a->name;
            c.oldParent = g->parent;
            c.oldName = g->name;
            renames_.push_back(std::move(c));
            if (a->folder && !a->reparse) Queue(a->reference, a->holder + a->name + u"\\", false);
            // Each gone entry serves one partner only. With two new names for one file id and one
            // name gone, the first becomes the rename and the second remains an addition.
            gone_.erase(g);
            a = added_.erase(a);
        }
    }

    // A new entry whose id the index carries in a folder outside the batch may have moved from
    // there: that folder joins the batch.
    void LookElsewhere() {
        std::unordered_set<std::uint64_t> fileIds, folderIds;
        for (const Loose& a : added_) {
            // An id is searched for once, so later rounds do not repeat the pass over the file
            // list for entries that remain unmatched.
            if (FreshIdNeeded(a.reference) || looked_.count(a.reference)) continue;
            looked_.insert(a.reference);
            (a.folder ? folderIds : fileIds).insert(a.reference);
        }
        std::set<std::uint64_t> holders;
        if (!fileIds.empty())
            for (std::size_t i = 0; i < files_.size(); ++i)
                if (fileIds.count(files_.fileReferenceNumber(i)) && !files_.removed(i)) holders.insert(files_.parentFileReferenceNumber(i));
        for (std::uint64_t id : folderIds)
            if (const std::optional<std::size_t> i = FolderIndex(id)) holders.insert(dirs_.parentFileReferenceNumber(*i));
        for (std::uint64_t holder : holders) {
            // The entries of a folder already listed have been compared, so listing it again could
            // bring no new partner.
            if (done_.count(holder)) continue;
            if (std::optional<std::u16string> path = PathOf(holder)) Queue(holder, std::move(*path), false);
        }
    }

    // True when the folder goes in this batch, itself or with a folder above it.
    bool Goes(std::uint64_t number) const {
        // Climbs from holder to holder up to the root. The step limit ends the climb if the
        // parents form a loop.
        for (std::size_t steps = 0; number != rootNumber_ && steps <= dirs_.size(); ++steps) {
            if (goneFolders_.count(number)) return true;
            const std::optional<std::size_t> i = FolderIndex(number);
            if (!i) return false;
            number = dirs_.parentFileReferenceNumber(*i);
        }
        return false;
    }

    // Gives the next number above every assigned one found in the index. The search runs once, on
    // first need, and the count then goes up by one each time: if the highest is 7, the next are 8
    // and 9, each with the tag. Entries marked removed are included, so their numbers are not
    // given out again.
    std::uint64_t FreshNumber() {
        if (!assignedCount_) {
            std::uint64_t highest = 0;
            for (const Tfileinfos1* list : {&files_, &dirs_})
                for (std::size_t i = 0; i < list->size(); ++i) {
                    for (std::uint64_t n : {list->fileReferenceNumber(i), list->parentFileReferenceNumber(i)})
                        if (IsAssignedReference(n)) highest = std::max(highest, n & ~kAssignedReferenceTag);
                }
            // The root has no entry of its own, so its number is looked at separately.
            if (IsAssignedReference(rootNumber_)) highest = std::max(highest, rootNumber_ & ~kAssignedReferenceTag);
            assignedCount_ = highest;
        }
        return kAssignedReferenceTag | ++*assignedCount_;
    }

    // The number a new folder keeps: its id, unless that cannot tell it from the index's folders.
    std::optional<std::uint64_t> NewFolderNumber(std::uint64_t id, const std::u16string& path) {
        if (FreshIdNeeded(id)) return FreshNumber();
        // An id that the index already carries may be taken over only if its present owner is
        // removed in this batch. Finish applies removals before additions, so the two do not meet.
        if (id == rootNumber_ || newFolders_.count(id) || (FolderIndex(id) && !Goes(id))) {
            Rebuild(0, path);
            return std::nullopt;
        }
        // Remembers the id so that a second new folder carrying it is caught, whether it was
        // listed or found by a walk.
        newFolders_.insert(id);
        return id;
    }

    // Turns what is still loose into changes. The removals are gathered first because numbering a
    // new folder asks Goes, which needs the full set of gone folders.
    void Finish() {
        std::vector<FolderChange> removals, additions;
        for (const Loose& g : gone_) {
            FolderChange c;
            c.kind = g.folder ? FolderChange::Kind::RemoveTree : FolderChange::Kind::Remove;
            c.folder = g.folder;
            c.reference = g.reference;
            c.oldParent = g.parent;
            c.oldName = g.name;
            if (g.folder) goneFolders_.insert(g.reference);
            removals.push_back(std::move(c));
        }
        for (const Loose& a : added_) {
            FolderChange c;
            c.kind = FolderChange::Kind::Add;
            c.folder = a.folder;
            c.parent = a.parent;
            c.name = a.name;
            const std::u16string path = a.holder + a.name + u"\\";
            if (!a.folder) {
                c.reference = FreshIdNeeded(a.reference) ? FreshNumber() : a.reference;
                additions.push_back(std::move(c));
                continue;
            }
            const std::optional<std::uint64_t> number = NewFolderNumber(a.reference, path);
            // The rebuild is already recorded, and Run then drops the changes.
            if (!number) return;
            c.reference = *number;
            additions.push_back(std::move(c));
            if (!a.reparse && !AddWalk(path, *number, additions)) return;
        }
        // Renames go first so that an entry moved out of a removed folder has left it before its
        // tree goes.
        result_.changes = std::move(renames_);
        result_.changes.insert(result_.changes.end(), removals.begin(), removals.end());
        result_.changes.insert(result_.changes.end(), additions.begin(), additions.end());
    }

    // Walks a new folder and adds what it holds, numbered as the index numbers (see the header).
    bool AddWalk(const std::u16string& path, std::uint64_t number, std::vector<FolderChange>& additions) {
        std::vector<TFileInfo> walked;
        // The sink points at a local vector, so it is set just before the walk and cleared right
        // after it.
        walkSink = &walked;
        FolderWalkTreeCallback(path, CollectWalked);
        walkSink = nullptr;
        ++result_.foldersWalked;
        // Holds folders only, as nothing else can be a parent. If the walk numbered a folder as
        // tagged 1 and the index already reaches tagged 7, the folder becomes tagged 8, and
        // entries naming tagged 1 as their parent are put under 8.
        std::map<std::uint64_t, std::uint64_t> renumbered; // the walk's folder numbers -> the index's
        for (const TFileInfo& e : walked) {
            FolderChange c;
            c.kind = FolderChange::Kind::Add;
            c.folder = e.bDirectory;
            c.name = e.strFileName;
            const auto parent = renumbered.find(e.ParentFileReferenceNumber);
            // Entries come after the folder that holds them: an unknown parent is the walk's root.
            c.parent = parent == renumbered.end() ? number : parent->second;
            if (!e.bDirectory) {
                c.reference = FreshIdNeeded(e.FileReferenceNumber) ? FreshNumber() : e.FileReferenceNumber;
            } else {
                const std::optional<std::uint64_t> own = NewFolderNumber(e.FileReferenceNumber, path + e.strFileName);
                if (!own) return false;
                c.reference = *own;
                renumbered[e.FileReferenceNumber] = *own;
            }
            additions.push_back(std::move(c));
        }
        return true;
    }

    const std::u16string& root_;
    std::uint64_t rootNumber_;
    const Tfileinfos1& files_;
    const Tfileinfos1& dirs_;
    std::unique_ptr<platform::FolderLister> lister_;
    // (number, position in dirs_) and (parent number, position in dirs_), both sorted in the
    // constructor.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byNumber_, byParent_;
    std::map<std::uint64_t, Target> pending_;
    // Folders listed so far, those of them listed with their tree, and the entry ids already
    // searched for elsewhere in the index.
    std::set<std::uint64_t> done_, deepDone_, looked_;
    std::vector<Loose> gone_, added_;
    std::vector<FolderChange> renames_;
    // Filled by Finish: the folders being removed, and the ids that new folders have kept.
    std::set<std::uint64_t> goneFolders_, newFolders_;
    // Empty until the first fresh number is needed; then the highest assigned count, without its
    // tag.
    std::optional<std::uint64_t> assignedCount_;
    FolderReconcileResult result_;
};

} // namespace

// All paths are requested before the run, so folders that changed together share the first batch
// and a move between them is paired at once. Without a usable path the result is empty and asks
// for no rebuild.
FolderReconcileResult ReconcileFolders(const std::u16string& root, std::uint64_t rootNumber,
                                       const std::vector<std::u16string>& changed, const Tfileinfos1& files,
                                       const Tfileinfos1& dirs) {
    Reconciler r(root, rootNumber, files, dirs);
    for (const std::u16string& path : changed) r.Request(path);
    return r.Run();
}

FolderReconcileResult ReconcileFolder(const std::u16string& root, std::uint64_t rootNumber,
                                      const std::u16string& folder, std::uint64_t folderNumber,
                                      const Tfileinfos1& files, const Tfileinfos1& dirs) {
    Reconciler r(root, rootNumber, files, dirs);
    // Checked before anything is queued, so an unknown number costs no access to the disk.
    if (!r.Knows(folderNumber)) {
        FolderReconcileResult unknown;
        unknown.needsRebuild = true;
        unknown.where = folder;
        return unknown;
    }
    r.Queue(folderNumber, folder, false);
    return r.Run();
}

// Collects the numbers of the live folders, then looks for the one parent number that is not among
// them. If folders 10 and 11 have the parents 5 and 10, only 5 is outside the set, so 5 is the
// root. `rootNumber` is written only on success.
bool IndexRootNumber(const std::u16string& root, const Tfileinfos1& files, const Tfileinfos1& dirs,
                     std::uint64_t& rootNumber) {
    std::unordered_set<std::uint64_t> folders;
    for (std::size_t i = 0; i < dirs.size(); ++i)
        if (!dirs.removed(i)) folders.insert(dirs.fileReferenceNumber(i));
    std::optional<std::uint64_t> found;
    for (const Tfileinfos1* list : {&dirs, &files})
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::uint64_t parent = list->parentFileReferenceNumber(i);
            if (list->removed(i) || folders.count(parent)) continue;
            // Two different outside parents leave no way to tell which of them is the root.
            if (found && *found != parent) return false;
            found = parent;
        }
    if (found) {
        rootNumber = *found;
        return true;
    }
    std::uint64_t id = 0;
    if (platform::MakeFolderLister()->FolderId(root, id) != 0) return false;
    // A walk numbers its root before any entry, so a root whose id cannot be used gets the first
    // assigned number, 1.
    rootNumber = FreshIdNeeded(id) ? (kAssignedReferenceTag | 1) : id;
    return true;
}
