/*
 * Sends each INI read or write to its installed replacement, or to the system's call when that
 * member is empty; the two are chosen independently.
 */
#include "platform/ini.h"

#include "platform/ini_calls.h"

#include <mutex>

namespace platform {

namespace {
std::mutex lock;
IniCalls& installed() {
    static IniCalls calls;
    return calls;
}
// Returns a copy, so the lock is released before the call is made: slow file work does not hold
// it, and a replacement may itself use these functions without deadlock.
IniCalls current() {
    std::lock_guard<std::mutex> guard(lock);
    return installed();
}
} // namespace

std::u16string ReadIniString(const std::u16string& path, const std::u16string& section,
                             const std::u16string& key, const std::u16string& fallback) {
    if (const IniCalls calls = current(); calls.read) return calls.read(path, section, key, fallback);
    return sys::ReadIniString(path, section, key, fallback);
}

bool TryWriteIniString(const std::u16string& path, const std::u16string& section,
                       const std::u16string& key, const std::u16string& value) {
    if (const IniCalls calls = current(); calls.write) return calls.write(path, section, key, value);
    return sys::TryWriteIniString(path, section, key, value);
}

IniCalls SetIniCallsForTests(IniCalls calls) {
    std::lock_guard<std::mutex> guard(lock);
    std::swap(installed(), calls);
    return calls;
}

} // namespace platform
