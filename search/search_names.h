// The name search: which entries' own names contain the search text.
//
// A name matches when the text occurs in it as a contiguous run of UTF-16 code units, compared
// exactly: no case folding, no normalisation, no wildcards. An empty text matches nothing.
#pragma once

#include "scan/tfileinfos1.h"

#include <functional>
#include <string_view>

// Run once per match with the matched entry's name, right after the entry was appended to the
// results. The view is valid until the lists change.
using MatchAction = std::function<void(const NameView& name)>;

// Appends a copy of every file entry whose name contains `text`, in list order, and then, when
// `searchFolders` is set, of every such folder entry; runs `action` after each append. The folder
// list is not read when `searchFolders` is false. The lists searched are only read.
void SearchNames(std::u16string_view text, const Tfileinfos1& files, const Tfileinfos1& dirs,
                 bool searchFolders, Tfileinfos1& results, const MatchAction& action);

// The plain test for one name; SearchNames gives the same answers, only faster.
bool NameContains(const NameView& name, std::u16string_view text);
