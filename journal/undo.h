// Taking a run back from its journal: --undo (a run that failed, was cancelled or was killed)
// and --uninstall (a finished one) reverse its changes, latest first: files it created are
// removed, files it replaced get their old bytes, mode and time stamp back from the backups,
// directories it created are removed when empty and the time stamps of existing directories
// are put back. A file that no longer holds what the run left in it is taken back only when
// the question says so. The undo writes its own steps into the same journal, so a killed undo
// is finished by the next one and a finished undo is not done twice. Every step reaches the
// drive through its root descriptor (undo_drives.h), and a run that is still going on (its
// journal locked) is refused. Also the list of runs
// (--installs), --forget, and the expiry of old backups.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "journal/journal_format.h"

namespace wf {

// Whether to take back a change to a file that is not known to hold what the run left in it:
// `created` tells a file the run created (taking back removes it) from one it replaced
// (restores the old one).
using ChangedFileQuestion = std::function<bool(const std::string& host_path, bool created)>;
struct UndoQuestions {
    ChangedFileQuestion changed_file;
    // Whether to go on although the question says why not (a later run changed the same files).
    std::function<bool(const std::string& question)> go_on;
};

// Takes back the run. Writes what it does, one line each, to `out`. Returns the exit status:
// 0 (also when files were kept and reported), 1 when the run cannot be read, is the wrong kind,
// is still going on or was followed by a run that changed the same files and the answer was no
// (its message on `err`).
int undo_run(const std::string& run_id, UndoKind kind, const UndoQuestions& ask, std::FILE* out,
             std::FILE* err);

// The run --undo takes back when none is named: the latest that ended early (not finished, not
// undone, not still going on); empty when there is none.
std::string default_undo_run();
// The latest run that is still going on; empty when there is none.
std::string latest_live_run();
// The message that a run is still going on, `what` (for instance "take it back") ending it.
// Returns the exit status (1).
int refuse_live_run(const std::string& run_id, const std::string& what, std::FILE* err);

// "finished", "failed (code 5)", "cancelled", "interrupted", "undone", ... for --installs;
// "nothing changed" for a run that did not finish and left nothing to take back.
std::string run_state_text(const RunJournal& journal);
// A header line, then one line per run, oldest first: its name, state, start date, banner,
// drive C: and the space its backups take. Returns the exit status (0).
int list_installs(std::FILE* out);
// Deletes a run's journal and backups. Returns the exit status (1 for a run that is not there
// or is still going on).
int forget_run(const std::string& run_id, std::FILE* out, std::FILE* err);

// The backups of runs that finished (or were taken back) longer ago than `keep_days` days
// before `now` are removed; their journals stay. A run whose journal is locked is passed.
void expire_backups(int64_t now, long keep_days);
// The limit from WRENFOLD_BACKUP_DAYS (a whole number of days), 30 when it is not set or bad.
long backup_keep_days();

}  // namespace wf
