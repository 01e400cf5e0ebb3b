/*
 * Prefixes absolute paths by their leading characters alone, without asking the file system.
 */
#include "platform/long_path.h"

namespace platform {

std::u16string LongPathForm(const std::u16string& path) {
    if (path.size() <= kMaxShortPath) return path;
    return ExactPathForm(path);
}

std::u16string ExactPathForm(const std::u16string& path) {
    if (path.rfind(u"\\\\?\\", 0) == 0 || path.rfind(u"\\\\.\\", 0) == 0) return path;
    const bool driveAbsolute = path.size() >= 3 && path[1] == u':' && path[2] == u'\\';
    if (driveAbsolute) return u"\\\\?\\" + path;
    // The two leading backslashes are replaced, not kept: "\\server\share\x" becomes
    // "\\?\UNC\server\share\x".
    if (path.rfind(u"\\\\", 0) == 0) return u"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

} // namespace platform
