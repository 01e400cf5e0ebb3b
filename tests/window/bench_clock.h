// What the window benchmarks (run by bench/*.sh only) time with and read their settings from.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

namespace windowtest {

inline LARGE_INTEGER Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

inline double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// The environment variable's value, or `fallback` when it is unset or empty.
inline std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

} // namespace windowtest
