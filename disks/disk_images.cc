#include "disks/disk_images.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "disks/disk_tree.h"
#include "dos/files.h"
#include "platform/host_directory.h"
#include "platform/log_file.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/unique_fd.h"

namespace wf {
namespace {

struct ImageDisk {
    std::string image;      // the disk as the user knows it: the image, or the archive's member
    std::string directory;  // where its copy goes; made only when the disk goes into A:
    std::string label;      // its volume label
    bool made = false;
    DiskLocation location;
};

// The disk last looked into, kept open with its entries by path: the disk in the drive answers
// every look-up and open of drive A: from here.
struct KeptDisk {
    std::string directory;  // the disk's (ImageDisk::directory); "" when none is kept
    OpenDisk open;
    std::unordered_map<std::string, std::size_t> by_path;  // lower-cased, '\' between parts
    std::unordered_map<std::string, std::vector<std::size_t>> children;  // by the parent's path
};

// The disks of this run that are images, and the directories of images given (looked at again
// when a disk is asked for). `made` lists every path created, in order, so that a signal's
// cleanup can take them away again with unlink and rmdir alone, allocating nothing.
struct DiskCopies {
    std::string root;  // the private parent of the copies; empty until the first image
    std::vector<ImageDisk> disks;
    std::vector<std::string> folders;
    std::vector<std::string> made;
    KeptDisk kept;
    std::string first_module;  // of the run, for the disks of a ZIP archive found later
};

DiskCopies& disk_copies() {
    static DiskCopies copies;
    return copies;
}

KeptDisk& kept_disk() { return disk_copies().kept; }

void remove_made_paths() {
    const std::vector<std::string>& made = disk_copies().made;
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (unlink(it->c_str()) != 0) rmdir(it->c_str());
}

// Takes a directory away whole, also what a program run from the disk added to it.
void remove_tree(const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(directory, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(directory, ignored);
}

void remove_copy_root() {
    remove_made_paths();
    DiskCopies& copies = disk_copies();
    if (!copies.root.empty()) remove_tree(copies.root);
    copies = DiskCopies{};
}

std::string absolute_path(const std::string& path, int& failure) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    failure = resolved ? 0 : errno;
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string temporary_base() {
    std::string base = environment_variable("TMPDIR").value_or("");
    if (base.empty() || base[0] != '/') base = "/tmp";
    return base;
}

int make_copy_root(DiskCopies& copies) {
    if (!copies.root.empty()) return 0;
    std::string pattern = temporary_base() + "/wrenfold-disks-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return errno;
    // Resolved, as the drive map keeps its roots: a copy is then found by its drive's root.
    int failure = 0;
    copies.root = absolute_path(pattern, failure);
    if (failure != 0) copies.root = pattern;
    copies.made.push_back(copies.root);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(remove_copy_root);
        register_cleanup(remove_made_paths);
    }
    return 0;
}

ImageDisk* image_disk_of(const std::string& directory) {
    for (ImageDisk& disk : disk_copies().disks)
        if (disk.directory == directory) return &disk;
    return nullptr;
}

// A CD-ROM's files are read-only to DOS, but a copy that a program may change is not.
bool copied_read_only(const OpenDisk& open, const DiskItem& item) {
    return item.read_only && open.format != DiskFormat::Iso;
}

// Writes the item's bytes to `fd` and gives it the item's time stamp and read-only bit. Returns
// 0, an error number of the write, or -1 with `error` the image's reason.
int write_item(const OpenDisk& open, const DiskItem& item, int fd, std::string& error) {
    int write_error = 0;
    const auto write_all = [&](const uint8_t* data, std::size_t size) {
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
    };
    // A floppy's clusters are 512 bytes: they go out in larger pieces.
    constexpr std::size_t kPiece = 65536;
    std::vector<uint8_t> pending;
    pending.reserve(static_cast<std::size_t>(std::min<uint64_t>(item.size, kPiece)));
    bool read = read_disk_item(
        open, item,
        [&](const uint8_t* data, std::size_t size) {
            if (pending.size() + size > kPiece) {
                if (!write_all(pending.data(), pending.size())) return false;
                pending.clear();
            }
            if (size >= kPiece) return write_all(data, size);
            pending.insert(pending.end(), data, data + size);
            return true;
        },
        error);
    read = read && write_all(pending.data(), pending.size());
    const int64_t when = dos_time_to_unix(item.dos_date, item.dos_time);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    futimens(fd, times);
    fchmod(fd, copied_read_only(open, item) ? 0444 : 0644);
    if (read) return 0;
    return write_error != 0 ? write_error : -1;
}

int write_copied_file(const OpenDisk& open, const DiskItem& item, const std::string& host,
                      std::string& error) {
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    copied_read_only(open, item) ? 0444 : 0644);
    if (fd < 0) return errno;
    disk_copies().made.push_back(host);
    const int failure = write_item(open, item, fd, error);
    if (::close(fd) != 0 && failure == 0) {
        error = error_text(errno);
        return -1;
    }
    return failure;
}

// A file of no name for one file of a disk: it goes when its last descriptor is closed, so
// that nothing is left behind whatever ends the run. In the temporary directory, else in memory.
int open_unnamed_file() {
    int fd = ::open(temporary_base().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) fd = memfd_create("wrenfold-disk-file", MFD_CLOEXEC);
    return fd;
}

std::string host_path_below(const std::string& directory, const std::string& dos_path) {
    std::string relative = dos_path;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return directory + "/" + relative;
}

// Copies the whole image into `directory`, made here. Returns 0, or 1 with `error` the text
// after the image's name.
int copy_image(const ImageDisk& disk, const std::string& directory, std::string& error) {
    OpenDisk open;
    if (!open_disk(disk.location, open, error)) return 1;
    DiskCopies& copies = disk_copies();
    if (mkdir(directory.c_str(), 0755) != 0) {
        error = "no room for its copy: " + error_text(errno);
        return 1;
    }
    copies.made.push_back(directory);
    std::vector<const DiskItem*> directories;
    for (const DiskItem& item : open.items) {
        const std::string host = host_path_below(directory, item.path);
        int failure = 0;
        if (item.directory) {
            failure = mkdir(host.c_str(), 0755) != 0 ? errno : 0;
            if (failure == 0) copies.made.push_back(host);
            directories.push_back(&item);
        } else {
            failure = write_copied_file(open, item, host, error);
        }
        if (failure > 0) error = item.path + ": " + error_text(failure);
        if (failure != 0) return 1;
    }
    // Directories last, as writing their files moved their times.
    for (const DiskItem* item : directories) {
        const int64_t when = dos_time_to_unix(item->dos_date, item->dos_time);
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, host_path_below(directory, item->path).c_str(), times,
                  AT_SYMLINK_NOFOLLOW);
    }
    return 0;
}

