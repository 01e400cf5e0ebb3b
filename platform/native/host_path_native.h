// How the native stand-ins name files: a Windows path as a path of this host and back. Native-only
// header.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "\" becomes "/", and the text UTF-8 (platform/text.h gives the rule for unpaired surrogates):
// the file calls and the INI calls map a Windows path to the same host path.
std::string HostPath(std::u16string_view windowsPath);

// A host path in the Windows form the native calls take: UTF-8 read as platform/text.h says, "/"
// becomes "\".
std::u16string WindowsPathOfHost(std::string_view hostPath);

} // namespace platform
