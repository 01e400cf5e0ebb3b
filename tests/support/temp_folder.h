// A fresh folder under the system's temp folder, removed with everything in it at the end of the
// test, and the conversions between the Windows-form paths the program uses and host paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& host() const { return host_; }
    // The folder in Windows form, with a final "\".
    std::u16string windows() const;

  private:
    std::filesystem::path host_;
};

// A Windows-form path ("\tmp\x\Cf.db" natively, "C:\...\Cf.db" on Windows) as a host path.
std::filesystem::path HostPath(const std::u16string& windowsPath);
// A host path the host's file functions take whatever its length (the long-path form on Windows).
std::filesystem::path LongHostPath(const std::filesystem::path& host);
// A host path in Windows form.
std::u16string WindowsPath(const std::filesystem::path& host);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);
