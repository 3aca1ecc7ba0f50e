// Test support: host files, and host directories of their own for the life of an object (a
// disk or a drive for the program, or a tree of both).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace wf {

// Creates the file (and its directories) with the bytes in it.
inline void write_host_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of the file ("" when missing).
inline std::string read_host_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A fresh temporary directory, removed with everything in it at the end of the scope.
class HostTempDir {
  public:
    HostTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wf-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~HostTempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    HostTempDir(const HostTempDir&) = delete;
    HostTempDir& operator=(const HostTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// A private directory with the distribution disks (disk1, disk2, ...) and drive C: (drive_c,
// made at once) below it, so that anything a run writes outside drive C: shows up beside them.
class InstallRoot {
  public:
    InstallRoot() { std::filesystem::create_directories(drive_c()); }

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path disk(int number) const {
        return root() / ("disk" + std::to_string(number));
    }
    std::filesystem::path drive_c() const { return root() / "drive_c"; }

  private:
    HostTempDir dir_;
};

}  // namespace wf
