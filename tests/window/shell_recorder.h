// What the window tests put under the shell and the disk, and small volumes to search.
#pragma once

#include "platform/file_identity.h"
#include "platform/shell.h"
#include "platform/shell_calls.h"
#include "platform/sim/sim_volume.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace windowtest {

// What the window asked the shell to open; answered as the shell would for an opened file, or by
// the system itself for the requests whose target the test wants really tried. The program runs
// unelevated, so every request goes to the shell directly. The disk holds the prepared index of
// C: under its numbers (`disk`, path to file id), on the volume numbered kSerial, seen under the
// letter E: as well; paths not in it are missing.
struct ShellRecorder {
    static constexpr std::uint32_t kSerial = 0xC0C0;
    std::vector<platform::ShellRequest> requests;
    std::vector<std::intptr_t> answers;
    bool passThrough = false;
    platform::ShellExecutor previous;
    platform::ElevationQuery previousElevation;
    platform::FileIdReader previousIds;
    std::map<std::u16string, std::uint64_t> disk;

    ShellRecorder() {
        for (const char16_t* drive : {u"C:\\", u"E:\\"}) {
            const std::u16string root = drive;
            disk[root] = 5;
            disk[root + u"report.txt"] = 100;
            disk[root + u"reports\\"] = 200;
            disk[root + u"reports\\2019\\"] = 201;
            disk[root + u"reports\\2019\\annual report.docx"] = 102;
        }
        previous = platform::SetShellExecuteForTests([this](const platform::ShellRequest& r) {
            requests.push_back(r);
            const std::intptr_t answer = passThrough ? platform::sys::ShellExecuteDefault(r) : 42;
            answers.push_back(answer);
            return answer;
        });
        previousElevation = platform::SetElevationForTests([] { return platform::Elevation::No; });
        previousIds = platform::SetFileIdForTests([this](const std::u16string& path, platform::FileIdentity& identity) {
            const auto found = disk.find(path);
            if (found == disk.end()) return std::uint32_t(2);
            identity.id = found->second;
            identity.volumeSerial = kSerial;
            return std::uint32_t(0);
        });
    }
    ~ShellRecorder() {
        platform::SetShellExecuteForTests(std::move(previous));
        platform::SetElevationForTests(std::move(previousElevation));
        platform::SetFileIdForTests(std::move(previousIds));
    }
    std::vector<std::u16string> Targets() const {
        std::vector<std::u16string> targets;
        for (const auto& r : requests) targets.push_back(r.target);
        return targets;
    }
};

inline std::shared_ptr<sim::SimVolumeState> Volume(const std::vector<std::pair<std::u16string, bool>>& entries) {
    auto state = std::make_shared<sim::SimVolumeState>();
    sim::EnumBufferBuilder buffer(0x10000);
    std::uint64_t frn = 100;
    for (const auto& [name, folder] : entries) buffer.add(name, folder ? 0x10 : 0x20, frn++, 5);
    state->buffers.push_back(buffer.bytes());
    return state;
}

} // namespace windowtest
