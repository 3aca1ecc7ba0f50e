// The one way into a drive for every change: descriptors opened beneath the drive's root, the
// lock that keeps one installation at a time on a drive, and the journal record of each change
// before it takes effect.
//
// Confinement: a DOS path is looked up by name (dos_path.h), then opened again from the drive's
// root descriptor with openat2(RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS), or, where the kernel
// lacks openat2 or refuses an absolute link, by a walk of O_NOFOLLOW opens that follows each link
// itself. Either way a link swapped in at any moment cannot lead out of the drive; links that
// stay inside keep working.
//
// The journal: every change below a drive passes note_drive_change before it takes effect, with
// the directory that holds the entry open and the entry's name in it; note_drive_change hands it
// to the install journal (journal.h), whose refusal stops the change. The kinds: a directory
// made, a file created where nothing was, a file replaced, a system file rewritten, an entry's
// attributes, permission bits or time stamp changed, an entry removed. Installed files and
// system files arrive through file_replacement.h, the rest through files.h; a new kind of change
// needs a call there and nowhere else.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "dos/dos_path.h"
#include "platform/unique_fd.h"

namespace wf {

// Opens `relative` (a path below the root of mapped drive `drive`; "" for the root) with open(2)
// flags and mode. Links that stay inside the drive are followed, except in the last component
// when the flags hold O_NOFOLLOW; "..", an absolute name or a link that leads out is refused
// with EACCES. Returns a descriptor or -1 with errno set.
int open_beneath(int drive, const std::string& relative, int flags, mode_t mode = 0);
// The same by the walk of no-follow opens alone, which open_beneath takes where the kernel lacks
// openat2 or refuses an absolute link (and which tests of the walk call directly).
int open_beneath_by_walk(int drive, const std::string& relative, int flags, mode_t mode = 0);
// The same beneath any directory held open as `root_fd` whose host path is `root` (the undo,
// which opens the drives its journal names rather than the drive map of the process).
int open_beneath_root(int root_fd, const std::string& root, const std::string& relative, int flags,
                      mode_t mode = 0);

enum class DriveChangeKind {
    CreateDirectory,
    CreateFile,
    CreateTemporary,  // a temporary name of the run's own, renamed or removed later
    ReplaceFile,
    RewriteSystemFile,
    ChangeStatus,
    Remove,
};

// The directory that holds an entry to be changed, opened beneath its drive's root, and the
// entry's name in it.
struct DriveEntry {
    int drive = -1;
    UniqueFd directory;
    std::string name;
    std::string host_path;
    std::string relative;  // the entry below the drive's root
};
// Opens the directory of the entry a DOS path names for a change (a link in the last component
// is followed when `follow_last_link`, else the link itself is the entry). Drive A:, the
// distribution disk, is never changed (EROFS). Takes the drive locks first. Returns 0 or an
// error number (also the last error); EEXIST for a drive's root.
int open_drive_entry(const std::string& dos_path, DriveEntry& entry, bool follow_last_link);
// The same for a path resolved already.
int open_drive_entry(DrivePath path, DriveEntry& entry);
// Records a change to `entry` before it is made; 0 to go ahead, else the error number that kept
// the record from being written (the change must not be made then).
int note_drive_change(DriveChangeKind kind, const DriveEntry& entry);
// The same for an entry known by its host path only (a temporary file about to be made).
int note_drive_change(DriveChangeKind kind, const std::string& host_path);
// Who records the changes (the install journal, which lives above this layer): returns 0 to let
// the change go ahead, else the error number that kept the record from being written. Without
// one, changes are made unrecorded.
using DriveChangeRecorder = int (*)(DriveChangeKind kind, const std::string& host_path);
void set_drive_change_recorder(DriveChangeRecorder recorder);
// A file the run wrote is whole at `host_path` (or about to take that name): `fd` is open on it
// for reading, and `mtime_ns` its time stamp (-1: the one it has now). `size`, when not
// negative, is its length as the writer left it, and `mtime_ns` the stamp the writer has set
// already: only its bytes need to be read then. The journal records what the file holds, so
// that an undo knows it as the run's own even after a kill.
using FinishedFileRecorder = void (*)(const std::string& host_path, int fd, int64_t mtime_ns,
                                      int64_t size);
void set_finished_file_recorder(FinishedFileRecorder recorder);
void note_file_finished(const std::string& host_path, int fd, int64_t mtime_ns = -1,
                        int64_t size = -1);

// One installation at a time per drive: the locks of drive_locks.h on the root directory of
// every mapped drive but A:, taken together at the first change a run makes and held until the
// process ends. Returns 0 or an error number.
int lock_drives_for_writing();
// Whether this process holds the locks (so no other installation writes its drives).
bool drives_locked();
// Told when a drive is in use by another run: once before the run waits for it (waiting true)
// and once when it is free (waiting false). The handler may end the program instead of waiting.
using DriveBusyHandler = std::function<void(int drive, bool waiting)>;
DriveBusyHandler set_drive_busy_handler(DriveBusyHandler handler);
// Releases the locks (tests that play two runs in one process; a run never does).
void unlock_drives_for_tests();

}  // namespace wf
