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

// `path` in the form that the system takes exactly as written, whatever its length: absolute
// paths get the "\\?\" prefix ("\\?\D:\..." or "\\?\UNC\server\share\..."), so that no rule
// of the ordinary form rewrites them first ("D:\x." names "x.", not its sibling "x"; "D:\con"
// names a file, not the console). Relative paths and paths that already carry a "\\?\" or
// "\\.\" prefix stay as they are.
std::u16string ExactPathForm(const std::u16string& path);

} // namespace platform
