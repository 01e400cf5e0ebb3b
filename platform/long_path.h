// Paths in the form the Windows file calls take them.
#pragma once

#include <string>

namespace platform {

// Paths of more than this many code units need the long-path form.
inline constexpr std::size_t kMaxShortPath = 259;

// `path` as passed to the system: unchanged up to 259 code units; longer absolute paths get the
// long-path prefix ("\\?\D:\..." or "\\?\UNC\server\share\..."). Relative paths and paths that
// already carry a "\\?\" or "\\.\" prefix stay as they are.
std::u16string LongPathForm(const std::u16string& path);

} // namespace platform
