/*
 * Translates DOS paths to host paths through one process-wide drive map. A path is parsed into a
 * drive and components, which are then walked below the drive's root; each takes the spelling of
 * the host entry found or, from the first missing one on, a converted name. Links that are
 * followed must stay inside the root. Mapping a drive replaces its whole record and drops the kept
 * directories that shorten later walks. A: may instead hold a disk read in place, so its record
 * and the separate disk-in-drive setting have to change together.
 */
#include "dos/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "platform/code_page.h"
#include "platform/host_directory.h"
#include "platform/system.h"
#include "platform/unique_fd.h"

namespace wf {
namespace {

// Assigning a new record also resets the current directory to the root and gives up this record's
// share of the open root descriptor.
struct Drive {
    std::string root;       // absolute host directory; empty when not mapped
    // Empty for a drive created on use until a path on it is first mapped.
    std::string real_root;  // root with its links resolved, taken once per mapping
    bool created_on_use = false;
    bool made = false;                 // the created-on-use directory is there
    std::vector<std::string> current;  // current directory, its components' DOS names
    // The root held open, so that every operation below the drive starts from the directory
    // that was mapped, whatever its path names later. Shared: a drive's record is copied.
    std::shared_ptr<UniqueFd> root_fd;
};

struct DriveMap {
    std::array<Drive, kDriveCount> drives;
    int current = 0;
    std::vector<std::string> disks;
};

DriveMap& drive_map() {
    static DriveMap map;
    return map;
}

// Raised only by reset_drive_map; mapping or unmapping a single drive leaves it alone.
unsigned map_generation = 0;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The drive's index, 0 for A: to 25 for Z:, or -1 when the path does not begin with an ASCII
// letter and a colon.
int drive_letter_index(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return -1;
    char c = path[0];
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return -1;
}

// Returns an empty string when realpath fails, and callers then read the cause from errno. The
// path has to exist for this to succeed.
std::string real_path(const std::string& host_path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(host_path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The character after the root must be a slash, so "/srv/ab" is not taken to lie within "/srv/a".
// The root "/" needs its own case because it already ends in that slash.
bool is_within(const std::string& path, const std::string& root) {
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// Makes each prefix in turn: "/a/b" gives "" (skipped), "/a", then "/a/b". Prefixes that already
// exist are passed over by way of EEXIST.
int make_directories(const std::string& host_path) {
    std::string partial;
    std::size_t start = 0;
    while (start <= host_path.size()) {
        std::size_t end = host_path.find('/', start);
        if (end == std::string::npos) end = host_path.size();
        partial = host_path.substr(0, end);
        if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return errno;
        start = end + 1;
    }
    return 0;
}

// Splits a DOS path into its drive and the components of its absolute directory path on that
// drive, with "." and ".." taken. Returns 0 or an error number.
int parse_dos_path(const std::string& dos_path, int& drive, std::vector<std::string>& components) {
    // The host calls take C strings, which would end at an embedded NUL and so name another path.
    if (dos_path.find('\0') != std::string::npos) return EINVAL;
    DriveMap& map = drive_map();
    drive = drive_letter_index(dos_path);
    std::size_t pos = 0;
    if (drive >= 0) {
        pos = 2;
    } else {
        drive = map.current;
    }
    components.clear();
    // Without a leading separator the path continues from the current directory of its own drive,
    // not of the selected one: with C: in \APP, "C:X" gives APP, X even while D: is selected.
    if (pos >= dos_path.size() || !is_separator(dos_path[pos]))
        components = map.drives[drive].current;
    while (pos < dos_path.size()) {
        while (pos < dos_path.size() && is_separator(dos_path[pos])) ++pos;
        std::size_t end = pos;
        while (end < dos_path.size() && !is_separator(dos_path[end])) ++end;
        std::string part = dos_path.substr(pos, end - pos);
        pos = end;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." that would climb above the drive's root is an error, not ignored. With APP as
            // the current directory, "..\DATA" gives DATA, but "..\..\DATA" fails here.
            if (components.empty()) return EACCES;
            components.pop_back();
            continue;
        }
        components.push_back(part);
    }
    return 0;
}

// Directories found on the way to a path, by drive and the match keys of their DOS names, with
// their host spellings: a script's FILE lines resolve one path after another in the same few
// directories. Only directories found by name with no link among them are kept, for the run:
// its own changes that could alter them (a directory made, an entry removed, a program run)
// drop them all. A kept directory is taken only when its path still leads to the directory
// that was found (its device and inode), with which the look-up of the last component starts.
struct KeptDirectory {
    std::vector<std::string> host_names;
    dev_t device = 0;
    ino_t inode = 0;
};

// The listings generation for which the entries hold; kept_directories compares it on each access
// and clears the map when it has moved on.
struct KeptDirectories {
    unsigned listings_generation = 0;
    std::unordered_map<std::string, KeptDirectory> by_key;
};

// On reaching this number the whole map is cleared, which costs only new look-ups.
constexpr std::size_t kMostKeptDirectories = 4096;

KeptDirectories& kept_directories() {
    static KeptDirectories kept;
    if (kept.listings_generation != host_listings_generation()) {
        kept.by_key.clear();
        kept.listings_generation = host_listings_generation();
    }
    return kept;
}

// Builds the key from the first `count` components: drive 2 with APP and DATA gives "C", a
// backslash, APP's match key, a backslash and DATA's. Match keys let different spellings of one
// name share an entry.
std::string directory_key(int drive, const std::vector<std::string>& components,
                          std::size_t count) {
    std::string key(1, static_cast<char>('A' + drive));
    for (std::size_t i = 0; i < count; ++i) {
        key += '\\';
        key += name_match_key(components[i]);
    }
    return key;
}

// map_components for the disk read in place in drive A:: each component found in the disk's own
// listing (no links there, nothing kept here: the disk's listings are kept below).
int map_in_place_components(const std::string& root, std::vector<std::string>& components,
                            std::string& host, LastComponent* last) {
    std::string path = root;
    bool existing = true;
    if (last != nullptr) last->exists = false;
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::string& component = components[i];
        struct stat status;
        // After the first missing component nothing below it is looked up, and the rest get
        // converted names. A missing path is therefore still a success, with `last->exists` false.
        std::string name = existing ? find_drive_host_entry(path, component, &status) : "";
        if (name.empty()) {
            existing = false;
            component = dos_name_to_host(component);
        } else {
            component = name;
            if (i + 1 == components.size() && last != nullptr)
                last->exists = true, last->status = status;
        }
        path = join_host_path(path, component);
    }
    host = path;
    return 0;
}

// The host path of a parsed DOS path. `components` receive their host spellings: that of the
// entry found for each that exists, dos_name_to_host's for the others. `last`, when given,
// receives the lstat of the last component and whether it exists.
int map_components(int drive_index, std::vector<std::string>& components, std::string& host,
                   bool follow_last_link = true, LastComponent* last = nullptr) {
    Drive& drive = drive_map().drives[drive_index];
    if (drive.root.empty()) return ENOENT;
    // Comes before the steps below, which call realpath and stat on the root as a host directory;
    // a disk read in place is looked up through find_drive_host_entry instead.
    if (drive_index == 0 && !disk_in_drive().empty())
        return map_in_place_components(drive.root, components, host, last);
    if (drive.created_on_use && !drive.made) {
        if (int error = make_directories(drive.root)) return error;
        drive.made = true;
    }
    // Has to follow the creation above, because realpath fails for a directory that is not there
    // yet.
    if (drive.real_root.empty()) {
        drive.real_root = real_path(drive.root);
        if (drive.real_root.empty()) return errno;
    }
    const std::string& root = drive.real_root;
    std::string path = root;
    // The last component is left out, since only the directories leading to it are kept:
    // C:\APP\DATA\X.TXT has two.
    const std::size_t directories = components.empty() ? 0 : components.size() - 1;
    std::string key;
    std::size_t first = 0;
    struct stat directory_status;
    if (directories > 0) {
        key = directory_key(drive_index, components, directories);
        KeptDirectories& kept = kept_directories();
        auto found = kept.by_key.find(key);
        if (found != kept.by_key.end()) {
            std::string kept_path = root;
            for (const std::string& name : found->second.host_names)
                kept_path = join_host_path(kept_path, name);
            // The path alone is not enough: a directory renamed or replaced outside the program
            // would still answer to it. On success directory_status is also filled for the look-up
            // of the last component.
            if (stat(kept_path.c_str(), &directory_status) == 0 &&
                directory_status.st_dev == found->second.device &&
                directory_status.st_ino == found->second.inode) {
                // Overwrites only the directory components; the last keeps its DOS spelling, and
                // the loop below starts with it.
                std::copy(found->second.host_names.begin(), found->second.host_names.end(),
                          components.begin());
                first = directories;
                path = std::move(kept_path);
            } else {
                // The entry is stale, so the walk starts again from the root and may record a new
                // one under the same key.
                kept.by_key.erase(found);
            }
        }
    }
    bool existing = true;
    // Records a directory only after a full walk from the root, as a hit is already in the map.
    bool keep = first == 0 && directories > 0;
    if (last != nullptr) last->exists = false;
    for (std::size_t i = first; i < components.size(); ++i) {
        std::string& component = components[i];
        const bool is_last = i + 1 == components.size();
        bool is_link = false;
        struct stat status;
        if (existing) {
            // directory_status is passed only after a hit, the one case in which it has been
            // filled.
            std::string name = find_host_entry(path, component, &is_link, &status,
                                               is_last && first > 0 ? &directory_status : nullptr);
            if (name.empty()) {
                existing = false;
            } else {
                component = name;
                if (is_last && last != nullptr) last->exists = true, last->status = status;
            }
        }
        // A missing directory has no device or inode to check later, and one reached through a
        // link could come to lead elsewhere, so neither is kept.
        if (!existing || (!is_last && is_link)) keep = false;
        if (!existing) component = dos_name_to_host(component);
        std::string next = join_host_path(path, component);
        bool follow = follow_last_link || !is_last;
        // A link in the middle of the path is followed whatever the caller asked; follow_last_link
        // decides only about the last one. The resolved target must lie within the root, otherwise
        // the path is refused with EACCES.
        if (existing && follow && is_link) {
            next = real_path(next);
            if (next.empty() || !is_within(next, root)) return EACCES;
        }
        path = next;
        // Reached just after the last directory was looked up, so `status` still describes that
        // directory. The final component is still unresolved here and is removed from the copied
        // names.
        if (keep && i + 1 == directories) {
            KeptDirectories& kept = kept_directories();
            if (kept.by_key.size() >= kMostKeptDirectories) kept.by_key.clear();
            std::vector<std::string> names(components.begin(), components.end());
            names.pop_back();  // the last component
            kept.by_key.insert_or_assign(
                key, KeptDirectory{std::move(names), status.st_dev, status.st_ino});
        }
    }
    host = path;
    return 0;
}

// The part of a host path below its drive's root ("" for the root itself).
std::string below_root(const std::string& host, const std::string& root) {
    if (host.size() <= root.size()) return {};
    // With root "/srv/c", "/srv/c/app/x" gives "app/x". The root "/" has no further slash to skip,
    // so only one character is cut.
    return host.substr(root == "/" ? 1 : root.size() + 1);
}

int resolve(const std::string& dos_path, int& drive, std::vector<std::string>& components,
            std::string& host_path, bool follow_last_link = true, LastComponent* last = nullptr) {
    int error = parse_dos_path(dos_path, drive, components);
    if (error == 0) {
        error = map_components(drive, components, host_path, follow_last_link, last);
    }
    // The public functions that parse a path come through here, so the last error is set in one
    // place as well as returned.
    if (error != 0) set_last_error(error);
    return error;
}

}  // namespace

// Works on the text alone: "C:\APP\READ.ME" gives "C:", "\APP\", "READ" and ".ME". The directory
// keeps its trailing separator and the extension its dot, so the four parts joined give the path
// back.
DosPathParts split_dos_path(const std::string& path) {
    DosPathParts parts;
    std::size_t pos = 0;
    if (drive_letter_index(path) >= 0) {
        parts.drive = path.substr(0, 2);
        pos = 2;
    }
    std::size_t last_separator = path.find_last_of("\\/");
    std::size_t name_start = pos;
    if (last_separator != std::string::npos && last_separator >= pos) {
        parts.directory = path.substr(pos, last_separator + 1 - pos);
        name_start = last_separator + 1;
    }
    std::string file = path.substr(name_start);
    std::size_t dot = file.rfind('.');
    // The names "." and ".." are directories, so their dots do not start an extension. Otherwise
    // the last dot counts: "A.B.C" splits into "A.B" and ".C".
    if (dot == std::string::npos || file == "." || file == "..") {
        parts.name = file;
    } else {
        parts.name = file.substr(0, dot);
        parts.extension = file.substr(dot);
    }
    return parts;
}

int map_drive(int index, const std::string& host_directory) {
    if (index < 0 || index >= kDriveCount || host_directory.empty()) return EINVAL;
    // Cleared first, so that an ordinary directory mapped to A: is not looked up as a disk read in
    // place.
    if (index == 0) set_disk_in_drive({});
    if (index == 0 && is_deferred_disk(host_directory)) {
        // The name serves as root and real_root unchanged, with no realpath or directory test. The
        // disk is put in the drive only after the record is there.
        drive_map().drives[0] = Drive{host_directory, host_directory, false, false, {}, {}};
        set_disk_in_drive(host_directory);
        forget_resolved_directories();
        return 0;
    }
    std::string root = real_path(host_directory);
    if (root.empty()) return errno;
    struct stat st;
    if (stat(root.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    drive_map().drives[index] = Drive{root, root, false, false, {}, {}};
    forget_resolved_directories();
    return 0;
}

void map_drive_created_on_use(int index, const std::string& host_directory) {
    if (index < 0 || index >= kDriveCount || host_directory.empty()) return;
    if (index == 0) set_disk_in_drive({});
    // Nothing is checked or created yet. real_root stays empty until map_components makes the
    // directory and resolves it.
    drive_map().drives[index] = Drive{host_directory, {}, true, false, {}, {}};
    forget_resolved_directories();
}

void unmap_drive(int index) {
    if (index >= 0 && index < kDriveCount) drive_map().drives[index] = Drive{};
    if (index == 0) set_disk_in_drive({});
    forget_resolved_directories();
}

void forget_resolved_directories() { kept_directories().by_key.clear(); }

// Gives the root as mapped, which for a drive created on use may not exist yet. Empty means
// unmapped or out of range, and drive_exists relies on that.
std::string drive_host_directory(int index) {
    if (index < 0 || index >= kDriveCount) return {};
    return drive_map().drives[index].root;
}

bool drive_is_created_on_use(int index) {
    return index >= 0 && index < kDriveCount && drive_map().drives[index].created_on_use;
}

bool drive_exists(int index) { return !drive_host_directory(index).empty(); }

int current_drive() { return drive_map().current; }

int select_drive(int index) {
    if (!drive_exists(index)) {
        set_last_error(ENOENT);
        return -1;
    }
    drive_map().current = index;
    return 0;
}

// An index out of range stands for the selected drive. The drive's root gives "C:\" with its
// backslash, while a directory below it has none at the end: "C:\APP".
std::string get_current_directory(int drive) {
    DriveMap& map = drive_map();
    if (drive < 0 || drive >= kDriveCount) drive = map.current;
    std::string path(1, static_cast<char>('A' + drive));
    path += ":\\";
    const std::vector<std::string>& components = map.drives[drive].current;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) path += '\\';
        path += components[i];
    }
    return path;
}

int change_directory(const std::string& dos_path) {
    int drive = 0;
    std::vector<std::string> components;
    std::string host;
    if (resolve(dos_path, drive, components, host) != 0) return -1;
    struct stat st;
    // resolve also succeeds for paths that do not exist, so the directory has to be checked here.
    // A file in its place is reported as ENOENT too.
    if (stat_drive_host_path(host, st) != 0 || !S_ISDIR(st.st_mode)) {
        set_last_error(ENOENT);
        return -1;
    }
    // Kept as DOS names: the host's spelling of each is found again when it is used.
    for (std::string& component : components) component = host_name_to_dos(component);
    // Changes the directory of the drive named in the path without selecting that drive.
    drive_map().drives[drive].current = components;
    return 0;
}

int resolve_dos_path(const std::string& dos_path, std::string& host_path) {
    int drive = 0;
    std::vector<std::string> components;
    return resolve(dos_path, drive, components, host_path);
}

int resolve_dos_path_keep_link(const std::string& dos_path, std::string& host_path) {
    int drive = 0;
    std::vector<std::string> components;
    return resolve(dos_path, drive, components, host_path, false);
}

int resolve_drive_path(const std::string& dos_path, DrivePath& path, bool follow_last_link,
                       LastComponent* last) {
    std::vector<std::string> components;
    int error = resolve(dos_path, path.drive, components, path.host, follow_last_link, last);
    // Read after resolve, which fills real_root on the first use of a drive created on use.
    if (error == 0) path.relative = below_root(path.host, drive_map().drives[path.drive].real_root);
    return error;
}

// Opens the root on first request and lends the descriptor: the drive's record owns it, so callers
// must not close it. Failures are reported through errno, not the last error.
int drive_root_descriptor(int index) {
    if (index < 0 || index >= kDriveCount) {
        errno = EINVAL;
        return -1;
    }
    Drive& drive = drive_map().drives[index];
    if (drive.root_fd == nullptr) {
        // True for an unmapped drive and also for one created on use before a path on it has been
        // resolved.
        if (drive.real_root.empty()) {
            errno = ENOENT;
            return -1;
        }
        UniqueFd fd(::open(drive.real_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) return -1;
        drive.root_fd = std::make_shared<UniqueFd>(std::move(fd));
    }
    return drive.root_fd->get();
}

void set_disk_directories(const std::vector<std::string>& host_directories) {
    drive_map().disks = host_directories;
}

const std::vector<std::string>& disk_directories() { return drive_map().disks; }

std::string distribution_disk_name(const std::string& host_path) {
    const DeferredDisks& deferred = deferred_disks();
    return deferred.name != nullptr ? deferred.name(host_path) : host_path;
}

namespace {

// The DOS path below the disk's root: without its drive and leading separators.
std::string path_on_disk(const std::string& file_name) {
    std::size_t at = drive_letter_index(file_name) >= 0 ? 2 : 0;
    while (at < file_name.size() && is_separator(file_name[at])) ++at;
    return file_name.substr(at);
}

}  // namespace

// Leaves the disk mapped in A: even when the file proves not to be there; switch_distribution_disk
// restores the earlier record.
bool map_disk_holding(const std::string& disk, const std::string& file_name) {
    const DeferredDisks& deferred = deferred_disks();
    // Only 0 rules the disk out without mapping it. With -1, as when no `holds` function is set,
    // the disk is mapped and searched.
    const int held = deferred.holds != nullptr ? deferred.holds(disk, path_on_disk(file_name)) : -1;
    if (held == 0 || map_drive(0, disk) != 0) return false;
    // A bare name is looked for on A:, where the fresh mapping has made the root the current
    // directory: "SETUP.EXE" becomes "A:SETUP.EXE".
    const std::string name = drive_letter_index(file_name) >= 0 ? file_name : "A:" + file_name;
    std::string host;
    struct stat st;
    return resolve_dos_path(name, host) == 0 && stat_drive_host_path(host, st) == 0 &&
           S_ISREG(st.st_mode);
}

bool switch_distribution_disk(const std::string& file_name) {
    DriveMap& map = drive_map();
    // A copy, because each try replaces the record; it keeps the current directory and shares the
    // open root descriptor.
    Drive saved = map.drives[0];
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::string> candidates;
        // The disk already in the drive is tried first. The candidates are copies, so replacing
        // A:'s record or refreshing the list does not disturb them.
        if (!saved.root.empty()) candidates.push_back(saved.root);
        candidates.insert(candidates.end(), map.disks.begin(), map.disks.end());
        for (const std::string& candidate : candidates)
            if (map_disk_holding(candidate, file_name)) return true;
        // A disk added to a folder of images while the prompt waited is taken too.
        const DeferredDisks& deferred = deferred_disks();
        // The second pass takes place only when the refresh reports a change.
        if (deferred.refresh == nullptr || !deferred.refresh(map.disks)) break;
    }
    map.drives[0] = saved;
    // Must agree with the restored record, since map_components uses this setting to choose how A:
    // is read.
    set_disk_in_drive(is_deferred_disk(saved.root) ? saved.root : std::string());
    forget_resolved_directories();
    return false;
}

void reset_drive_map() {
    drive_map() = DriveMap{};
    set_disk_in_drive({});
    forget_resolved_directories();
    // Lies outside DriveMap, so the reset above does not set it back and each reset gives a new
    // number.
    ++map_generation;
}

unsigned drive_map_generation() { return map_generation; }

}  // namespace wf
