/*
 * Starts a child process that ends by itself and waits for it inside the constructor, so the
 * stored id already belongs to an ended process once the object exists. Windows and POSIX each
 * bring their own constructor and destructor, and only the Windows pair uses handle_.
 */
#include "support/finished_process.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32

FinishedProcess::FinishedProcess() {
    // CreateProcessW may write into its command line, so this is a local array and not a pointer
    // to a literal.
    wchar_t command[] = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info))
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    handle_ = info.hProcess;
    id_ = info.dwProcessId;
}

FinishedProcess::~FinishedProcess() {
    CloseHandle(handle_);
}

#else

FinishedProcess::FinishedProcess() {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // _exit skips the exit handlers and stream flushes the child inherited, which would otherwise
    // run a second time here.
    if (child == 0) ::_exit(0);
    int status = 0;
    // A signal can interrupt the wait with EINTR while the child is still unreaped, so only other
    // errors give up.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    id_ = std::uint32_t(child);
}

FinishedProcess::~FinishedProcess() = default;

#endif
