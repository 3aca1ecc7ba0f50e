#include "dos/drive_access.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

#include "dos/disk_in_place.h"
#include "dos/dos_path.h"
#include "dos/drive_locks.h"
#include "platform/process.h"
#include "platform/system.h"

namespace wf {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on links in one resolution

bool have_openat2 = true;

int fail_with(int error) {
    set_last_error(error);
    return error;
}

void split_components(const std::string& path, std::deque<std::string>& components) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) components.emplace_back(path, start, end - start);
        start = end + 1;
    }
}

// The link's text as a path from the drive's root (absolute links that point inside the drive)
// or from the directory that holds the link; false for a way out.
bool take_link(int directory, const std::string& name, const std::string& root, bool& absolute,
               std::deque<std::string>& components) {
    char target[PATH_MAX];
    ssize_t length = readlinkat(directory, name.c_str(), target, sizeof target - 1);
    if (length < 0) return false;
    std::string text(target, static_cast<std::size_t>(length));
    absolute = !text.empty() && text[0] == '/';
    if (absolute) {
        if (text.compare(0, root.size(), root) != 0 ||
            (root != "/" && text.size() > root.size() && text[root.size()] != '/'))
            return false;
        text.erase(0, root.size());
    }
    std::deque<std::string> link;
    split_components(text, link);
    components.insert(components.begin(), link.begin(), link.end());
    return true;
}

// open_beneath without openat2: one component at a time from a held directory, never following
// a link in the kernel, so that each step is taken from a directory already known to be inside.
int walk_beneath(int root_fd, const std::string& root, const std::string& relative, int flags,
                 mode_t mode) {
    std::deque<std::string> components;
    split_components(relative, components);
    std::vector<UniqueFd> way;  // the directories below the root, innermost last
    auto current = [&] { return way.empty() ? root_fd : way.back().get(); };
    int links = 0;
    if (components.empty()) return openat(root_fd, ".", flags & ~O_NOFOLLOW, mode);
    while (!components.empty()) {
        std::string name = std::move(components.front());
        components.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            if (way.empty()) return errno = EACCES, -1;
            way.pop_back();
            continue;
        }
        bool last = components.empty();
        int step_flags = last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = openat(current(), name.c_str(), step_flags, mode);
        // A link in the last component is the caller's to refuse (ELOOP) or keep (O_PATH).
        if (last && (flags & O_NOFOLLOW)) return fd;
        struct stat st;
        bool is_link = fd < 0 ? (errno == ELOOP || errno == ENOTDIR)
                              : (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode));
        if (is_link) {
            int saved = errno;
            if (fd >= 0) ::close(fd);
            bool absolute = false;
            if (!take_link(current(), name, root, absolute, components)) {
                if (errno == EINVAL) return errno = saved, -1;  // not a link after all
                return errno = EACCES, -1;
            }
            if (++links > kMaxLinks) return errno = ELOOP, -1;
            if (absolute) way.clear();
            continue;
        }
        if (fd < 0) return -1;
        if (last) return fd;
        way.emplace_back(fd);
    }
    // The path ended in "." or "..": the directory reached.
    return openat(current(), ".", flags & ~O_NOFOLLOW, mode);
}

constexpr int kWalkDecides = -2;

// openat2 beneath the root: a descriptor, -1 with errno set, or kWalkDecides where the kernel
// lacks openat2 or met an absolute link (EXDEV, which is also a way out: the walk tells one from
// the other) or a rename that raced a ".." (EAGAIN).
int open_with_openat2(int root_fd, const std::string& relative, int flags, mode_t mode) {
    if (!have_openat2) return kWalkDecides;
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    long fd = syscall(SYS_openat2, root_fd, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == ENOSYS) have_openat2 = false;
    if (errno == ENOSYS || errno == EXDEV || errno == EAGAIN) return kWalkDecides;
    return -1;
}

DriveChangeRecorder change_recorder = nullptr;
FinishedFileRecorder finished_recorder = nullptr;

struct LockState {
    bool locked = false;
    std::vector<UniqueFd> held;
    unsigned map_generation = 0;  // the drive map the locks were taken for
};

// The locks belong to the drive map they were taken for: a map made anew drops them.
LockState& lock_state() {
    static LockState state;
    if (state.map_generation != drive_map_generation()) state = LockState{};
    state.map_generation = drive_map_generation();
    return state;
}

DriveBusyHandler busy_handler = nullptr;

}  // namespace

