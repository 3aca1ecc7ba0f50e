// The floor under extracting an archive: creates the archive's directories and files with the
// members' sizes and writes that many bytes into each, decoding nothing. Each directory is made
// once, each file is one open, its writes and one close, in central directory order, as an
// extraction to an empty directory needs at least.
// With --unnamed, each file is written as an extraction that never shows a partial file does it
// at least: made without a name (O_TMPFILE) in its directory (kept open from one file to the
// next), written, stamped (futimens) and linked to its name whole (linkat), then closed.
// Usage: wf_write_floor [--unnamed] ARCHIVE DIRECTORY   (exit status 0, or 1 on any fault)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "central_directory.h"

namespace {

// Makes `directory` (relative to `root`) and the directories above it, each once.
bool make_directories(int root, const std::string& directory,
                      std::unordered_set<std::string>& made) {
    if (directory.empty() || made.contains(directory)) return true;
    const std::size_t slash = directory.rfind('/');
    if (slash != std::string::npos && !make_directories(root, directory.substr(0, slash), made))
        return false;
    if (mkdirat(root, directory.c_str(), 0777) != 0 && errno != EEXIST) return false;
    made.insert(directory);
    return true;
}

bool write_bytes(int fd, std::size_t size, const std::vector<uint8_t>& bytes) {
    bool sound = true;
    while (sound && size > 0) {
        const ssize_t written = write(fd, bytes.data(), std::min(size, bytes.size()));
        sound = written > 0;
        if (sound) size -= static_cast<std::size_t>(written);
    }
    return sound;
}

bool write_file(int root, const std::string& path, std::size_t size,
                const std::vector<uint8_t>& bytes) {
    const int fd = openat(root, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool sound = write_bytes(fd, size, bytes);
    return close(fd) == 0 && sound;
}

// The directory of the last unnamed file, held open for the next.
struct HeldDirectory {
    std::string path;
    int fd = -1;
    ~HeldDirectory() {
        if (fd >= 0) close(fd);
    }
};

bool write_unnamed(int root, const std::string& path, std::size_t size,
                   const std::vector<uint8_t>& bytes, HeldDirectory& held) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    if (held.fd < 0 || held.path != directory) {
        if (held.fd >= 0) close(held.fd);
        held.fd = openat(root, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        held.path = directory;
        if (held.fd < 0) return false;
    }
    const int fd = openat(held.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool sound = write_bytes(fd, size, bytes);
    static const time_t an_hour_ago = std::time(nullptr) - 3600;
    const timespec stamp[2] = {{an_hour_ago, 0}, {an_hour_ago, 0}};
    sound = sound && futimens(fd, stamp) == 0;
    const char* name = slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1;
    if (sound && linkat(fd, "", held.fd, name, AT_EMPTY_PATH) != 0) {
        // Without the capability to link by descriptor: its name in /proc.
        char proc[32];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        sound = linkat(AT_FDCWD, proc, held.fd, name, AT_SYMLINK_FOLLOW) == 0;
    }
    return close(fd) == 0 && sound;
}

}  // namespace

int main(int argc, char** argv) {
    const bool unnamed = argc == 4 && std::strcmp(argv[1], "--unnamed") == 0;
    if (argc != 3 && !unnamed) {
        std::fprintf(stderr, "usage: %s [--unnamed] ARCHIVE DIRECTORY\n", argv[0]);
        return 1;
    }
    const char* archive = argv[argc - 2];
    const char* target = argv[argc - 1];
    const int root = open(target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(target);
        return 1;
    }
    const std::vector<uint8_t> bytes(1 << 20, 'x');
    std::unordered_set<std::string> made;
    HeldDirectory held;
    int faults = 0;
    const bool read = wf_bench::walk_archive(archive, [&](const wf_bench::Member& member) {
        std::string path(member.name);
        const bool directory = !path.empty() && path.back() == '/';
        if (directory) path.pop_back();
        const std::size_t slash = path.rfind('/');
        const std::string parent = directory                    ? path
                                   : slash == std::string::npos ? std::string()
                                                                : path.substr(0, slash);
        bool sound = make_directories(root, parent, made);
        if (sound && !directory)
            sound = unnamed ? write_unnamed(root, path, member.size, bytes, held)
                            : write_file(root, path, member.size, bytes);
        if (!sound) {
            std::perror(path.c_str());
            ++faults;
        }
    });
    close(root);
    return read && faults == 0 ? 0 : 1;
}
