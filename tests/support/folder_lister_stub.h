// The system's folder listing with a test's changes: paths under a made-up drive letter taken to a
// real folder, ids changed as some file systems give them, listings changed as other file systems
// report them, chosen folders failing, and something done to the tree right after a folder has been
// listed. The hooks see paths without the exact form's "\\?\" (the walk's paths carry it); the
// system's lister is then given the path in the form the walk gave it.
#pragma once

#include "platform/folder_listing.h"

#include <cstdint>
#include <functional>
#include <string>

struct FolderListerHooks {
    // Paths starting with `drive` ("Q:\") are read under `driveFolder` (Windows form, final "\").
    std::u16string drive;
    std::u16string driveFolder;
    std::function<std::uint64_t(std::uint64_t id)> mapId;
    // A nonzero code makes the listing of that path (and asking its id) fail with it, reading
    // nothing.
    std::function<std::uint32_t(const std::u16string& path)> failWith;
    // A nonzero code makes the listing of that path fail with it after reading its entries, as a
    // listing that fails partway does.
    std::function<std::uint32_t(const std::u16string& path)> failAfterReading;
    // Changes what the listing of `path` reports (attributes, reparse tags), after ids are mapped.
    std::function<void(const std::u16string& path, platform::FolderContents& contents)> editListing;
    std::function<void(const std::u16string& path)> afterList;
    // How many folders a walk reads at once while the hooks are installed. One by default: the
    // hooks are then called on the walk's thread, each folder read when the walk enters it, so a
    // change made after some listing lands where a one-at-a-time walk puts it.
    unsigned foldersReadAtOnce = 1;
};

// Installs listers with the hooks for its lifetime, then restores what was installed before.
class ScopedFolderLister {
  public:
    explicit ScopedFolderLister(FolderListerHooks hooks);
    ~ScopedFolderLister();
    ScopedFolderLister(const ScopedFolderLister&) = delete;
    ScopedFolderLister& operator=(const ScopedFolderLister&) = delete;

  private:
    platform::FolderListerFactory previous_;
    unsigned previousAtOnce_;
};
