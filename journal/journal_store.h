// Where the install journals live: the state directory ($XDG_STATE_HOME/wrenfold, never on a
// DOS drive), one directory per run with its journal and the backups of the files it replaced,
// and the descriptor helpers the journal and the undo share. Paths here are host paths.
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
// Reads and parses a run's journal, a line at a time (JournalParser). Returns 0 or an error
// number (EINVAL: not a journal; kErrorNotRegularFile, platform/regular_file.h: a FIFO or a
// device).
int read_run(const std::string& run_id, RunJournal& journal);
// The same for the summary only: each change goes to `visitor` (when set) and is not kept, so
// memory stays bounded whatever the journal's size.
int read_run_summary(const std::string& run_id, RunJournal& journal,
                     const JournalParser::ChangeVisitor& visitor = nullptr);
// The bytes the run's backups take.
uint64_t run_backup_bytes(const std::string& run_id);
// Deletes the run's backups (not its journal), or the whole run. Return 0 or an error number.
int remove_run_backups(const std::string& run_id);
int remove_run(const std::string& run_id);

// A journal opened for the undo's own records, each written and flushed before it counts (a
// record that cannot be written whole is cut off again). The journal is locked while it is
// open, as the run that writes it holds it from its start to its end: open fails with
// EWOULDBLOCK while that run goes on.
class JournalAppender {
  public:
    int open(const std::string& run_id);  // 0 or an error number
    int append(const std::string& line);  // 0 or an error number
  private:
    UniqueFd fd_;
};
// Removes a file (not a directory) of the state directory or the desktop, by its host path.
// Returns 0 or an error number. (What an undo removes on a drive goes through undo_drives.h.)
int remove_host_file(const std::string& host_path);
// Whether the run is still going on: its journal is locked by its process.
bool run_is_live(const std::string& run_id);
// Writes `bytes` at the end of the file, all or nothing: a failed or short write is cut back
// to where it began. Returns 0 or an error number.
int append_whole(int fd, std::string_view bytes);

// Descriptor helpers of the journal and the undo: every byte written (or an error number), a
// whole file copied from one descriptor to another, a status's modification time.
int write_all_bytes(int fd, std::string_view bytes);
int copy_descriptor(int from, int to);
int64_t modification_time_ns(const struct stat& st);
// A print of a file's bytes, cheap for any size: a 64-bit FNV-1a hash of the whole file up to
// 8 KiB, else of its size, first 4 KiB and last 4 KiB. Never 0 (0 stands for "not known").
uint64_t content_print(int fd, uint64_t size);

}  // namespace wf
