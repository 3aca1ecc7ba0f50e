// The floor under extracting an archive: creates the archive's directories and files with the
// members' sizes and writes that many bytes into each, decoding nothing. Each directory is made
// once, each file is one open, its writes and one close, in central directory order, as an
// extraction to an empty directory needs at least.
// Usage: wf_write_floor ARCHIVE DIRECTORY   (exit status 0, or 1 on any fault)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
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

bool write_file(int root, const std::string& path, std::size_t size,
                const std::vector<uint8_t>& bytes) {
    const int fd = openat(root, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool sound = true;
    while (sound && size > 0) {
        const ssize_t written = write(fd, bytes.data(), std::min(size, bytes.size()));
        sound = written > 0;
        if (sound) size -= static_cast<std::size_t>(written);
    }
    return close(fd) == 0 && sound;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE DIRECTORY\n", argv[0]);
        return 1;
    }
    const int root = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[2]);
        return 1;
    }
    const std::vector<uint8_t> bytes(1 << 20, 'x');
    std::unordered_set<std::string> made;
    int faults = 0;
    const bool read = wf_bench::walk_archive(argv[1], [&](const wf_bench::Member& member) {
        std::string path(member.name);
        const bool directory = !path.empty() && path.back() == '/';
        if (directory) path.pop_back();
        const std::size_t slash = path.rfind('/');
        const std::string parent = directory                    ? path
                                   : slash == std::string::npos ? std::string()
                                                                : path.substr(0, slash);
        bool sound = make_directories(root, parent, made);
        if (sound && !directory) sound = write_file(root, path, member.size, bytes);
        if (!sound) {
            std::perror(path.c_str());
            ++faults;
        }
    });
    close(root);
    return read && faults == 0 ? 0 : 1;
}
