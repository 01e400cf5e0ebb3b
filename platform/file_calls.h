// The per-platform file calls behind platform/files.h, without the test faults. Each returns 0 or
// the system's error code.
#pragma once

#include "platform/files.h"

namespace platform::sys {

// Declares the raw calls that platform/files.cpp forwards to once its test faults have been
// consulted. An open file travels as a std::intptr_t, which File obtains here, passes to the calls
// on open files and finally gives to CloseFile. Results come back through reference parameters,
// beside the error code.
std::uint32_t OpenFile(const std::u16string& path, OpenMode mode, Sharing sharing,
                       std::intptr_t& handle);
std::uint32_t FileSize(std::intptr_t handle, std::uint64_t& bytes);
std::uint32_t FilePosition(std::intptr_t handle, std::uint64_t& offset);
// File::read sets `done` to 0 before it gets here, and File::write does the same for its call.
std::uint32_t ReadFile(std::intptr_t handle, void* buffer, std::uint32_t bytes,
                       std::uint32_t& done);
std::uint32_t WriteFile(std::intptr_t handle, const void* buffer, std::uint32_t bytes,
                        std::uint32_t& done);
std::uint32_t FlushFile(std::intptr_t handle);
std::uint32_t CloseFile(std::intptr_t handle);
// Returns its answer rather than an error code, as do the process, folder listing and current time
// calls below.
PathKind GetPathKind(const std::u16string& path);
std::uint32_t ReplaceFile(const std::u16string& from, const std::u16string& to);
std::uint32_t RemoveFile(const std::u16string& path);
void DropCachedContents(const std::u16string& path);
std::uint32_t CurrentProcessId();
std::vector<std::u16string> FolderFileNames(const std::u16string& folder);
bool ProcessRunning(std::uint32_t processId);
std::uint32_t LastWriteTime(const std::u16string& path, std::uint64_t& fileTime);
std::uint64_t CurrentFileTime();
std::uint32_t SetLastWriteTime(const std::u16string& path, std::uint64_t fileTime);

} // namespace platform::sys
