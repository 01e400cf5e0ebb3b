// The per-platform call behind platform/module_path.h.
#pragma once

#include <string>

namespace platform::sys {
std::u16string ModuleFileName();
}
