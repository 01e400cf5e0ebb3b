/*
 * Chooses what builds a folder lister: the installed factory, called anew for each lister, or the
 * system's when the held factory is empty, as it starts out.
 */
#include "platform/folder_listing.h"

namespace platform {

namespace {
FolderListerFactory& currentFactory() {
    static FolderListerFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<FolderLister> MakeFolderLister() {
    if (currentFactory()) return currentFactory()();
    return SystemFolderLister();
}

FolderListerFactory SetFolderListerForTests(FolderListerFactory factory) {
    FolderListerFactory previous = std::move(currentFactory());
    currentFactory() = std::move(factory);
    return previous;
}

} // namespace platform
