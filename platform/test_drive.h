// For tests: a temporary host directory mapped as drive C: (current drive, root directory),
// removed with everything in it at the end of the scope.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos_path.h"

namespace wf {

class ScopedTestDrive {
  public:
    explicit ScopedTestDrive(int drive = 2) {
        std::string pattern = (std::filesystem::temp_directory_path() / "wf-drive-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) host_ = pattern;
        reset_drive_map_for_tests();
        map_drive(drive, host_);
        select_drive(drive);
        if (drive_exists(drive)) host_ = drive_host_directory(drive);  // symbolic links resolved
    }
    ~ScopedTestDrive() {
        reset_drive_map_for_tests();
        std::error_code ignored;
        std::filesystem::permissions(host_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(host_, ignored);
    }
    ScopedTestDrive(const ScopedTestDrive&) = delete;
    ScopedTestDrive& operator=(const ScopedTestDrive&) = delete;

    // The host directory that stands for the drive.
    const std::string& host() const { return host_; }
    std::string host(const std::string& relative) const { return host_ + "/" + relative; }

    // Creates a host file (and its directories) below the drive with `bytes` in it.
    void write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path path = host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The bytes of a host file below the drive ("" when missing).
    std::string read(const std::string& relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string host_;
};

}  // namespace wf
