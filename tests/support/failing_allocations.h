// Allocations made to fail on purpose, to show that a list a failed allocation interrupts is left
// whole. The unit tests' program replaces the global operator new (and new[]) with one that
// counts down while a FailAllocationsAfter lives and throws std::bad_alloc when the count runs
// out; otherwise it only allocates. Over-aligned allocations are never failed.
#pragma once

namespace testsupport {

class FailAllocationsAfter {
  public:
    // The first `allowed` allocations succeed; every later one fails, until destruction.
    explicit FailAllocationsAfter(long allowed);
    ~FailAllocationsAfter();
    FailAllocationsAfter(const FailAllocationsAfter&) = delete;
    FailAllocationsAfter& operator=(const FailAllocationsAfter&) = delete;
    // Whether an allocation was refused.
    bool refused() const;
};

} // namespace testsupport
