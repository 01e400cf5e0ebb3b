/*
 * Starts reading the saved index of the drive box's drive, and later drops a load that no search
 * will use. The drive letter held by the preload links the two steps: SettlePreload takes 0 as no
 * load to settle.
 */
#include "mainwindow/preload_steps.h"

#include "mainwindow/index_files.h"

bool StartPreload(SearchView& view, IndexPreload& preload, const std::u16string& folder) {
    if (view.NewIndexChosen()) return false;
    const std::u16string drive = view.DriveText();
    if (drive.empty()) return false;
    const char16_t letter = drive[0];
    // As the load itself decides: without both files it would find nothing to read.
    if (!IndexFileExists(IndexFilePath(folder, letter, IndexKind::Files))) return false;
    if (!IndexFileExists(IndexFilePath(folder, letter, IndexKind::Folders))) return false;
    preload.Start(folder, letter);
    view.SetStatusText(1, std::u16string(kPreloadingText));
    return true;
}

void SettlePreload(SearchView& view, const SearchState& state, IndexPreload& preload) {
    const char16_t letter = preload.Drive();
    if (letter != 0) {
        if (!preload.Ended()) return; // its own message comes later
        const std::u16string drive = view.DriveText();
        const bool named = !drive.empty() && drive[0] == letter;
        if (!named || state.IndexedDrive == letter) preload.Stop();
    }
    // Reached with no load held as well as after an ended one, kept or dropped; the comparison
    // protects text set by something else.
    if (view.StatusText(1) == kPreloadingText) view.SetStatusText(1, std::u16string(kMakerText));
}