int open_beneath(int drive, const std::string& relative, int flags, mode_t mode) {
    if (drive == 0 && !disk_in_drive().empty()) return open_disk_in_drive(relative, flags);
    int root_fd = drive_root_descriptor(drive);
    if (root_fd < 0) return -1;
    int fd = open_with_openat2(root_fd, relative, flags, mode);
    if (fd != kWalkDecides) return fd;
    return open_beneath_by_walk(drive, relative, flags, mode);
}

int open_beneath_by_walk(int drive, const std::string& relative, int flags, mode_t mode) {
    if (drive == 0 && !disk_in_drive().empty()) return open_disk_in_drive(relative, flags);
    int root_fd = drive_root_descriptor(drive);
    if (root_fd < 0) return -1;
    std::string root;
    if (resolve_dos_path(std::string(1, static_cast<char>('A' + drive)) + ":\\", root) != 0)
        return -1;
    return walk_beneath(root_fd, root, relative, flags | O_CLOEXEC, mode);
}

int open_beneath_root(int root_fd, const std::string& root, const std::string& relative, int flags,
                      mode_t mode) {
    int fd = open_with_openat2(root_fd, relative, flags, mode);
    if (fd != kWalkDecides) return fd;
    return walk_beneath(root_fd, root, relative, flags | O_CLOEXEC, mode);
}

int open_drive_entry(const std::string& dos_path, DriveEntry& entry, bool follow_last_link) {
    DrivePath path;
    if (int error = resolve_drive_path(dos_path, path, follow_last_link)) return error;
    return open_drive_entry(std::move(path), entry);
}

int open_drive_entry(DrivePath path, DriveEntry& entry) {
    if (path.drive == 0) return fail_with(EROFS);
    if (int error = lock_drives_for_writing()) return fail_with(error);
    if (path.relative.empty()) return fail_with(EEXIST);  // the root is there, and stays
    std::size_t slash = path.relative.rfind('/');
    std::string directory = slash == std::string::npos ? "" : path.relative.substr(0, slash);
    int fd = open_beneath(path.drive, directory, O_PATH | O_DIRECTORY);
    if (fd < 0) {
        set_last_error(errno, path.host);
        return last_error_number();
    }
    entry.drive = path.drive;
    entry.directory.reset(fd);
    entry.name = slash == std::string::npos ? path.relative : path.relative.substr(slash + 1);
    entry.host_path = std::move(path.host);
    entry.relative = std::move(path.relative);
    return 0;
}

int note_drive_change(DriveChangeKind kind, const DriveEntry& entry) {
    return note_drive_change(kind, entry.host_path);
}

int note_drive_change(DriveChangeKind kind, const std::string& host_path) {
    signal_safe_point();  // between one change and the next
    int error = change_recorder != nullptr ? change_recorder(kind, host_path) : 0;
    return error == 0 ? 0 : fail_with(error);
}

void set_drive_change_recorder(DriveChangeRecorder recorder) { change_recorder = recorder; }

void set_finished_file_recorder(FinishedFileRecorder recorder) { finished_recorder = recorder; }

void note_file_finished(const std::string& host_path, int fd, int64_t mtime_ns, int64_t size) {
    if (finished_recorder != nullptr) finished_recorder(host_path, fd, mtime_ns, size);
}

int lock_drives_for_writing() {
    LockState& state = lock_state();
    if (state.locked) return 0;
    std::vector<std::string> roots;
    std::vector<int> drives;
    for (int drive = 1; drive < kDriveCount; ++drive) {
        if (!drive_exists(drive)) continue;
        std::string host;
        if (int error =
                resolve_dos_path(std::string(1, static_cast<char>('A' + drive)) + ":\\", host))
            return error;
        roots.push_back(std::move(host));
        drives.push_back(drive);
    }
    const LockWait wait = [&drives](std::size_t root, bool waiting) {
        if (busy_handler != nullptr) busy_handler(drives[root], waiting);
    };
    std::size_t failed = 0;
    if (int error = lock_directory_roots(roots, wait, false, state.held, failed)) {
        state.held.clear();
        return error;
    }
    state.locked = true;
    return 0;
}

bool drives_locked() { return lock_state().locked; }

DriveBusyHandler set_drive_busy_handler(DriveBusyHandler handler) {
    return std::exchange(busy_handler, std::move(handler));
}

void unlock_drives_for_tests() { lock_state() = LockState{}; }

}  // namespace wf
