/*
 * Turns an error code into the user's message and carries both in one exception.
 */
#include "mainwindow/in_out_error.h"

#include "platform/text.h"

std::u16string InOutErrorMessage(std::uint32_t code, std::u16string_view path) {
    switch (code) {
    case 2:
        return u"The specified file was not found";
    case 3:
        return u"Invalid file name - " + std::u16string(path);
    case 4:
        return u"Too many open files";
    case 5:
        return u"File access denied";
    // This code and the next are raised by the index file code when a transfer comes up short
    // although the call itself reported no error.
    case kErrorReadBeyondEnd:
        return u"Read beyond end of file";
    case kErrorWriteShort:
        return u"Disk full";
    default:
        return u"I/O error " + platform::DecimalText(code);
    }
}

EInOutError::EInOutError(std::uint32_t code, std::u16string_view path)
    : AppError(InOutErrorMessage(code, path)), ErrorCode(code) {}
