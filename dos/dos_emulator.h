// DOS programs that the host cannot run (MZ executables, .COM and .BAT files) started in DOSBox:
// the drive map mounted (A: as a floppy drive on the disk in use), the current DOS drive and
// directory entered, the program run with its arguments, and DOSBox left after it.
//
// DOSBox does not hand the program's exit status back, so the run learns it inside DOS: a batch
// file of this layer's own runs the program and writes ERRORLEVEL to a file on a drive of its
// own, which the installer reads afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace wf {

enum class DosEmulatorChoice {
    Auto,    // DOSBox for a DOS program the host cannot run, where DOSBox is installed
    DosBox,  // DOSBox for every DOS program
    None,    // never: such a program fails to start as the host reports it
};

struct DosEmulatorSettings {
    DosEmulatorChoice choice = DosEmulatorChoice::Auto;
    std::string command = "dosbox";  // --dos-emulator-command
    std::string configuration;       // --dosbox-conf: handed to DOSBox with -conf; may be ""
};
void set_dos_emulator_settings(const DosEmulatorSettings& settings);
const DosEmulatorSettings& dos_emulator_settings();

// Whether the host file is a DOS program (an MZ header, or the extension .COM or .BAT), and
// whether, by the settings, it is to run in DOSBox: a DOS program that the host cannot run
// (no execute permission, or no script or ELF header) under Auto, any DOS program under
// DosBox, none under None.
bool is_dos_program(const std::string& host_path);
bool runs_in_dos_emulator(const std::string& host_path);

// The drives that the `mount` lines of the [autoexec] section of a DOSBox configuration file
// mount, in order: drive index (0 for A) and host directory, quotes taken off and a leading
// "~" made $HOME. CD-ROM mounts, unmounts and imgmount lines are left out. Returns 0, or 1
// with `error` saying what is wrong with the file.
int read_dosbox_mounts(const std::string& file, std::vector<std::pair<int, std::string>>& mounts,
                       std::string& error);

// One prepared DOSBox run: its command line, and a private directory with the batch file and
// the exit status, removed with the object.
class DosEmulatorRun {
  public:
    DosEmulatorRun() = default;
    ~DosEmulatorRun();
    DosEmulatorRun(const DosEmulatorRun&) = delete;
    DosEmulatorRun& operator=(const DosEmulatorRun&) = delete;

    // Prepares the run of `dos_command` (the program as the script names it, then its
    // arguments; `is_batch` for a .BAT file, which DOS must CALL to come back) in the current
    // DOS drive and directory. Returns 0, or an error number: kErrorNoDosEmulator when DOSBox
    // is not installed, kErrorNoEmulatorDisplay when it would have no display, EINVAL for a
    // drive DOSBox cannot mount (a '"' in its host path), or the host's.
    int prepare(const std::string& dos_command, bool is_batch);
    // The words to execute (the first is the program, searched along PATH when it has no '/').
    const std::vector<std::string>& words() const { return words_; }
    // The program's exit status as DOS reported it after the run; -1 when it cannot be learnt.
    int exit_status() const;

  private:
    std::vector<std::string> words_;
    std::string directory_;  // the private directory, mounted as a drive of its own
};

}  // namespace wf
