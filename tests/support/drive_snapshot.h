// Test support: everything a drive holds that an undo must put back, so that two moments can
// be compared whole: each entry below the root (the root itself as ".") with its type, bytes,
// permission bits and modification time in nanoseconds; and a private state directory for the
// journals of the runs a test makes.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/host_files.h"

namespace wf {

struct SnapshotEntry {
    char type = '?';  // 'f' file, 'd' directory, 'l' link
    std::string bytes;
    unsigned mode = 0;
    int64_t mtime_ns = 0;
    bool operator==(const SnapshotEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SnapshotEntry& entry) {
    return out << entry.type << " mode " << std::oct << entry.mode << std::dec << " mtime "
               << entry.mtime_ns << " " << entry.bytes.size() << " bytes";
}

using DriveSnapshot = std::map<std::string, SnapshotEntry>;

inline SnapshotEntry snapshot_entry(const std::filesystem::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    SnapshotEntry entry;
    entry.type = S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : 'f';
    if (entry.type == 'f') entry.bytes = read_host_file(path);
    entry.mode = st.st_mode & 07777;
    entry.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return entry;
}

inline DriveSnapshot snapshot_drive(const std::filesystem::path& root) {
    DriveSnapshot snapshot{{".", snapshot_entry(root)}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        snapshot[std::filesystem::relative(entry.path(), root).string()] =
            snapshot_entry(entry.path());
    return snapshot;
}

// XDG_STATE_HOME pointed at a fresh directory for the life of the object.
class ScopedStateHome {
  public:
    ScopedStateHome() {
        if (const char* old = getenv("XDG_STATE_HOME")) old_ = old;
        setenv("XDG_STATE_HOME", dir_.str().c_str(), 1);
    }
    ~ScopedStateHome() {
        if (old_) {
            setenv("XDG_STATE_HOME", old_->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
    }
    ScopedStateHome(const ScopedStateHome&) = delete;
    ScopedStateHome& operator=(const ScopedStateHome&) = delete;
    std::string str() const { return dir_.str(); }

  private:
    HostTempDir dir_;
    std::optional<std::string> old_;
};

}  // namespace wf
