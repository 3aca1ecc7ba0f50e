// The launcher of a finished installation (dos/dosbox_launcher.h), kept with the run's journal
// as dosbox.conf in its directory: written when a run finishes, started by --launch, shown by
// --installs, put on the desktop by --desktop-entry, removed by --uninstall and --forget.
#pragma once

#include <cstdio>
#include <string>

#include "app/command_line_record.h"

namespace wf {

// Writes the launcher of the run that has just finished (nothing without a journal) and
// returns, when the run changed CONFIG.SYS or AUTOEXEC.BAT, the advice that follows the reboot
// reminder: DOSBox applies the change only through the launcher, and how to start it. Empty
// otherwise, and when no launcher was written.
std::string write_run_launcher(const CommandLine& command_line);

// --launch [RUN]: DOSBox started with the run's launcher (default: the latest finished run that
// has one), headless without a display. Returns the exit status.
int launch_run(const CommandLine& command_line, const std::string& run);

// --desktop-entry [RUN]: $XDG_DATA_HOME/applications/wrenfold-RUN.desktop, which starts
// `wrenfold --launch RUN`. Returns the exit status.
int write_run_desktop_entry(const std::string& run);

// The run's launcher and desktop entry removed (after --uninstall; --forget removes the whole
// run directory). What was removed is printed to `out`.
void remove_run_launcher(const std::string& run, std::FILE* out);

}  // namespace wf
