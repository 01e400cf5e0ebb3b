/*
 * Looks up file identities through one replaceable reader, falling back to the system when none is
 * installed, and manages the handle that pins an entry in place.
 */
#include "platform/file_identity.h"

#include "platform/file_identity_calls.h"

#include <utility>

namespace platform {

namespace {
FileIdReader& installed() {
    static FileIdReader reader;
    return reader;
}
} // namespace

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed before the other's is taken over, or it would stay open
        // and keep blocking renames.
        Release();
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

void FileHold::Release() {
    // The member is cleared as the handle is handed on, so a second Release, or the destructor
    // after it, does nothing.
    if (handle_ != kNone) sys::CloseHeldFile(std::exchange(handle_, kNone));
}

std::uint32_t FileIdentityOf(const std::u16string& path, FileIdentity& identity) {
    if (installed()) return installed()(path, identity);
    return sys::FileIdentityOf(path, identity);
}

std::uint32_t FileIdOf(const std::u16string& path, std::uint64_t& id) {
    // A local copy, so that `id` stays as it was on failure.
    FileIdentity identity;
    const std::uint32_t error = FileIdentityOf(path, identity);
    if (error == 0) id = identity.id;
    return error;
}

std::uint32_t HoldFileIdentity(const std::u16string& path, FileIdentity& identity, FileHold& hold) {
    if (installed()) return installed()(path, identity);
    std::intptr_t handle = 0;
    const std::uint32_t error = sys::HoldFileIdentity(path, identity, handle);
    // Assigned only on success; an entry that `hold` pinned before is let go here, after the new
    // one is already open.
    if (error == 0) hold = FileHold(handle);
    return error;
}

FileIdReader SetFileIdForTests(FileIdReader reader) {
    return std::exchange(installed(), std::move(reader));
}

} // namespace platform
