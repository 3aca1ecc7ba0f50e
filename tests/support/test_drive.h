// Test support: temporary host directories mapped as DOS drives for the life of an object, the
// drive map reset on both ends, everything removed at the end of the scope.
//
//     ScopedTestDrive drive;   // one drive (C: unless told), current, root directory
//     TestDrive drives;        // C: and the distribution disk A: side by side
#pragma once

#include <filesystem>
#include <string>

#include "dos/dos_path.h"
#include "tests/support/host_files.h"

namespace wf {

// The drive map is reset when the object is made and again when it goes.
class ScopedDriveMap {
  public:
    ScopedDriveMap() { reset_drive_map_for_tests(); }
    ~ScopedDriveMap() { reset_drive_map_for_tests(); }
    ScopedDriveMap(const ScopedDriveMap&) = delete;
    ScopedDriveMap& operator=(const ScopedDriveMap&) = delete;
};

// A temporary host directory mapped as the drive, selected as the current drive.
class ScopedTestDrive {
  public:
    explicit ScopedTestDrive(int drive = 2) : host_(dir_.str()) {
        map_drive(drive, host_);
        select_drive(drive);
        if (drive_exists(drive)) host_ = drive_host_directory(drive);  // symbolic links resolved
    }

    // The host directory that stands for the drive.
    const std::string& host() const { return host_; }
    std::string host(const std::string& relative) const { return host_ + "/" + relative; }

    // Creates a host file (and its directories) below the drive with `bytes` in it.
    void write(const std::string& relative, const std::string& bytes) const {
        write_host_file(host(relative), bytes);
    }
    // The bytes of a host file below the drive ("" when missing).
    std::string read(const std::string& relative) const { return read_host_file(host(relative)); }

  private:
    HostTempDir dir_;
    ScopedDriveMap map_;
    std::string host_;
};

// The distribution drive A: and drive C: (current, root directory), each a directory of its
// own inside a private parent directory, so that a path escaping a drive shows up beside it.
class TestDrive {
  public:
    TestDrive() {
        std::filesystem::create_directory(root_);
        std::filesystem::create_directory(disk_);
        map_drive(0, disk_.string());
        map_drive(2, root_.string());
        select_drive(2);
    }

    // The host directory that stands for C:\.
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path host(const std::string& relative) const { return root_ / relative; }
    // The host directory of A:\, the distribution disk.
    std::filesystem::path disk(const std::string& relative) const { return disk_ / relative; }

  private:
    HostTempDir parent_;
    ScopedDriveMap map_;
    std::filesystem::path root_ = parent_.path() / "drive_c";
    std::filesystem::path disk_ = parent_.path() / "disk";
};

}  // namespace wf
