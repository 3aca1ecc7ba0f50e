// Test support: the distribution drive A: and drive C: mapped to fresh temporary directories
// for the life of the object.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos_path.h"

namespace wf {

class TestDrive {
  public:
    TestDrive() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wf-drive-XXXXXX");
        parent_ = mkdtemp(pattern.data());
        root_ = parent_ / "drive_c";
        disk_ = parent_ / "disk";
        std::filesystem::create_directory(root_);
        std::filesystem::create_directory(disk_);
        reset_drive_map_for_tests();
        map_drive(0, disk_.string());
        map_drive(2, root_.string());
        select_drive(2);
    }
    ~TestDrive() {
        reset_drive_map_for_tests();
        std::error_code ignored;
        std::filesystem::permissions(parent_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(parent_, ignored);
    }
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    // The host directory that stands for C:\, inside a private parent directory so that a
    // path escaping the drive would show up beside it.
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path host(const std::string& relative) const { return root_ / relative; }
    // The host directory of A:\, the distribution disk.
    std::filesystem::path disk(const std::string& relative) const { return disk_ / relative; }

  private:
    std::filesystem::path parent_;
    std::filesystem::path root_;
    std::filesystem::path disk_;
};

}  // namespace wf
