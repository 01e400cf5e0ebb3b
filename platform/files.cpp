/*
 * Wraps the platform's file calls in a move-only File and in free functions, with a shared list of
 * armed faults in front of those that have a FileStep. Such a call asks takeFault first: a fault
 * with a code ends it there, one without a code lets it go on, for reads and writes with a reduced
 * byte count. Close is the exception, as it consults the faults after the real call. The remaining
 * functions forward directly.
 */
#include "platform/files.h"

#include "platform/file_calls.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Faults {
    // Guards `armed`, since files may be used on several threads while a test arms or counts
    // faults.
    std::mutex lock;
    std::vector<FileFault> armed;
};

Faults& faults() {
    static Faults f;
    return f;
}

// An empty `part` is found in every string, which is how a fault without a path applies to all
// files.
bool holds(const std::u16string& s, const std::u16string& part) {
    return s.find(part) != std::u16string::npos;
}

// The fault that fires for this call, if any. Disarmed once fired.
bool findFault(FileStep step, const std::u16string& path, FileFault& out) {
    Faults& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    if (f.armed.empty()) return false;
    for (auto it = f.armed.begin(); it != f.armed.end(); ++it) {
        if (it->step != step || !holds(path, it->pathPart)) continue;
        // With skip = 2 the first two matching calls lower it to 1 and then 0, and the third
        // fires. A skipped call ends the search, so a fault armed later for the same step and path
        // is not tried on it.
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        // Moved out before the erase, which destroys the element and invalidates `it`.
        out = std::move(*it);
        f.armed.erase(it);
        return true;
    }
    return false;
}

bool takeFault(FileStep step, const std::u16string& path, FileFault& out) {
    if (!findFault(step, path, out)) return false;
    // Runs after findFault has let go of the lock, so an action may itself use files or arm faults
    // without deadlocking on the mutex.
    if (out.action) out.action();
    return true;
}

} // namespace

File::~File() {
    if (isOpen()) sys::CloseFile(handle_);
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (isOpen()) sys::CloseFile(handle_);
        handle_ = std::exchange(other.handle_, kNone);
        path_ = std::move(other.path_);
    }
    return *this;
}

// A File that is already open is closed first, so after a failed open it holds no file at all, not
// the previous one. The handle and path are stored only once the system call has succeeded.
std::uint32_t File::open(const std::u16string& path, OpenMode mode, Sharing sharing) {
    if (isOpen()) close();
    FileFault fault;
    if (takeFault(FileStep::Open, path, fault) && fault.code != 0) return fault.code;
    std::intptr_t handle = kNone;
    std::uint32_t error = sys::OpenFile(path, mode, sharing, handle);
    if (error != 0) return error;
    handle_ = handle;
    path_ = path;
    return 0;
}

std::uint32_t File::size(std::uint64_t& bytes) {
    FileFault fault;
    if (takeFault(FileStep::Size, path_, fault) && fault.code != 0) return fault.code;
    return sys::FileSize(handle_, bytes);
}

std::uint32_t File::position(std::uint64_t& offset) {
    FileFault fault;
    if (takeFault(FileStep::Position, path_, fault) && fault.code != 0) return fault.code;
    return sys::FilePosition(handle_, offset);
}

std::uint32_t File::read(void* buffer, std::uint32_t bytes, std::uint32_t& done) {
    // Set before the faults are consulted, so a call failed by a fault reports 0 bytes.
    done = 0;
    FileFault fault;
    if (takeFault(FileStep::Read, path_, fault)) {
        if (fault.code != 0) return fault.code;
        // A request for 4096 bytes with shortBytes = 100 really reads 100; the default of 0 reads
        // none, and UINT32_MAX leaves the request as it is.
        bytes = std::min(bytes, fault.shortBytes);
    }
    return sys::ReadFile(handle_, buffer, bytes, done);
}

std::uint32_t File::write(const void* buffer, std::uint32_t bytes, std::uint32_t& done) {
    done = 0;
    FileFault fault;
    if (takeFault(FileStep::Write, path_, fault)) {
        if (fault.code != 0) return fault.code;
        // Lowers the count but still returns the real call's result, so callers see success with
        // `done` below what they asked for and must compare the two.
        bytes = std::min(bytes, fault.shortBytes);
    }
    return sys::WriteFile(handle_, buffer, bytes, done);
}

std::uint32_t File::flush() {
    FileFault fault;
    if (takeFault(FileStep::Flush, path_, fault) && fault.code != 0) return fault.code;
    return sys::FlushFile(handle_);
}

std::uint32_t File::close() {
    if (!isOpen()) return 0;
    // Cleared before the call, so neither a second close nor the destructor can close the same
    // handle value again, which the system may have given to another file by then.
    std::intptr_t handle = std::exchange(handle_, kNone);
    std::uint32_t error = sys::CloseFile(handle);
    FileFault fault;
    // The handle is gone either way; a fault only changes what the caller is told.
    if (takeFault(FileStep::Close, path_, fault) && fault.code != 0) return fault.code;
    return error;
}

// No FileStep exists for this query, nor for the cache, process, folder and time calls below, so
// faults cannot reach them.
PathKind GetPathKind(const std::u16string& path) {
    return sys::GetPathKind(path);
}

std::uint32_t ReplaceFile(const std::u16string& from, const std::u16string& to) {
    FileFault fault;
    // Matched against the target, so a fault aimed at the final file name fires whatever the
    // temporary file is called.
    if (takeFault(FileStep::Replace, to, fault) && fault.code != 0) return fault.code;
    return sys::ReplaceFile(from, to);
}

std::uint32_t RemoveFile(const std::u16string& path) {
    FileFault fault;
    if (takeFault(FileStep::Remove, path, fault) && fault.code != 0) return fault.code;
    return sys::RemoveFile(path);
}

void DropCachedContents(const std::u16string& path) {
    sys::DropCachedContents(path);
}

std::uint32_t CurrentProcessId() {
    return sys::CurrentProcessId();
}

std::vector<std::u16string> FolderFileNames(const std::u16string& folder) {
    return sys::FolderFileNames(folder);
}

bool ProcessRunning(std::uint32_t processId) {
    return sys::ProcessRunning(processId);
}

std::uint32_t LastWriteTime(const std::u16string& path, std::uint64_t& fileTime) {
    return sys::LastWriteTime(path, fileTime);
}

std::uint64_t CurrentFileTime() {
    return sys::CurrentFileTime();
}

std::uint32_t SetLastWriteTime(const std::u16string& path, std::uint64_t fileTime) {
    return sys::SetLastWriteTime(path, fileTime);
}

void InjectFileFault(const FileFault& fault) {
    Faults& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    // Appended at the end, so faults matching the same call are tried in the order they were
    // armed.
    f.armed.push_back(fault);
}

void ClearFileFaults() {
    Faults& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    f.armed.clear();
}

// A fault still counting down its skips is included; a test can check for 0 to see that every
// fault it armed was reached.
std::size_t PendingFileFaults() {
    Faults& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    return f.armed.size();
}

} // namespace platform
