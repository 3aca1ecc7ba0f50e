// The user's DOSBox at the start of a run: the drives of the --dosbox-conf file, or of the
// configuration DOSBox reads by default when none is given, and the note that says where drive
// C: is (the log, the first lines of the plain and unattended front ends, standard error after
// the screen closes).
#pragma once

#include <string>

#include "dos/dos_emulator.h"
#include "dos/dosbox_config.h"
#include "platform/code_page.h"

namespace wf {

// Maps the drives the configuration mounts that neither A: nor a --drive took. Without
// --dosbox-conf (and unless `drive_c_given`), the default files of dos/dosbox_config.h are
// searched and the first that mounts C: at a directory is used; "--dosbox-conf none" uses none.
// Relative mount directories are taken from the current directory for a file given on the
// command line (where its DOSBox is started from a shell) and from $HOME for a default file (a
// DOSBox started from the desktop). `note` gets the lines that name the file that gives C:
// (each ending in a line end), `no_drive_c` why none does where the configurations were read
// and none mounts C: at a directory. Returns 0, or 1 with `error` for a given file that cannot
// be read or mounted.
int map_dosbox_drives(DosEmulatorSettings& settings, bool drive_c_given, std::string& note,
                      std::string& no_drive_c, std::string& error);

// The DOSBox in use: the one whose configuration the run uses, else the one of the first
// default file; told from the file's first line, else from where a default file lies (the
// version then empty). False when there is none or with --dosbox-conf none, or for a given
// file that names no DOSBox.
bool dosbox_in_use(const DosEmulatorSettings& settings, bool no_configuration, DosBoxKind& kind,
                   std::string* version = nullptr);

// What --host-names=auto chooses (docs/host-names.md): the spelling that the DOSBox in use
// reads, that DOSBox known from the configuration the run uses, else from the first default
// file; UTF-8 when there is none (every DOSBox writes its file at its first start, so this user
// has not run one) or with --dosbox-conf none, code page 437 for a DOSBox not known to convert.
HostNames host_names_for_dosbox(const DosEmulatorSettings& settings, bool no_configuration);

// The note's lines when drive C: is the default directory `drive_c`, which no DOSBox
// configuration mounts, for `reason`.
std::string drive_c_fallback_note(const std::string& reason, const std::string& drive_c);

// Tells the note: each line to the log; then on standard output at once for the plain and
// unattended front ends, or on standard error once the full screen has closed (after the notes
// told before it).
void tell_dosbox_note(const std::string& note, bool full_screen);

}  // namespace wf
