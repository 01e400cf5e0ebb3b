// The I/O error of the index files: the system's error code of the failing file step, with the
// message the user sees for it.
#pragma once

#include "mainwindow/app_error.h"

#include <cstdint>
#include <string>
#include <string_view>

// Codes of our own beside the system's: a read or a write that moved fewer bytes than a record.
inline constexpr std::uint32_t kErrorReadBeyondEnd = 100;
inline constexpr std::uint32_t kErrorWriteShort = 101;

class EInOutError : public AppError {
  public:
    // `path` is the full path of the file the step worked on; code 3 shows it.
    EInOutError(std::uint32_t code, std::u16string_view path);
    std::uint32_t ErrorCode;
};

// The message for `code`: 2 "The specified file was not found", 3 "Invalid file name - <path>",
// 4 "Too many open files", 5 "File access denied", 100 "Read beyond end of file", 101 "Disk full",
// any other "I/O error <code>".
std::u16string InOutErrorMessage(std::uint32_t code, std::u16string_view path);
