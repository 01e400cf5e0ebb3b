/*
 * Replaces the platform's file id reader and elevation query until the destructor puts the
 * previous ones back. The id reader searches the rows anew on each call, so it follows later
 * changes to the state. It holds the state by reference, so the state must outlive this object.
 */
#include "support/indexed_disk.h"

#include "mainwindow/row_actions.h"
#include "mainwindow/search_state.h"

IndexedDisk::IndexedDisk(const SearchState& state) {
    previousIds_ = platform::SetFileIdForTests([&state](const std::u16string& path, std::uint64_t& id) {
        if (path.empty()) return std::uint32_t(3);
        // The rows' paths are built with the asked path's own first character, which is why the
        // drive letter does not matter.
        const std::u16string letter(1, path[0]);
        for (std::size_t k = 0; k < state.ResultList.size(); ++k) {
            const auto paths = PathsOfRow(long(k), letter, state.ResultList, state.DirList);
            if (!paths) continue;
            // Rows are tried in order and the first match answers.
            if (paths->full == path) {
                id = state.ResultList.fileReferenceNumber(k);
                return std::uint32_t(0);
            }
            if (paths->folder == path) {
                id = state.ResultList.parentFileReferenceNumber(k);
                return std::uint32_t(0);
            }
        }
        return std::uint32_t(2);
    });
    previousElevation_ = platform::SetElevationForTests([] { return false; });
}

IndexedDisk::~IndexedDisk() {
    platform::SetFileIdForTests(std::move(previousIds_));
    platform::SetElevationForTests(std::move(previousElevation_));
}
