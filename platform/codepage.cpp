/*
 * Answers with a test's code page when one is set and otherwise passes requests on to the
 * platform's calls.
 */
#include "platform/codepage.h"

#include "platform/codepage_calls.h"

#include <atomic>

namespace platform {

namespace {
// 0 means no override, so 0 itself cannot be simulated as a code page.
std::atomic<std::uint32_t> testCodePage{0};
}

std::uint32_t AnsiCodePage() {
    std::uint32_t set = testCodePage.load(std::memory_order_relaxed);
    return set != 0 ? set : sys::GetAnsiCodePage();
}

std::uint32_t SetAnsiCodePageForTests(std::uint32_t codePage) {
    return testCodePage.exchange(codePage);
}

std::size_t WideToMultiByte(std::uint32_t codePage, const char16_t* text, std::size_t units,
                            char* out, std::size_t capacity) {
    // The system call rejects a length of 0 as an invalid parameter, so empty input never reaches
    // it.
    if (units == 0) return 0;
    return sys::WideToMultiByte(codePage, text, units, out, capacity);
}

std::size_t MultiByteToWide(std::uint32_t codePage, const char* bytes, std::size_t count,
                            char16_t* out, std::size_t capacity) {
    if (count == 0) return 0;
    return sys::MultiByteToWide(codePage, bytes, count, out, capacity);
}

} // namespace platform
