// The journal's side of the program: the commands that read the journals instead of installing
// (--installs, --undo, --uninstall, --forget), and the journal of an installation run.
#pragma once

#include "app/command_line_record.h"

namespace wf {

// Runs the command line's journal command; returns the exit status.
int run_journal_command(const CommandLine& command_line);

// Opens the run's journal (unless --no-journal, which is said once) and removes expired
// backups. Returns 0, or kStatusJournalFailed after printing why the journal cannot be kept.
int start_run_journal(const CommandLine& command_line);

}  // namespace wf