bool is_regular(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether a name is that of a file a folder of disks holds: an image, a CD-ROM image or a ZIP
// archive of disks.
bool has_disk_file_extension(const std::string& name) {
    if (has_image_extension(name)) return true;
    const std::string extension = name.size() > 4 ? ascii_lower(name.substr(name.size() - 4)) : "";
    return extension == ".iso" || extension == ".zip";
}

// The disk files of a directory that holds no script module (NAME.001) of its own, in name
// order; empty for any other directory.
std::vector<std::string> images_of_directory(const std::string& directory) {
    std::vector<std::string> names;
    if (list_host_directory(directory, names) != 0) return {};
    std::vector<std::string> images;
    for (const std::string& name : names) {
        // Names first: a disk of many files needs no look at each.
        const bool script = name.size() > 4 && name.compare(name.size() - 4, 4, ".001") == 0;
        if (!script && !has_disk_file_extension(name)) continue;
        const std::string path = join_host_path(directory, name);
        if (!is_regular(path)) continue;
        if (script) return {};
        images.push_back(path);
    }
    std::sort(images.begin(), images.end(), natural_less);
    return images;
}

std::string parent_of(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

const KeptDisk* open_kept(const ImageDisk& disk) {
    KeptDisk& kept = kept_disk();
    if (!kept.directory.empty() && kept.directory == disk.directory) return &kept;
    kept = KeptDisk{};
    std::string error;
    if (!open_disk(disk.location, kept.open, error)) {
        write_log_line("wrenfold: " + disk.image + ": " + error);
        kept = KeptDisk{};
        return nullptr;
    }
    for (std::size_t i = 0; i < kept.open.items.size(); ++i) {
        const std::string path = ascii_lower(kept.open.items[i].path);
        kept.by_path.emplace(path, i);
        kept.children[parent_of(path)].push_back(i);
    }
    kept.directory = disk.directory;
    return &kept;
}

// The item of the disk at `dos_path` (either separator, any case); null when there is none.
const DiskItem* item_at(const KeptDisk& kept, const std::string& dos_path) {
    std::string wanted = ascii_lower(dos_path);
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    const auto found = kept.by_path.find(wanted);
    return found != kept.by_path.end() ? &kept.open.items[found->second] : nullptr;
}

// Whether the image holds the file `dos_path` below its root (either separator, any case).
bool image_holds(const ImageDisk& disk, const std::string& dos_path) {
    const KeptDisk* kept = dos_path.empty() ? nullptr : open_kept(disk);
    const DiskItem* item = kept != nullptr ? item_at(*kept, dos_path) : nullptr;
    return item != nullptr && !item->directory;
}

bool directory_holds(const std::string& directory, const std::string& name) {
    std::vector<std::string> names;
    if (list_host_directory(directory, names) != 0) return false;
    const std::string wanted = ascii_lower(name);
    for (const std::string& entry : names)
        if (ascii_lower(entry) == wanted && is_regular(join_host_path(directory, entry)))
            return true;
    return false;
}

bool disk_holds(const std::string& directory, const std::string& name) {
    const ImageDisk* disk = image_disk_of(directory);
    if (disk != nullptr && !disk->made) return image_holds(*disk, name);
    return directory_holds(directory, name);
}

// Proves a disk sound (the whole tree walked, no file read) and adds it as a disk of this run.
// Returns 0, or 1 with `error` the text after the disk's name.
int add_disk(const DiskLocation& location, std::string& directory, std::string& error) {
    OpenDisk open;
    if (!open_disk(location, open, error) || !prove_disk(open, error)) return 1;
    DiskCopies& copies = disk_copies();
    if (int failure = make_copy_root(copies)) {
        error = "no room for its copy: " + error_text(failure);
        return 1;
    }
    directory = copies.root + "/" + std::to_string(copies.disks.size() + 1);
    copies.disks.push_back({disk_location_name(location), directory, open.label, false, location});
    return 0;
}

// The disks of a directory of images or of a ZIP archive, the one that holds the first module
// first; two such are refused. `folder` is given for a directory (looked at again later).
int add_disk_set(const std::string& where, const std::vector<DiskLocation>& locations,
                 const std::string& first_module, const std::string& chained,
                 const std::string& folder, std::vector<std::string>& directories,
                 std::string& error) {
    std::vector<std::string> disks;
    std::vector<std::size_t> first;
    for (const DiskLocation& location : locations) {
        std::string directory, text;
        if (add_disk(location, directory, text) != 0) {
            error = "wrenfold: " + disk_location_name(location);
            error += ": " + text;
            return 1;
        }
        disks.push_back(directory);
        if (image_holds(disk_copies().disks.back(), first_module))
            first.push_back(disks.size() - 1);
    }
    // The disk a chained run starts from is the first, whichever others hold a first module.
    for (std::size_t i = 0; i < locations.size(); ++i)
        if (disk_location_name(locations[i]) == chained) first.assign(1, i);
    const auto short_name = [&](std::size_t i) {
        return disk_location_name(locations[i]).substr(where.size() + 1);
    };
    if (first.size() > 1) {
        error = "wrenfold: " + where + ": two first disks, " + short_name(first[0]) + " and " +
                short_name(first[1]) + " (both hold " + first_module + "); give the one to install";
        return 1;
    }
    if (!first.empty()) {
        const auto at = disks.begin() + static_cast<std::ptrdiff_t>(first.front());
        std::rotate(disks.begin(), at, at + 1);
    }
    directories.insert(directories.end(), disks.begin(), disks.end());
    if (!folder.empty()) disk_copies().folders.push_back(folder);
    return 0;
}

// The disks of the image files of a folder, in name order.
int add_image_folder(const std::string& folder, const std::vector<std::string>& images,
                     const std::string& first_module, const std::string& chained,
                     std::vector<std::string>& directories, std::string& error) {
    std::vector<DiskLocation> locations;
    for (const std::string& image : images) {
        std::vector<DiskLocation> found;
        std::string text;
        if (!disks_of_file(image, first_module, found, text)) {
            error = "wrenfold: " + image;
            error += ": " + text;
            return 1;
        }
        locations.insert(locations.end(), found.begin(), found.end());
    }
    return add_disk_set(folder, locations, first_module, chained, folder, directories, error);
}

// One given name as the disks it stands for. Returns 0, or 1 with `error` set.
int open_one_source(const std::string& name, const std::string& first_module,
                    const std::string& chained, std::vector<std::string>& directories,
                    std::string& error) {
    int failure = 0;
    const std::string absolute = absolute_path(name, failure);
    struct stat st;
    if (failure == 0 && stat(absolute.c_str(), &st) != 0) failure = errno;
    if (failure != 0) {
        error = "wrenfold: " + name + ": " + error_text(failure);
        return 1;
    }
    if (S_ISDIR(st.st_mode)) {
        const std::vector<std::string> images = images_of_directory(absolute);
        if (!images.empty())
            return add_image_folder(absolute, images, first_module, chained, directories, error);
        directories.push_back(absolute);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "wrenfold: " + name + ": neither a directory nor a disk image";
        return 1;
    }
    std::vector<DiskLocation> locations;
    std::string directory, text;
    if (disks_of_file(absolute, first_module, locations, text) && locations.size() > 1)
        return add_disk_set(absolute, locations, first_module, chained, "", directories, error);
    if (locations.empty() || add_disk(locations.front(), directory, text) != 0) {
        error = "wrenfold: " + absolute + ": " + text;
        return 1;
    }
    directories.push_back(directory);
    return 0;
}

}  // namespace

int open_disk_sources(const std::vector<std::string>& given, const std::string& first_module,
                      const std::string& chained, std::vector<std::string>& directories,
                      std::string& error) {
    directories.clear();
    disk_copies().first_module = first_module;
    for (const std::string& name : given)
        if (open_one_source(name, first_module, chained, directories, error) != 0) return 1;
    for (auto it = directories.begin(); it != directories.end() && !chained.empty(); ++it)
        if (disk_source_name(*it) == chained) {
            std::rotate(directories.begin(), it, it + 1);
            return 0;
        }
    // Disk 1 is the one with the first module, wherever it was named; a first disk that holds
    // it keeps its place, so that a chained set given in order stays as it is.
    if (directories.empty() || disk_holds(directories.front(), first_module)) return 0;
    for (auto it = directories.begin() + 1; it != directories.end(); ++it)
        if (disk_holds(*it, first_module)) {
            std::rotate(directories.begin(), it, it + 1);
            return 0;
        }
    // A CD-ROM is the whole set: without the first module it is not the installer's.
    const ImageDisk* first = image_disk_of(directories.front());
    if (first != nullptr && first->location.format == DiskFormat::Iso) {
        error = "wrenfold: " + first->image + ": an ISO image with no " + first_module;
        return 1;
    }
    return 0;
}

int disk_image_holds(const std::string& directory, const std::string& dos_path) {
    const ImageDisk* disk = image_disk_of(directory);
    if (disk == nullptr) return -1;
    return image_holds(*disk, dos_path) ? 1 : 0;
}

int list_disk_image_directory(const std::string& directory, const std::string& dos_path,
                              std::vector<DiskEntryStatus>& entries) {
    entries.clear();
    const ImageDisk* disk = image_disk_of(directory);
    const KeptDisk* kept = disk != nullptr ? open_kept(*disk) : nullptr;
    if (kept == nullptr) return EIO;
    if (!dos_path.empty()) {
        const DiskItem* item = item_at(*kept, dos_path);
        if (item == nullptr) return ENOENT;
        if (!item->directory) return ENOTDIR;
    }
    std::string parent = ascii_lower(dos_path);
    std::replace(parent.begin(), parent.end(), '/', '\\');
    const auto children = kept->children.find(parent);
    if (children == kept->children.end()) return 0;
    for (const std::size_t i : children->second) {
        const DiskItem& item = kept->open.items[i];
        const std::size_t cut = item.path.rfind('\\');
        entries.push_back({cut == std::string::npos ? item.path : item.path.substr(cut + 1),
                           item.directory, copied_read_only(kept->open, item), item.size,
                           dos_time_to_unix(item.dos_date, item.dos_time)});
    }
    return 0;
}

int open_disk_image_file(const std::string& directory, const std::string& dos_path) {
    const ImageDisk* disk = image_disk_of(directory);
    const KeptDisk* kept = disk != nullptr ? open_kept(*disk) : nullptr;
    const DiskItem* item = kept != nullptr ? item_at(*kept, dos_path) : nullptr;
    if (item == nullptr || item->directory) {
        errno = kept == nullptr ? EIO : item == nullptr ? ENOENT : EISDIR;
        return -1;
    }
    UniqueFd fd(open_unnamed_file());
    if (!fd.valid()) return -1;
    std::string error;
    const int failure = write_item(kept->open, *item, fd.get(), error);
    if (failure != 0 || lseek(fd.get(), 0, SEEK_SET) != 0) {
        write_log_line("wrenfold: " + disk->image + ": " + item->path + ": " + error);
        errno = failure > 0 ? failure : EIO;
        return -1;
    }
    return fd.release();
}

void release_disk_image(const std::string& directory) {
    ImageDisk* disk = image_disk_of(directory);
    if (disk == nullptr || !disk->made) return;
    remove_tree(directory);
    disk->made = false;
    // The paths of the copy are gone: a run of many programs keeps no list of them.
    std::vector<std::string>& made = disk_copies().made;
    made.erase(std::remove_if(made.begin(), made.end(),
                              [&](const std::string& path) {
                                  return path.compare(0, directory.size(), directory) == 0 &&
                                         (path.size() == directory.size() ||
                                          path[directory.size()] == '/');
                              }),
               made.end());
}

int make_disk_copy(const std::string& directory, std::string& error) {
    ImageDisk* disk = image_disk_of(directory);
    if (disk == nullptr || disk->made) return 0;
    for (ImageDisk& other : disk_copies().disks) {
        if (!other.made) continue;
        remove_tree(other.directory);
        other.made = false;
    }
    std::string text;
    if (copy_image(*disk, directory, text) != 0) {
        remove_tree(directory);
        error = "wrenfold: " + disk->image + ": " + text;
        return 1;
    }
    disk->made = true;
    return 0;
}

int prepare_disk_image(const std::string& directory) {
    std::string error;
    if (make_disk_copy(directory, error) == 0) return 0;
    write_log_line(error);
    return EIO;
}

namespace {

// The sub-directories of a folder of disks, in name order: each may be a disk's directory.
std::vector<std::string> folders_of(const std::string& directory) {
    std::vector<std::string> names, folders;
    if (list_host_directory(directory, names) != 0) return {};
    for (const std::string& name : names) {
        struct stat st;
        const std::string path = join_host_path(directory, name);
        int failure = 0;
        const std::string absolute = absolute_path(path, failure);
        if (failure == 0 && stat(absolute.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            folders.push_back(absolute);
    }
    std::sort(folders.begin(), folders.end(), natural_less);
    return folders;
}

// Adds the disks of a file new in a folder of disks; true when there are any.
bool add_disks_of_new_file(const std::string& file, std::vector<std::string>& directories) {
    const std::vector<ImageDisk>& disks = disk_copies().disks;
    if (std::any_of(disks.begin(), disks.end(),
                    [&](const ImageDisk& disk) { return disk.location.file == file; }))
        return false;
    // One that is no sound disk is passed over, as a wrong disk would be.
    std::vector<DiskLocation> locations;
    std::string error;
    if (!disks_of_file(file, disk_copies().first_module, locations, error)) return false;
    bool added = false;
    for (const DiskLocation& location : locations) {
        std::string directory;
        if (add_disk(location, directory, error) != 0) continue;
        directories.push_back(directory);
        added = true;
    }
    return added;
}

}  // namespace

bool find_added_disk_images(std::vector<std::string>& directories) {
    bool added = false;
    const std::vector<std::string> folders = disk_copies().folders;
    for (const std::string& folder : folders) {
        for (const std::string& file : images_of_directory(folder))
            added = add_disks_of_new_file(file, directories) || added;
        for (const std::string& disk : folders_of(folder)) {
            if (std::find(directories.begin(), directories.end(), disk) != directories.end())
                continue;
            directories.push_back(disk);
            added = true;
        }
    }
    return added;
}

std::string disk_source_name(const std::string& host_path) {
    for (const ImageDisk& disk : disk_copies().disks) {
        const std::string& copy = disk.directory;
        if (host_path == copy) return disk.image;
        if (host_path.size() > copy.size() && host_path.compare(0, copy.size(), copy) == 0 &&
            host_path[copy.size()] == '/')
            return disk.image + host_path.substr(copy.size());
    }
    return host_path;
}

std::string disk_source_label(const std::string& directory) {
    const ImageDisk* disk = image_disk_of(directory);
    return disk != nullptr ? disk->label : std::string();
}

void remove_disk_copies() { remove_copy_root(); }

}  // namespace wf
