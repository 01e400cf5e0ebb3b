/*
 * Puts a test's hooks around the system's folder lister. The scoped object installs a factory
 * whose listers each carry a copy of the hooks, and its destructor puts back the previous factory
 * and read-at-once count. For a listing or an id query, the incoming path is stripped of its exact
 * prefix for the hooks and redirected to the real folder for the system. The result then passes
 * back through the hooks that change ids, errors or entries.
 */
#include "support/folder_lister_stub.h"

#include "platform/folder_reads.h"

#include <memory>
#include <string_view>

namespace {

constexpr std::u16string_view kExact = u"\\\\?\\";

class HookedLister final : public platform::FolderLister {
  public:
    explicit HookedLister(const FolderListerHooks& hooks)
        : hooks_(hooks), system_(platform::SystemFolderLister()) {}

    std::uint32_t List(const std::u16string& path, std::uint64_t expectedId,
                       platform::FolderContents& out, platform::FolderVolume volume) override {
        const std::u16string plain = Plain(path);
        // This hook is asked first, so a folder it fails never reaches the system or the later
        // hooks, afterList included. The output is cleared so that nothing from an earlier listing
        // remains in it.
        if (hooks_.failWith) {
            if (std::uint32_t error = hooks_.failWith(plain)) {
                out.clear();
                return error;
            }
        }
        std::uint32_t error;
        if (hooks_.mapId) {
            // The walk expects the mapped id: the system is asked for no check, and the check is
            // made here on the mapped id of the folder it opened.
            error = system_->List(Mapped(path), 0, out, volume);
            // A zero on either side leaves nothing to compare. With a mapId that adds 100, folder
            // 7 passes when the walk expects 107, and gives kErrorFolderReplaced when it expects
            // 7.
            if (expectedId != 0 && out.id != 0 && hooks_.mapId(out.id) != expectedId) {
                out.entries.clear();
                out.names.clear();
                error = platform::kErrorFolderReplaced;
            }
            for (platform::ListedEntry& e : out.entries) e.id = hooks_.mapId(e.id);
        } else {
            error = system_->List(Mapped(path), expectedId, out, volume);
        }
        // An error from the system is kept and not replaced by the hook's. Entries already read
        // stay in the output, and the two hooks below run even when the listing failed here or in
        // the system.
        if (error == 0 && hooks_.failAfterReading) error = hooks_.failAfterReading(plain);
        if (hooks_.editListing) hooks_.editListing(plain, out);
        if (hooks_.afterList) hooks_.afterList(plain);
        return error;
    }

    std::uint32_t FolderId(const std::u16string& path, std::uint64_t& id) override {
        if (hooks_.failWith) {
            if (std::uint32_t error = hooks_.failWith(Plain(path))) return error;
        }
        const std::uint32_t error = system_->FolderId(Mapped(path), id);
        if (error == 0 && hooks_.mapId) id = hooks_.mapId(id);
        return error;
    }

  private:
    static bool Exact(const std::u16string& path) { return path.rfind(kExact, 0) == 0; }
    static std::u16string Plain(const std::u16string& path) {
        return Exact(path) ? path.substr(kExact.size()) : path;
    }
    // The path the system is given: the drive's folder in place of the drive, in the form the
    // walk gave.
    std::u16string Mapped(const std::u16string& path) const {
        // With drive "Q:\" and driveFolder "C:\T\", "\\?\Q:\a" becomes "\\?\C:\T\a", and "Q:\a"
        // becomes "C:\T\a". The comparison is case-sensitive; a path outside the drive goes
        // through unchanged.
        const std::u16string plain = Plain(path);
        if (hooks_.drive.empty() || plain.compare(0, hooks_.drive.size(), hooks_.drive) != 0)
            return path;
        const std::u16string mapped = hooks_.driveFolder + plain.substr(hooks_.drive.size());
        return Exact(path) ? std::u16string(kExact) + mapped : mapped;
    }

    FolderListerHooks hooks_;
    std::unique_ptr<platform::FolderLister> system_;
};

} // namespace

ScopedFolderLister::ScopedFolderLister(FolderListerHooks hooks)
    : previousAtOnce_(platform::SetFoldersReadAtOnce(hooks.foldersReadAtOnce)) {
    // The factory captures the hooks by value, because it is called after this constructor's
    // parameter is gone.
    previous_ = platform::SetFolderListerForTests(
        [hooks] { return std::unique_ptr<platform::FolderLister>(new HookedLister(hooks)); });
}

ScopedFolderLister::~ScopedFolderLister() {
    platform::SetFolderListerForTests(std::move(previous_));
    platform::SetFoldersReadAtOnce(previousAtOnce_);
}
