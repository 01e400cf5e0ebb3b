// The texts of the default error display: the message box an error shows when it ends a handler.
#pragma once

#include <string>
#include <string_view>

// The error's message, with a full stop added when its last character's code is above that of
// "." (so "x" and "文件" get one; "done.", "a!" and "path\" do not, nor does an empty message).
std::u16string ErrorDisplayText(std::u16string_view message);

// The application's title: the executable's file name (after the last "\", "/" or ":") up to its
// first ".", with every character after the first lower-cased. Lower-casing covers ASCII and
// Latin-1 letters; other characters stay as they are.
std::u16string ApplicationTitle(std::u16string_view executablePath);
