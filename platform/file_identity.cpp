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

std::uint32_t FileIdOf(const std::u16string& path, std::uint64_t& id) {
    if (installed()) return installed()(path, id);
    return sys::FileIdOf(path, id);
}

FileIdReader SetFileIdForTests(FileIdReader reader) {
    return std::exchange(installed(), std::move(reader));
}

} // namespace platform
