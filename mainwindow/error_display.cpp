/*
 * Builds an error box's text and caption by fixed character-code rules, independent of the locale.
 */
#include "mainwindow/error_display.h"

std::u16string ErrorDisplayText(std::u16string_view message) {
    std::u16string text(message);
    if (!text.empty() && text.back() > u'.') text += u'.';
    return text;
}

std::u16string ApplicationTitle(std::u16string_view path) {
    std::size_t slash = path.find_last_of(u"\\/:");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // Without a dot, find gives npos and the whole name stays; "my.app.exe" gives "my".
    name = name.substr(0, name.find(u'.'));
    std::u16string title(name);
    for (std::size_t i = 1; i < title.size(); ++i) {
        char16_t& c = title[i];
        // 0xD7 is the multiplication sign, not a letter.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 32;
    }
    return title;
}
