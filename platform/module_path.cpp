/*
 * Answers with the path a test has set when there is one and asks the platform call otherwise; one
 * mutex guards that override against readers and writers on different threads.
 */
#include "platform/module_path.h"

#include "platform/module_path_calls.h"

#include <mutex>

namespace platform {

namespace {
std::mutex lock;
std::u16string& testPath() {
    static std::u16string path;
    return path;
}
} // namespace

std::u16string ModuleFileName() {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!testPath().empty()) return testPath();
    }
    return sys::ModuleFileName();
}

std::u16string SetModuleFileNameForTests(std::u16string path) {
    std::lock_guard<std::mutex> guard(lock);
    std::swap(testPath(), path);
    return path;
}

} // namespace platform
