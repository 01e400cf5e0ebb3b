/*
 * Finds a name's extension by scanning back from its end, and maps extensions to image indexes:
 * first by exact spelling, then by the caller's comparison over the stored pairs, and last by
 * asking for a new icon.
 */
#include "mainwindow/icon_cache.h"

namespace {
bool EndsExtensionSearch(char16_t c) {
    return c == u'.' || c == u'\\' || c == u':';
}
} // namespace

std::u16string_view ExtensionOf(std::u16string_view name) {
    // The test comes before the decrement, so the unsigned index stops at 0 and an empty name
    // skips the loop.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (!EndsExtensionSearch(name[i])) continue;
        return name[i] == u'.' ? name.substr(i) : std::u16string_view();
    }
    return {};
}

std::u16string ExtensionOf(const NameView& name) {
    std::u16string extension;
    for (std::size_t i = name.size(); i-- > 0;) {
        const char16_t c = name[i];
        if (!EndsExtensionSearch(c)) continue;
        if (c == u'.') {
            extension.reserve(name.size() - i);
            for (std::size_t k = i; k < name.size(); ++k) extension.push_back(name[k]);
        }
        break;
    }
    return extension;
}

ExtensionIconCache::ExtensionIconCache(SameExtension same, AddShellIcon addIcon)
    : same_(std::move(same)), addIcon_(std::move(addIcon)) {}

std::optional<int> ExtensionIconCache::Lookup(const std::u16string& extension) {
    if (auto hit = seen_.find(extension); hit != seen_.end()) return hit->second;
    for (const auto& [cached, index] : pairs_) {
        if (same_(cached, extension)) {
            // If same_ matches ".TXT" to a stored ".txt", the next ".TXT" is answered from seen_
            // alone.
            seen_.emplace(extension, index);
            return index;
        }
    }
    const std::optional<int> added = addIcon_(extension);
    if (!added) return std::nullopt;
    // An index of -1 is stored like any other; only an empty result is asked for again.
    pairs_.emplace_back(extension, *added);
    seen_.emplace(extension, *added);
    return added;
}
