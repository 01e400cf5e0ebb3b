/*
 * Replaces the program's global new and delete with malloc and free, with a countdown in shared
 * atomics that a live FailAllocationsAfter arms and Allocate consults.
 */
#include "support/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_left{0};
std::atomic<bool> g_refused{false};

void* Allocate(std::size_t size) {
    // With 2 allowed, fetch_sub returns 2, 1, then 0, so the third allocation throws.
    if (g_armed.load(std::memory_order_relaxed) &&
        g_left.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        g_refused.store(true, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

namespace testsupport {

FailAllocationsAfter::FailAllocationsAfter(long allowed) {
    g_left.store(allowed);
    g_refused.store(false);
    // Armed last, once the count is in place.
    g_armed.store(true);
}

FailAllocationsAfter::~FailAllocationsAfter() { g_armed.store(false); }

bool FailAllocationsAfter::refused() const { return g_refused.load(); }

} // namespace testsupport

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
