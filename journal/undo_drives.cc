/*
 * Finds the files of a run again below its drives and inspects, removes or restores them there.
 * open() opens and locks the drive roots; locate() then splits a host path into root descriptor,
 * directory and name. The resulting place borrows from the UndoDrives object and must not outlive
 * it. The functions that take a place open its directory anew beneath the root and do not follow a
 * symbolic link in the last name, so a path rearranged since the installation does not lead them
 * out of the drive.
 */
#include "journal/undo_drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/drive_access.h"
#include "dos/drive_locks.h"
#include "journal/journal_store.h"

namespace wf {
namespace {

// Fixed, so that the next undo can work out the name of a temporary file left by a killed one.
constexpr const char* kRestoreSuffix = ".wrenfold-undo";

timespec timespec_of(int64_t ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // Division truncates toward zero, so times before 1970 leave a negative remainder, which the
    // kernel rejects. For -1 ns the result becomes -1 s and 999,999,999 ns.
    if (t.tv_nsec < 0) {
        t.tv_nsec += 1'000'000'000;
        --t.tv_sec;
    }
    return t;
}

bool has_dot_component(const std::string& relative) {
    std::size_t start = 0;
    // `<=` gives a trailing slash its own empty last part: "a/" is refused, as are "a//b" and an
    // empty path.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string_view part(relative.data() + start, end - start);
        if (part == "." || part == ".." || part.empty()) return true;
        start = end + 1;
    }
    return false;
}

// The directory of the place, opened beneath the drive's root (a descriptor the caller owns),
// or -1 with errno set: EACCES where the way leads out of the drive.
int open_directory(const DrivePlace& place) {
    // A duplicate, so the caller can close the result in either case without closing the drive's
    // root.
    if (place.directory.empty()) return fcntl(place.root_fd, F_DUPFD_CLOEXEC, 0);
    return open_beneath_root(place.root_fd, *place.root, place.directory, O_PATH | O_DIRECTORY);
}

int open_file(const DrivePlace& place, int flags) {
    UniqueFd directory(open_directory(place));
    if (!directory.valid()) return -1;
    return openat(directory.get(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

int set_times(int fd, int64_t mtime_ns) {
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = timespec_of(mtime_ns);
    return futimens(fd, times) == 0 ? 0 : errno;
}

// The caller removes the file if this fails after creating it. EEXIST means that it was not
// created here.
int copy_into(int in, int directory, const std::string& temporary, unsigned mode,
              int64_t mtime_ns) {
    UniqueFd out(openat(directory, temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out.valid()) return errno;
    int error = copy_descriptor(in, out.get());
    // The file is private (0600) until its content is complete. The time is set after the copying,
    // since writing would change it, and the data is flushed before the caller renames the file
    // into place.
    if (error == 0 && fchmod(out.get(), static_cast<mode_t>(mode & 07777)) != 0) error = errno;
    if (error == 0) error = set_times(out.get(), mtime_ns);
    if (error == 0 && fdatasync(out.get()) != 0) error = errno;
    return error;
}

bool same_bytes(int a, int b) {
    char left[65536];
    char right[65536];
    for (;;) {
        const ssize_t got = ::read(a, left, sizeof left);
        if (got < 0) return false;
        ssize_t have = 0;
        // A read may return less than asked for, so the second file is read until it has as many
        // bytes as the first gave; only then can the two blocks be compared.
        while (have < got) {
            const ssize_t more = ::read(b, right + have, static_cast<std::size_t>(got - have));
            if (more <= 0) return false;
            have += more;
        }
        // The first file has ended; they are equal only if the second has no byte left either.
        if (got == 0) return ::read(b, right, 1) == 0;
        if (std::memcmp(left, right, static_cast<std::size_t>(got)) != 0) return false;
    }
}

}  // namespace

int UndoDrives::open(const std::map<char, std::string>& drives, std::string& busy) {
    std::vector<std::string> roots;
    for (const auto& [letter, root] : drives) {
        // Letter A is not opened, so locate() finds no place for changes below its root unless
        // another drive covers them.
        if (letter == 'A') continue;
        UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) {
            if (errno == ENOENT) continue;
            busy = root;
            return errno;
        }
        roots.push_back(root);
        drives_.push_back(Drive{root, std::move(fd)});
    }
    std::size_t failed = 0;
    if (int error = lock_directory_roots(roots, nullptr, true, locks_, failed)) {
        // `failed` indexes the roots opened here, not the map, which may hold skipped drives.
        busy = roots[failed];
        return error;
    }
    return 0;
}

bool UndoDrives::locate(const std::string& host_path, DrivePlace& place) const {
    for (const Drive& drive : drives_) {
        const std::string& root = drive.root;
        std::size_t length = root.size();
        while (length > 1 && root[length - 1] == '/') --length;
        // Trailing slashes of the root are ignored. A shorter host path fails this comparison,
        // which keeps the index below within the string.
        if (host_path.compare(0, length, root, 0, length) != 0) continue;
        if (host_path.size() == length) {
            place = DrivePlace{drive.fd.get(), &drive.root, "", ""};
            return true;
        }
        // The match must end at a component: root /d/c covers /d/c/GAME/A.EXE (directory "GAME",
        // name "A.EXE") but not /d/cd/A.EXE.
        if (host_path[length] != '/') continue;
        const std::string relative = host_path.substr(length + 1);
        if (has_dot_component(relative)) return false;
        const std::size_t slash = relative.rfind('/');
        place.root_fd = drive.fd.get();
        place.root = &drive.root;
        place.directory = slash == std::string::npos ? "" : relative.substr(0, slash);
        place.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        return true;
    }
    return false;
}

EntryType entry_type(const DrivePlace& place, FileFingerprint* fingerprint) {
    UniqueFd directory(open_directory(place));
    // A missing parent directory means that the entry is missing too. Other errors say nothing
    // about the entry and so must not pass for Missing, which the undo counts as done.
    if (!directory.valid()) return errno == ENOENT ? EntryType::Missing : EntryType::Unreachable;
    struct stat st;
    const char* name = place.name.empty() ? "" : place.name.c_str();
    // An empty name stands for the drive's root: the opened descriptor itself is examined.
    const int flags = place.name.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
    if (fstatat(directory.get(), name, &st, flags) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryType::Missing : EntryType::Unreachable;
    if (fingerprint != nullptr)
        *fingerprint = FileFingerprint{static_cast<uint64_t>(st.st_size), modification_time_ns(st)};
    if (S_ISREG(st.st_mode)) return EntryType::File;
    return S_ISDIR(st.st_mode) ? EntryType::Directory : EntryType::Other;
}

EntryType entry_type_with_content(const DrivePlace& place, FileFingerprint& fingerprint) {
    const EntryType type = entry_type(place, &fingerprint);
    if (type != EntryType::File) return type;
    // The entry may have been exchanged since the first look, so the type is checked again on the
    // open descriptor, and size, time and content print all come from it. O_NONBLOCK keeps the
    // open from waiting on a named pipe.
    UniqueFd file(open_file(place, O_RDONLY | O_NONBLOCK));
    struct stat st;
    if (!file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return EntryType::Unreachable;
    fingerprint = FileFingerprint{static_cast<uint64_t>(st.st_size), modification_time_ns(st),
                                  content_print(file.get(), static_cast<uint64_t>(st.st_size))};
    return EntryType::File;
}

bool holds_backup_bytes(const DrivePlace& place, const std::string& backup) {
    UniqueFd saved(::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    UniqueFd file(open_file(place, O_RDONLY | O_NONBLOCK));
    struct stat st;
    // A missing backup gives false too, so the caller goes on to its own check of the backup.
    if (!saved.valid() || !file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return same_bytes(saved.get(), file.get());
}

std::string restore_temporary_name(const DrivePlace& place) { return place.name + kRestoreSuffix; }

int restore_backup(const std::string& backup, const DrivePlace& place, unsigned mode,
                   int64_t mtime_ns) {
    UniqueFd in(::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in.valid()) return errno;
    UniqueFd directory(open_directory(place));
    if (!directory.valid()) return errno;
    const std::string temporary = restore_temporary_name(place);
    int error = copy_into(in.get(), directory.get(), temporary, mode, mtime_ns);
    if (error == EEXIST) return error;  // not ours to remove
    // The rename swaps the old file in at one stroke: a kill leaves either the present file or the
    // complete restored one, never half of it.
    if (error == 0 &&
        renameat(directory.get(), temporary.c_str(), directory.get(), place.name.c_str()) != 0)
        error = errno;
    if (error != 0) unlinkat(directory.get(), temporary.c_str(), 0);
    return error;
}

int remove_file(const DrivePlace& place) {
    UniqueFd directory(open_directory(place));
    if (!directory.valid()) return errno;
    struct stat st;
    if (fstatat(directory.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // Directories are refused; a symbolic link would be removed itself, not its target.
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return unlinkat(directory.get(), place.name.c_str(), 0) == 0 ? 0 : errno;
}

int remove_empty_directory(const DrivePlace& place) {
    if (place.name.empty()) return EBUSY;  // a drive's root stays
    UniqueFd directory(open_directory(place));
    if (!directory.valid()) return errno;
    if (unlinkat(directory.get(), place.name.c_str(), AT_REMOVEDIR) == 0) return 0;
    // Systems may report a directory with contents by either number; the caller tests for
    // ENOTEMPTY only.
    return errno == EEXIST ? ENOTEMPTY : errno;
}

int remove_file_beside(const DrivePlace& place, const std::string& name) {
    UniqueFd directory(open_directory(place));
    // Unlike in remove_file, absence counts as success here: the leftover may never have been
    // created.
    if (!directory.valid()) return errno == ENOENT ? 0 : errno;
    struct stat st;
    if (fstatat(directory.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode)) return EISDIR;
    return unlinkat(directory.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

int set_directory_time(const DrivePlace& place, int64_t mtime_ns) {
    // Opened for reading instead of through open_directory, because futimens does not accept an
    // O_PATH descriptor.
    UniqueFd directory(place.name.empty()
                           ? fcntl(place.root_fd, F_DUPFD_CLOEXEC, 0)
                           : open_beneath_root(place.root_fd, *place.root,
                                               place.directory.empty()
                                                   ? place.name
                                                   : place.directory + "/" + place.name,
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    if (!directory.valid()) return errno;
    return set_times(directory.get(), mtime_ns);
}

}  // namespace wf
