/*
 * Each direction converts the encoding first and then swaps separators in place; a drive letter
 * stays, so C:\dir\a.ini becomes C:/dir/a.ini.
 */
#include "platform/native/host_path_native.h"

#include "platform/text.h"

#include <algorithm>

namespace platform {

std::string HostPath(std::u16string_view windowsPath) {
    std::string host = ToUtf8(windowsPath);
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
}

std::u16string WindowsPathOfHost(std::string_view hostPath) {
    std::u16string path = FromUtf8(hostPath);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

} // namespace platform
