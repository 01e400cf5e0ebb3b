// The system's folder listing with a test's changes: paths under a made-up drive letter taken to a
// real folder, ids changed as some file systems give them, chosen folders failing, and something
// done to the tree right after a folder has been listed.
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
    std::function<void(const std::u16string& path)> afterList;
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
};
