#include "support/folder_lister_stub.h"

#include <memory>

namespace {

class HookedLister final : public platform::FolderLister {
  public:
    explicit HookedLister(const FolderListerHooks& hooks)
        : hooks_(hooks), system_(platform::SystemFolderLister()) {}

    std::uint32_t List(const std::u16string& path, platform::FolderContents& out) override {
        if (hooks_.failWith) {
            if (std::uint32_t error = hooks_.failWith(path)) {
                out.clear();
                return error;
            }
        }
        const std::uint32_t error = system_->List(Mapped(path), out);
        if (hooks_.mapId)
            for (platform::ListedEntry& e : out.entries) e.id = hooks_.mapId(e.id);
        if (hooks_.afterList) hooks_.afterList(path);
        return error;
    }

    std::uint32_t FolderId(const std::u16string& path, std::uint64_t& id) override {
        if (hooks_.failWith) {
            if (std::uint32_t error = hooks_.failWith(path)) return error;
        }
        const std::uint32_t error = system_->FolderId(Mapped(path), id);
        if (error == 0 && hooks_.mapId) id = hooks_.mapId(id);
        return error;
    }

  private:
    std::u16string Mapped(const std::u16string& path) const {
        if (hooks_.drive.empty() || path.compare(0, hooks_.drive.size(), hooks_.drive) != 0)
            return path;
        return hooks_.driveFolder + path.substr(hooks_.drive.size());
    }

    FolderListerHooks hooks_;
    std::unique_ptr<platform::FolderLister> system_;
};

} // namespace

ScopedFolderLister::ScopedFolderLister(FolderListerHooks hooks) {
    previous_ = platform::SetFolderListerForTests(
        [hooks] { return std::unique_ptr<platform::FolderLister>(new HookedLister(hooks)); });
}

ScopedFolderLister::~ScopedFolderLister() {
    platform::SetFolderListerForTests(std::move(previous_));
}
