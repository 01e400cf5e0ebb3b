// The names a row action puts into a path, and the names the list shows, on arbitrary folder lists
// and names: whenever every name on the way is accepted as a path step, the built path holds
// exactly those names, one per step, with nothing in it that Windows would read another way; the
// shown name never holds a hidden character (look-alike separators included), reads back to the
// stored one, and its extension is the one the list gives its icon.
//
// Input: u8 drive letter, u8 start number, then per folder: u8 number, u8 parent, u8 name length,
// the name's characters; the last "folder" is the entry itself. Characters come from a palette of
// the ones that matter here (path characters, controls, direction overrides, dots, spaces, the
// letters of device names and of the shown form), or are any code unit (so the look-alike
// separators and the superscript digits, which the seeds hold).
#include "fuzz_support.h"

#include "mainwindow/icon_cache.h"
#include "mainwindow/path_step.h"
#include "mainwindow/row_actions.h"
#include "search/build_folder_path.h"

#include <algorithm>
#include <vector>

namespace {

char16_t Character(fuzz::Input& in) {
    static constexpr char16_t kPalette[] = u"a.. \\/:*?\"<>|\t\r\u202E\u2066\u2069\u200F\u061C\u0085\u007F"
                                           u"CONULPTM1$<U+0>E\u4E2D\u00E9";
    const std::uint8_t b = in.byte();
    constexpr std::size_t n = sizeof(kPalette) / sizeof(kPalette[0]) - 1;
    if (b < 0xF0) return b % 41 == 40 ? u'\0' : kPalette[b % n];
    return char16_t(in.u16());
}

std::u16string Name(fuzz::Input& in) {
    std::u16string s;
    for (std::size_t n = in.byte() % 10; n > 0 && !in.empty(); --n) s += Character(in);
    return s;
}

// Reads the shown form back: "<U+XXXX>" of a hidden character becomes that character.
std::u16string Unspell(const std::u16string& shown) {
    std::u16string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown.compare(i, 3, u"<U+") == 0 && i + 8 <= shown.size() && shown[i + 7] == u'>') {
            char16_t c = 0;
            bool hex = true;
            for (std::size_t k = i + 3; k < i + 7; ++k) {
                const char16_t d = shown[k];
                const int v = d >= u'0' && d <= u'9' ? d - u'0' : d >= u'A' && d <= u'F' ? d - u'A' + 10 : -1;
                if (v < 0) hex = false;
                c = char16_t(c * 16 + (v < 0 ? 0 : v));
            }
            if (hex && IsHiddenCharacter(c)) {
                out += c;
                i += 7;
                continue;
            }
        }
        out += shown[i];
    }
    return out;
}

void CheckShown(const std::u16string& name) {
    const std::u16string shown = VisibleName(name);
    for (char16_t c : shown) fuzz::Check(!IsHiddenCharacter(c), "the shown name hides nothing");
    if (name.find(u'<') == std::u16string::npos)
        fuzz::Check(Unspell(shown) == name, "the shown name reads back to the stored one");
    const bool lookAlike = std::any_of(name.begin(), name.end(), IsLookAlikeSeparator);
    if (PathStepFault(name) == NameFault::None && !lookAlike)
        fuzz::Check(shown == name, "an accepted name is shown as it is");
    const std::u16string_view extension = ExtensionOf(std::u16string_view(shown));
    fuzz::Check(extension.empty() || extension[0] == u'.', "an extension starts with its dot");
    fuzz::Check(shown.size() >= extension.size() &&
                    std::u16string_view(shown).substr(shown.size() - extension.size()) == extension,
                "the extension ends the shown name");
    fuzz::Check(extension.find_first_of(u"\\:", 1) == std::u16string_view::npos &&
                    extension.find(u'.', 1) == std::u16string_view::npos,
                "the extension is after the last dot, backslash or colon");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const char16_t letter = char16_t(u'A' + in.byte() % 26);
    const std::uint64_t start = in.byte() % 8;
    Tfileinfos1 dirs;
    std::vector<std::u16string> names;
    while (!in.empty() && dirs.size() < 64) {
        const std::uint64_t frn = in.byte() % 8;
        const std::uint64_t parent = in.byte() % 8;
        names.push_back(Name(in));
        dirs.append(names.back(), frn, parent);
    }
    const std::u16string own = names.empty() ? u"x" : names.back();
    Tfileinfos1 results;
    results.append(own, 100, start);

    for (const std::u16string& name : names) CheckShown(name);
    CheckShown(own);

    const auto paths = PathsOfRow(0, std::u16string(1, letter), results, dirs);
    fuzz::Check(paths.has_value(), "a selected row with a letter has paths");
    const NameFault fault = RowNameFault(0, results, dirs, true);
    if (fault != NameFault::None) {
        fuzz::Check(!RefusedNameText(fault).empty(), "a refusal says why");
        return 0;
    }
    // Accepted: the path is the root and then exactly the chain's names and the entry's own name,
    // each one step.
    const FolderChain chain = WalkFolderChain(dirs, start);
    std::vector<std::u16string> steps;
    const std::u16string& full = paths->full;
    fuzz::Check(full.size() >= 3 && full.compare(0, 3, std::u16string(1, letter) + u":\\") == 0,
                "the path starts at the root");
    for (std::size_t from = 3;;) {
        const std::size_t to = full.find(u'\\', from);
        steps.push_back(full.substr(from, to == std::u16string::npos ? std::u16string::npos : to - from));
        if (to == std::u16string::npos) break;
        from = to + 1;
    }
    std::vector<std::u16string> expected;
    for (auto it = chain.elements.rbegin(); it != chain.elements.rend(); ++it) expected.push_back(dirs[*it].strFileName);
    expected.push_back(own);
    fuzz::Check(steps == expected, "each accepted name is one step of the path");
    for (const std::u16string& step : steps) {
        fuzz::Check(!step.empty() && step.back() != u'.' && step.back() != u' ', "no step Windows would cut");
        fuzz::Check(step.find_first_of(u"/:*?\"<>|") == std::u16string::npos, "no path character in a step");
        for (char16_t c : step)
            fuzz::Check(!IsHiddenCharacter(c) || IsLookAlikeSeparator(c),
                        "no control or direction character in a step");
    }
    fuzz::Check(paths->folder == full.substr(0, full.size() - own.size()), "the folder path is the full path's front");
    return 0;
}
