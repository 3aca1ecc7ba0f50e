// Test support: host files, and host directories of their own for the life of an object (a
// disk or a drive for the program, or a tree of both).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace wf {

// Creates the file (and its directories) with the bytes in it.
inline void write_host_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A time stamp as a distribution disk gives it: 1994, an even second as DOS keeps it.
inline constexpr time_t kDiskTime = 760000000;

// Creates the file with the bytes, modified at mtime.
inline void write_dated_file(const std::filesystem::path& path, const std::string& bytes,
                             time_t mtime = kDiskTime) {
    write_host_file(path, bytes);
    const struct utimbuf times = {mtime, mtime};
    utime(path.c_str(), &times);
}

// The file's modification time.
inline time_t mtime_of(const std::filesystem::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtime;
}

// The bytes of the file ("" when missing).
inline std::string read_host_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file and directory below root, by relative path, with the files' bytes ("<dir>" for a
// directory): two installations compare equal when they made the same tree.
inline std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        tree[name] = entry.is_directory() ? "<dir>" : read_host_file(entry.path());
    }
    return tree;
}

// The names in a host directory, sorted.
inline std::vector<std::string> host_names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh temporary directory, removed with everything in it at the end of the scope.
class HostTempDir {
  public:
    HostTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wf-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~HostTempDir() {
        if (path_.empty()) return;
        std::error_code ignored;  // a test may have taken the owner's rights away
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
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
