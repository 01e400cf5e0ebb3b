// The result list's cache from file extension to image index, so that the shell is asked for the
// icon of an extension once for the whole run, however many rows carry it.
#pragma once

#include "scan/tfileinfos1.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The extension a row's caption is shown with: from the last "." to the end, dot included, when
// the last of ".", "\" and ":" in the name is a dot; otherwise empty.
// 'report.final.docx' -> '.docx', 'README' -> '', '.profile' -> '.profile', 'name.' -> '.',
// 'a.b\c' -> ''.
std::u16string_view ExtensionOf(std::u16string_view name);
std::u16string ExtensionOf(const NameView& name);

class ExtensionIconCache {
  public:
    // Whether two extensions are the same one (the Windows build compares by the user's locale,
    // ignoring case).
    using SameExtension = std::function<bool(std::u16string_view, std::u16string_view)>;
    // Asks the shell for the icon of `extension` and hands it to the image list: the new image's
    // index (-1 when the list could not take it), or nothing when the shell gave no icon.
    using AddShellIcon = std::function<std::optional<int>(const std::u16string& extension)>;

    ExtensionIconCache(SameExtension same, AddShellIcon addIcon);

    // The image index of `extension`, asking the shell only when no cached extension is the same.
    // Nothing when the shell gave no icon; then nothing is cached and the next lookup asks again.
    std::optional<int> Lookup(const std::u16string& extension);

    // The (extension, image index) pairs in the order they were added.
    const std::vector<std::pair<std::u16string, int>>& Pairs() const { return pairs_; }

  private:
    SameExtension same_;
    AddShellIcon addIcon_;
    std::vector<std::pair<std::u16string, int>> pairs_;
    // Every spelling already answered, so that a row whose extension was seen costs no locale
    // comparison; it never answers differently from the search over pairs_.
    std::unordered_map<std::u16string, int> seen_;
};
