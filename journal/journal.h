// The install journal of the running installation: before each change below a drive takes
// effect, the platform's file operations call journal_before_change, which appends what the
// change is (a directory or file created, a file replaced with a backup copy of the old one, an
// existing directory's time stamp) to the run's journal in the state directory. Each record is
// in the file before its change, so a killed run leaves a complete journal; a record whose
// change destroys data (a replacement) is forced to the disk with its backup first, the others
// at least once a second and at the end. A chained module continues the same journal.
// Everything here does nothing while no journal is open.
#pragma once

#include <string>

#include "dos/drive_access.h"

namespace wf {

// The exit status of a run whose journal cannot be written: refused at its start (nothing
// changed), or stopped before the change the journal could not record.
inline constexpr int kStatusJournalFailed = 45;

// Opens a new journal for this run (or continues the chained run named by the environment):
// the run's directory, its header and the first reserve of room for records, all before any
// change. Returns 0, or an error number with `error` saying what failed ("PATH: REASON"); a
// failed start leaves no run behind.
int start_journal(std::string& error);
bool journal_is_open();
const std::string& journal_run_id();

enum class PlannedChange {
    WriteFile,      // create, truncate, append to or rename over a file
    MakeDirectory,  // create a directory
    RemoveFile,     // delete or rename away a file
    ChangeStatus,   // set a file's attributes, permission bits or time stamp
};
// Records the change at a host path before it is made. Returns 0, or the error number that
// kept the record (or the backup) from being written; the change must not be made then.
int journal_before_change(PlannedChange change, const std::string& host_path);
// The same for a change as the drive layer names it (its recorder while a journal is open).
int journal_drive_change(DriveChangeKind kind, const std::string& host_path);

void journal_note_banner(const std::string& banner);
// A program is about to run: the journal says so, as undo cannot take back what it does.
void journal_note_program(const std::string& command);
// The run ends because the user confirmed leaving it (Escape).
void journal_note_cancelled();

// Before the program replaces itself with a chained run: what the files hold now, and the
// run's name in the environment for the chained run to continue with.
void prepare_journal_for_chain();
// The run ends with `status`: what the files hold, and how it ended. Closes the journal.
void finish_journal(int status);
// Forces the records so far to the disk, and the drives written since the last wait (before
// the program waits for the user, who may leave the machine then).
void sync_journal_before_waiting();
// A signal ends the run: called at a safe point of the main code (platform/process.h), never
// in a signal handler. What the files hold, and the end. Closes the journal.
void journal_note_signal(int signal_number);

// The line that tells how to undo the run ("... wrenfold --undo RUN"), written to the
// descriptor chosen with set_undo_hint_descriptor (standard output unless told) when the run
// changed anything. Async-signal-safe.
void set_undo_hint_descriptor(int fd);
void print_undo_hint();

}  // namespace wf
