// The per-platform call behind platform/folder_watch.h.
#pragma once

#include "platform/folder_watch.h"

namespace platform::sys {
// StartFolderWatch comes here when no factory is installed, with `error` already set to 0.
std::unique_ptr<FolderWatch> StartSystemFolderWatch(const std::u16string& root,
                                                    FolderWatchCallback callback, std::uint32_t& error);
}
