/*
 * Judges whether a name can be a path step, and spells out characters that would mislead a reader.
 * PathStepFault runs FaultOf first, and asks IsDeviceName only about a name that came through it.
 * VisibleName passes each character to AppendVisible, which relies on IsHiddenCharacter.
 * Look-alike separators are spelled out when shown but are no fault in a path step.
 */
#include "mainwindow/path_step.h"

#include <array>

namespace {

bool IsPathCharacter(char16_t c) {
    switch (c) {
    case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        return true;
    default:
        return false;
    }
}

bool IsControlCharacter(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsDirectionControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Drawn like "/" or "\", so a name holding one reads as folders that are not there.
bool IsLookAlikeSeparatorCharacter(char16_t c) {
    switch (c) {
    case 0x2215: // division slash
    case 0x2044: // fraction slash
    case 0xFF0F: // fullwidth solidus
    case 0xFF3C: // fullwidth reverse solidus
    case 0x29F5: // reverse solidus operator
    case 0x29F8: // big solidus
    case 0x29F9: // big reverse solidus
        return true;
    default:
        return false;
    }
}

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// `upper` must already be in capitals, since only `a` is folded; a lower-case letter in it would
// never match.
bool SameLetters(std::u16string_view a, std::u16string_view upper) {
    if (a.size() != upper.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != upper[i]) return false;
    return true;
}

// Windows takes these as devices in any folder, whatever follows the first dot ("nul.txt") and
// with spaces before it ("con .txt").
bool IsDeviceName(std::u16string_view name) {
    // Without a dot, find gives npos and substr keeps the whole name. "com1 .log" gives "com1 ",
    // trimmed to "com1"; it matches nothing in the plain list, then passes the digit test below
    // and matches COM.
    std::u16string_view base = name.substr(0, name.find(u'.'));
    while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
    static constexpr std::array<std::u16string_view, 6> kPlain = {u"CON", u"PRN", u"AUX", u"NUL",
                                                                  u"CONIN$", u"CONOUT$"};
    for (std::u16string_view device : kPlain)
        if (SameLetters(base, device)) return true;
    // Windows reads the superscript digits one, two and three as the digits too.
    if (base.size() == 4 &&
        ((base[3] >= u'1' && base[3] <= u'9') || base[3] == u'\u00B9' || base[3] == u'\u00B2' || base[3] == u'\u00B3'))
        return SameLetters(base.substr(0, 3), u"COM") || SameLetters(base.substr(0, 3), u"LPT");
    return false;
}

// A template, so that a NameView is checked by index just as a string view is; only empty(),
// size() and operator[] are needed.
template <class Name>
NameFault FaultOf(const Name& name) {
    if (name.empty()) return NameFault::Empty;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (IsPathCharacter(c)) return NameFault::PathCharacter;
        if (IsControlCharacter(c)) return NameFault::ControlCharacter;
        if (IsDirectionControl(c)) return NameFault::DirectionControl;
    }
    // The empty check above keeps size() - 1 from wrapping round.
    const char16_t last = name[name.size() - 1];
    if (last == u'.' || last == u' ') return NameFault::TrailingDotOrSpace;
    return NameFault::None;
}

void AppendVisible(std::u16string& out, char16_t c) {
    if (!IsHiddenCharacter(c)) {
        out.push_back(c);
        return;
    }
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out += u"<U+";
    // Goes from the highest four bits to the lowest: U+202E gives 2, 0, 2, E at shifts 12, 8, 4
    // and 0. Leading zeros stay, so a NUL becomes <U+0000>.
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
    out.push_back(u'>');
}

} // namespace

bool IsHiddenCharacter(char16_t c) {
    return IsControlCharacter(c) || IsDirectionControl(c) || IsLookAlikeSeparatorCharacter(c);
}

bool IsLookAlikeSeparator(char16_t c) {
    return IsLookAlikeSeparatorCharacter(c);
}

NameFault PathStepFault(std::u16string_view name) {
    const NameFault fault = FaultOf(name);
    if (fault != NameFault::None) return fault;
    return IsDeviceName(name) ? NameFault::DeviceName : NameFault::None;
}

NameFault PathStepFault(const NameView& name) {
    const NameFault fault = FaultOf(name);
    if (fault != NameFault::None) return fault;
    // IsDeviceName needs a UTF-16 view, so str() is called only for names that passed the
    // character checks.
    return IsDeviceName(name.str()) ? NameFault::DeviceName : NameFault::None;
}

std::u16string VisibleName(std::u16string_view name) {
    std::u16string out;
    // Enough when nothing is hidden; each hidden character takes eight units instead of one, and
    // the string then grows.
    out.reserve(name.size());
    for (char16_t c : name) AppendVisible(out, c);
    return out;
}

std::u16string VisibleName(const NameView& name) {
    std::u16string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) AppendVisible(out, name[i]);
    return out;
}
