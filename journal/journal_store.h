// Where the install journals live and what may be done with the host files they name: the
// state directory ($XDG_STATE_HOME/wrenfold, never on a DOS drive), one directory per run with
// its journal and the backups of the files it replaced, and the host operations an undo takes
// back a change with. Paths here are host paths.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_format.h"
#include "platform/unique_fd.h"

namespace wf {

// $XDG_STATE_HOME/wrenfold when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/wrenfold; empty when neither is known.
std::string journal_state_directory();
// The directory of a run, its journal file and the backup of one change.
std::string run_directory(const std::string& run_id);
std::string run_journal_path(const std::string& run_id);
std::string run_backup_path(const std::string& run_id, long sequence);

// Whether the text can be a run's name (no '/', not "." or "..", not empty).
bool is_run_id(const std::string& text);
// The runs in the state directory, oldest first (their names sort by start time).
std::vector<std::string> list_runs();
// Reads and parses a run's journal. Returns 0 or an error number (EINVAL: not a journal).
int read_run(const std::string& run_id, RunJournal& journal);
// The bytes the run's backups take.
uint64_t run_backup_bytes(const std::string& run_id);
// Deletes the run's backups (not its journal), or the whole run. Return 0 or an error number.
int remove_run_backups(const std::string& run_id);
int remove_run(const std::string& run_id);

// A journal opened for the undo's own records, each written and flushed before it counts.
class JournalAppender {
  public:
    ~JournalAppender();
    int open(const std::string& run_id);  // 0 or an error number
    int append(const std::string& line);  // 0 or an error number
  private:
    int fd_ = -1;
};

// What is at a host path now (lstat: a link is not followed).
enum class EntryType { Missing, File, Directory, Other };
EntryType entry_type(const std::string& host_path, FileFingerprint* fingerprint = nullptr);

// Copies a backup over `target` (a temporary name beside it, then a rename), with the mode and
// modification time it had. Returns 0 or an error number.
int restore_backup(const std::string& backup, const std::string& target, unsigned mode,
                   int64_t mtime_ns);
// Removes a file (not a directory), or an empty directory. Return 0 or an error number
// (ENOTEMPTY for a directory with entries).
int remove_host_file(const std::string& host_path);
int remove_empty_host_directory(const std::string& host_path);
// Sets a directory's modification time. Returns 0 or an error number.
int set_host_directory_time(const std::string& host_path, int64_t mtime_ns);

// Descriptor helpers of the journal and the undo: every byte written (or an error number), a
// whole file copied from one descriptor to another, a status's modification time.
int write_all_bytes(int fd, std::string_view bytes);
int copy_descriptor(int from, int to);
int64_t modification_time_ns(const struct stat& st);

// The installation lock of each host directory in `roots` (the flock an installation holds on
// the root of each drive it writes, drive_access.h), taken without waiting, so that no run
// writes a drive while an undo takes it back. Returns 0, or EWOULDBLOCK with `busy` naming a
// directory that another run holds (or another error number). A root that is gone is passed.
int lock_host_directories(const std::vector<std::string>& roots, std::vector<UniqueFd>& held,
                          std::string& busy);

// Whether `path` is the host directory `root` or lies inside it (both made canonical as far as
// they exist), so that a journal cannot lead an undo out of its drives.
bool host_path_is_within(const std::string& path, const std::string& root);

}  // namespace wf
