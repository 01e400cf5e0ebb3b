/*
 * Converts the message to UTF-8 once, so what() needs no conversion.
 */
#include "mainwindow/app_error.h"

#include "platform/text.h"

// utf8_ is built from message_, which must stay declared first.
AppError::AppError(std::u16string message) : message_(std::move(message)), utf8_(platform::ToUtf8(message_)) {}
