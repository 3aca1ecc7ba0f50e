#include "disks/disk_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "disks/fat_image.h"
#include "dos/files.h"
#include "platform/host_directory.h"
#include "platform/process.h"
#include "platform/system.h"

namespace wf {
namespace {

struct DiskCopy {
    std::string image;      // the image as the user named it, made absolute
    std::string directory;  // its copy
};

// The copies of this run. `made` lists every path created, in order, so that a signal's cleanup
// can take them away again with unlink and rmdir alone, allocating nothing.
struct DiskCopies {
    std::string root;  // the private parent of the copies; empty until the first image
    std::vector<DiskCopy> disks;
    std::vector<std::string> made;
};

DiskCopies& disk_copies() {
    static DiskCopies copies;
    return copies;
}

void remove_made_paths() {
    const std::vector<std::string>& made = disk_copies().made;
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (unlink(it->c_str()) != 0) rmdir(it->c_str());
}

// At a normal exit, whatever a program run from the disk added goes too.
void remove_copy_root() {
    remove_made_paths();
    DiskCopies& copies = disk_copies();
    if (copies.root.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(copies.root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(copies.root, ignored);
    copies = DiskCopies{};
}

int make_copy_root(DiskCopies& copies) {
    if (!copies.root.empty()) return 0;
    std::string base = environment_variable("TMPDIR").value_or("");
    if (base.empty() || base[0] != '/') base = "/tmp";
    std::string pattern = base + "/wrenfold-disks-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return errno;
    copies.root = pattern;
    copies.made.push_back(pattern);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(remove_copy_root);
        register_cleanup(remove_made_paths);
    }
    return 0;
}

int write_copied_file(const FatVolume& volume, const FatTreeEntry& item, const std::string& host,
                      std::string& error) {
    const bool read_only = (item.entry.attributes & kAttrReadOnly) != 0;
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    read_only ? 0444 : 0644);
    if (fd < 0) return errno;
    disk_copies().made.push_back(host);
    int write_error = 0;
    const bool read = read_fat_file(
        volume, item.entry, item.path,
        [&](const uint8_t* data, std::size_t size) {
            while (size > 0) {
                ssize_t put = ::write(fd, data, size);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) {
                    write_error = put < 0 ? errno : ENOSPC;
                    error = error_text(write_error);
                    return false;
                }
                data += put;
                size -= static_cast<std::size_t>(put);
            }
            return true;
        },
        error);
    const int64_t when = dos_time_to_unix(item.entry.dos_date, item.entry.dos_time);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    futimens(fd, times);
    if (::close(fd) != 0 && read) {
        error = error_text(errno);
        return -1;
    }
    return read ? 0 : -1;
}

std::string host_path_below(const std::string& directory, const std::string& dos_path) {
    std::string relative = dos_path;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return directory + "/" + relative;
}

// Copies the whole image into a new directory below the copies' root. Returns 0, or 1 with
// `error` the text after the image's name.
int copy_image(const std::string& image, std::string& directory, std::string& error) {
    FatVolume volume;
    std::vector<FatTreeEntry> tree;
    if (!open_fat_image(image, volume, error) || !read_fat_tree(volume, tree, error)) return 1;
    DiskCopies& copies = disk_copies();
    if (int failure = make_copy_root(copies)) {
        error = "no room for its copy: " + error_text(failure);
        return 1;
    }
    directory = copies.root + "/" + std::to_string(copies.disks.size() + 1);
    if (mkdir(directory.c_str(), 0755) != 0) {
        error = "no room for its copy: " + error_text(errno);
        return 1;
    }
    copies.made.push_back(directory);
    std::vector<const FatTreeEntry*> directories;
    for (const FatTreeEntry& item : tree) {
        const std::string host = host_path_below(directory, item.path);
        int failure = 0;
        if (item.entry.is_directory()) {
            failure = mkdir(host.c_str(), 0755) != 0 ? errno : 0;
            if (failure == 0) copies.made.push_back(host);
            directories.push_back(&item);
        } else {
            failure = write_copied_file(volume, item, host, error);
        }
        if (failure > 0) error = item.path + ": " + error_text(failure);
        if (failure != 0) return 1;
    }
    // Directories last, as writing their files moved their times.
    for (const FatTreeEntry* item : directories) {
        const int64_t when = dos_time_to_unix(item->entry.dos_date, item->entry.dos_time);
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, host_path_below(directory, item->path).c_str(), times,
                  AT_SYMLINK_NOFOLLOW);
    }
    copies.disks.push_back({image, directory});
    return 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at `at` without its leading zeros; `at` moves past the run.
std::string_view number_at(const std::string& text, std::size_t& at) {
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    while (at + 1 < end && text[at] == '0') ++at;
    const std::string_view run(text.data() + at, end - at);
    at = end;
    return run;
}

// Orders names as people number disks: runs of digits by their value (DISK2 before DISK10),
// the rest without regard to case.
bool natural_less(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            const std::string_view number_a = number_at(a, i), number_b = number_at(b, j);
            if (number_a.size() != number_b.size()) return number_a.size() < number_b.size();
            if (number_a != number_b) return number_a < number_b;
            continue;
        }
        const char ca = ascii_lower(a[i++]), cb = ascii_lower(b[j++]);
        if (ca != cb) return ca < cb;
    }
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

