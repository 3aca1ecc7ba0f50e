// The drives of a run as its undo reaches them: every step of an undo, an uninstallation and
// the clean-up of a killed undo goes through the drive's root descriptor with the confinement of
// an installation (open_beneath_root, dos/drive_access.h), so that a directory swapped for a
// link while the undo runs cannot lead it out of the drive. The drives are locked as an
// installation locks them (dos/drive_locks.h), without waiting. Paths are the journal's host
// paths; each is found below the root of the drive it was recorded on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "platform/unique_fd.h"

namespace wf {

// A journal's path below one of its drives.
struct DrivePlace {
    int root_fd = -1;
    const std::string* root = nullptr;
    std::string directory;  // below the root, "" for the root itself
    std::string name;       // "" for the root itself
};

class UndoDrives {
  public:
    // Opens and locks the drives of `drives` but A:. Returns 0, or an error number with `busy`
    // naming the directory concerned (EWOULDBLOCK: another run holds it). A drive that is gone
    // is passed.
    int open(const std::map<char, std::string>& drives, std::string& busy);
    // The drive `host_path` lies on and its place there; false when it is below none (or has a
    // "." or ".." component).
    bool locate(const std::string& host_path, DrivePlace& place) const;

  private:
    struct Drive {
        std::string root;
        UniqueFd fd;
    };
    std::vector<Drive> drives_;
    std::vector<UniqueFd> locks_;
};

// What is at a place now (a link is not followed). `fingerprint` gets its size and time.
enum class EntryType { Missing, File, Directory, Other, Unreachable };
EntryType entry_type(const DrivePlace& place, FileFingerprint* fingerprint = nullptr);
// The same, with the content print of `fingerprint` filled in for a file (file_content_print).
EntryType entry_type_with_content(const DrivePlace& place, FileFingerprint& fingerprint);

// Whether the file at the place holds the bytes of `backup` (a file in the state directory).
bool holds_backup_bytes(const DrivePlace& place, const std::string& backup);
// The name beside a place that a restore writes first, and the name itself.
std::string restore_temporary_name(const DrivePlace& place);
// Copies a backup over the place (its restore_temporary_name first, created anew, then a
// rename), with the mode and modification time it had. Returns 0 or an error number (EEXIST
// when the temporary name is taken).
int restore_backup(const std::string& backup, const DrivePlace& place, unsigned mode,
                   int64_t mtime_ns);
// Removes a file (not a directory) or an empty directory. Return 0 or an error number
// (ENOTEMPTY for a directory with entries).
int remove_file(const DrivePlace& place);
int remove_empty_directory(const DrivePlace& place);
// Removes the file `name` beside the place when there is one (a temporary name the journal
// names). Returns 0 or an error number.
int remove_file_beside(const DrivePlace& place, const std::string& name);
// Sets a directory's modification time. Returns 0 or an error number.
int set_directory_time(const DrivePlace& place, int64_t mtime_ns);

}  // namespace wf
