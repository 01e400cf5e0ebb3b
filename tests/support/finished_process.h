// A process that this test started and that has ended, for tests that must tell a running process
// from an ended one by its id.
#pragma once

#include <cstdint>

class FinishedProcess {
  public:
    // Starts a process that ends at once and waits for its end. Throws std::runtime_error when no
    // process can be started.
    FinishedProcess();
    ~FinishedProcess();
    FinishedProcess(const FinishedProcess&) = delete;
    FinishedProcess& operator=(const FinishedProcess&) = delete;

    // Its id. On Windows the process handle stays open while this object lives, so the system
    // gives the id to no other process meanwhile; on POSIX the ended child has been reaped, and its
    // id comes back only after the system has gone through every other free id.
    std::uint32_t id() const { return id_; }

  private:
    std::uint32_t id_ = 0;
    void* handle_ = nullptr;
};
