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