bool is_regular(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The images of a directory that holds no script module (NAME.001) of its own, in name order;
// empty for any other directory.
std::vector<std::string> images_of_directory(const std::string& directory) {
    std::vector<std::string> names;
    if (list_host_directory(directory, names) != 0) return {};
    std::vector<std::string> images;
    for (const std::string& name : names) {
        const std::string path = join_host_path(directory, name);
        if (!is_regular(path)) continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".001") == 0) return {};
        if (has_image_extension(name)) images.push_back(path);
    }
    std::sort(images.begin(), images.end(), natural_less);
    return images;
}

std::string absolute_path(const std::string& path, int& failure) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    failure = resolved ? 0 : errno;
    return resolved ? std::string(resolved.get()) : std::string();
}

// One given name as the disks it stands for. Returns 0, or 1 with `error` set.
int open_one_source(const std::string& name, std::vector<std::string>& directories,
                    std::string& error) {
    int failure = 0;
    const std::string absolute = absolute_path(name, failure);
    struct stat st;
    if (failure == 0 && stat(absolute.c_str(), &st) != 0) failure = errno;
    if (failure != 0) {
        error = "wrenfold: " + name + ": " + error_text(failure);
        return 1;
    }
    std::vector<std::string> images;
    if (S_ISDIR(st.st_mode)) {
        images = images_of_directory(absolute);
        if (images.empty()) {
            directories.push_back(absolute);
            return 0;
        }
    } else if (S_ISREG(st.st_mode)) {
        images.push_back(absolute);
    } else {
        error = "wrenfold: " + name + ": neither a directory nor a disk image";
        return 1;
    }
    for (const std::string& image : images) {
        std::string copy, text;
        if (copy_image(image, copy, text) != 0) {
            error = "wrenfold: " + image;
            error += ": " + text;
            return 1;
        }
        directories.push_back(copy);
    }
    return 0;
}

}  // namespace

int open_disk_sources(const std::vector<std::string>& given, std::vector<std::string>& directories,
                      std::string& error) {
    directories.clear();
    for (const std::string& name : given)
        if (open_one_source(name, directories, error) != 0) return 1;
    return 0;
}

std::string disk_source_name(const std::string& host_path) {
    for (const DiskCopy& disk : disk_copies().disks) {
        const std::string& copy = disk.directory;
        if (host_path == copy) return disk.image;
        if (host_path.size() > copy.size() && host_path.compare(0, copy.size(), copy) == 0 &&
            host_path[copy.size()] == '/')
            return disk.image + host_path.substr(copy.size());
    }
    return host_path;
}

void remove_disk_copies() { remove_copy_root(); }

bool has_image_extension(const std::string& name) {
    if (name.size() < 5 || name[name.size() - 4] != '.') return false;
    const std::string extension = ascii_lower(name.substr(name.size() - 3));
    return extension == "img" || extension == "ima" || extension == "vfd" || extension == "dsk";
}

}  // namespace wf
