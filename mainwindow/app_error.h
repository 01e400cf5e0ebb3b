// The errors that end a window handler and reach the default error display: the I/O error of the
// index files and the settings writer's error. Each carries the exact message the user sees.
#pragma once

#include <exception>
#include <string>

class AppError : public std::exception {
  public:
    explicit AppError(std::u16string message);
    const std::u16string& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); } // UTF-8

  private:
    std::u16string message_;
    std::string utf8_;
};

// UTF-16 to UTF-8, for messages and test output; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);
