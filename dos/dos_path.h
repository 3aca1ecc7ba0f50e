// DOS drives and paths over host directories: the drive map, the current drive and directory
// of each drive, and the one translation of a DOS path into a host path.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "dos/disk_in_place.h"

namespace wf {

constexpr int kDriveCount = 26;  // A to Z

// The parts of a DOS path as the DOS C library splits them ("C:\APP\SETUP.EXE" gives "C:",
// "\APP\", "SETUP", ".EXE"). Any part may be empty.
struct DosPathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};
DosPathParts split_dos_path(const std::string& path);

// Maps drive `index` (0 for A) to an existing host directory, or drive A: to a deferred disk
// read in place. Returns 0 or an error number (ENOENT, ENOTDIR, EINVAL for a bad index).
int map_drive(int index, const std::string& host_directory);
// Maps drive `index` to a directory that is created (with its parents) when first used.
void map_drive_created_on_use(int index, const std::string& host_directory);
void unmap_drive(int index);
// The host directory a drive stands for; empty when the drive is not mapped.
std::string drive_host_directory(int index);
// Whether the drive was mapped by the defaults rather than by the user.
bool drive_is_created_on_use(int index);

// Whether drive `index` (0 for A) is mapped.
bool drive_exists(int index);
// The current DOS drive (0 for A).
int current_drive();
// Makes drive `index` current. Returns 0, or -1 when the drive does not exist.
int select_drive(int index);
// The current directory of a drive (-1: the current drive) as a full DOS path: "C:\APP"
// ("C:\" at the root).
std::string get_current_directory(int drive = -1);
// Changes the current directory of the drive the path names (the current drive without a
// letter); does not change the current drive. Returns 0, or -1 with the last error set.
int change_directory(const std::string& dos_path);

// Turns a DOS path (absolute "C:\X\Y", drive-relative "C:Y", rooted "\X" or relative to the
// current directory; '/' and '\' both separate) into a host path. Existing components are
// found without regard to ASCII case; a component that does not exist keeps its spelling.
// "." and ".." are taken as DOS does. A path that would leave its drive's directory, through
// "..", or through a symbolic link pointing outside it, is refused with EACCES. Returns 0 or an
// error number (also stored as the last error); `host_path` is set only on success.
int resolve_dos_path(const std::string& dos_path, std::string& host_path);

// As resolve_dos_path, but a symbolic link in the last component is not followed: the host
// path names the link itself.
int resolve_dos_path_keep_link(const std::string& dos_path, std::string& host_path);

// A resolved DOS path as its drive sees it: what the operations of drive_access.h open through
// the drive's root descriptor.
struct DrivePath {
    int drive = -1;
    std::string relative;  // below the drive's root in the host's spelling; "" for the root
    std::string host;      // the same as a host path, for listings and messages
};
// What the look-up found of a path's last component.
struct LastComponent {
    bool exists = false;
    struct stat status {};  // its lstat, when it exists
};
// As resolve_dos_path (or resolve_dos_path_keep_link when follow_last_link is false); `last`,
// when given, receives what was found of the last component on the way.
int resolve_drive_path(const std::string& dos_path, DrivePath& path, bool follow_last_link = true,
                       LastComponent* last = nullptr);
// Drops the directories kept from earlier look-ups, after a change that may alter them.
void forget_resolved_directories();
// The root directory of a mapped drive, held open from its first use for as long as the
// mapping lasts; -1 with errno set when it cannot be opened.
int drive_root_descriptor(int drive);

// The distribution disks: the directories given on the command line, in order. Drive A: stands
// for the disk in use.
void set_disk_directories(const std::vector<std::string>& host_directories);
const std::vector<std::string>& disk_directories();
// Looks for `file_name` (a name on the distribution drive, such as "INSTALL.002") in the disk
// directory in use first (the user may have swapped the medium behind it), then in each listed
// disk directory; the first that holds it becomes drive A:. Returns true when found.
bool switch_distribution_disk(const std::string& file_name);
// Maps drive A: to the listed disk `disk` when it holds `file_name`, as the search above does
// for each disk it tries. Returns true when mapped.
bool map_disk_holding(const std::string& disk, const std::string& file_name);

// The disks that are files (DeferredDisks, disk_in_place.h) are read in place: drive A: holding
// one has the host path of the disk's directory, which exists only while a program runs.
// The user's name for a host path on a disk (DeferredDisks::name); the path itself without one.
std::string distribution_disk_name(const std::string& host_path);

// Forgets every mapping and the disk directories (and the drive locks), makes A: current and
// every current directory the root. The deferred disks' operations stay (disk_in_place.h).
void reset_drive_map();
// Counts the resets of the drive map, so that what was taken for a map (the drive locks of
// drive_access.h) is dropped with it.
unsigned drive_map_generation();
// The same, for tests: map C: to a temporary directory afterwards with map_drive(2, dir).
inline void reset_drive_map_for_tests() { reset_drive_map(); }

}  // namespace wf
