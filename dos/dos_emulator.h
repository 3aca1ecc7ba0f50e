// The disk's programs run in DOSBox: the settings (which emulator, its command, the user's
// configuration, the time limit, and the opt-in to run the disk's lines on the host instead),
// the batch file that locks DOSBox down before the disk's line runs, and the drives of a DOSBox
// configuration file.
//
// DOSBox does not hand the program's exit status back, so the run learns it inside DOS: the
// batch file runs the line and then writes ERRORLEVEL, found by a binary search of IF
// ERRORLEVEL tests, once to a file on the run's private drive.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace wf {

// Without --host-programs every program runs in DOSBox under Auto and DosBox, and none at all
// under None. With it, the choice is among host files: DOSBox for a DOS program the host cannot
// run (Auto, where DOSBox is installed), for every DOS program (DosBox), or never (None).
enum class DosEmulatorChoice {
    Auto,
    DosBox,
    None,
};

struct DosEmulatorSettings {
    DosEmulatorChoice choice = DosEmulatorChoice::Auto;
    std::string command = "dosbox";  // --dos-emulator-command
    std::string configuration;       // --dosbox-conf: handed to DOSBox with -conf; may be ""
    bool host_programs = false;      // --host-programs: the disk's lines run on the host
    int time_limit = -1;             // --program-time-limit in seconds; -1 for the default
    bool unattended = false;         // nobody answers a program's questions
    bool show_output = false;        // --dosbox-output: DOSBox's output on standard error too
};
void set_dos_emulator_settings(const DosEmulatorSettings& settings);
const DosEmulatorSettings& dos_emulator_settings();

// With --host-programs: whether the host file is a DOS program (an MZ header, or the extension
// .COM or .BAT), and whether, by the settings, it is to run in DOSBox: a DOS program that the
// host cannot run (no execute permission, or no script or ELF header) under Auto, any DOS
// program under DosBox, none under None.
bool is_dos_program(const std::string& host_path);
bool runs_in_dos_emulator(const std::string& host_path);

// Runs a DOS command line in DOSBox and waits: the drive map mounted (A: as a floppy drive),
// then secure mode (no further mount, no configuration change), the current DOS drive and
// directory entered, the line run through DOSBox's command interpreter as written, and
// DOSBox left after it. DOSBox's own output goes to the log. Returns 0 with `status` set to
// the ERRORLEVEL DOS reported afterwards (-1 when DOS did not tell it), or an error number:
// kErrorNoDosEmulator when DOSBox is not installed, kErrorDosBoxFailed when it did not start
// (its reason in error_text), kErrorProgramTimeLimit when the program was still running at
// the time limit, kErrorNoDosPrograms under DosEmulatorChoice::None, EINVAL for a drive DOSBox
// cannot mount (a '"' in its host path), or the host's.
int run_dos_command(const std::string& dos_command, int& status);

// The time limit of a run in seconds, 0 for none: the option's, else kDefaultProgramTimeLimit
// where nobody can answer (no display, or unattended), else none.
inline constexpr int kDefaultProgramTimeLimit = 300;
int program_time_limit();

}  // namespace wf
