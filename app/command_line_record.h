// What the program's command line asks for, as one record: parsed by app/command_line.h, kept
// by main for the whole run and read by the front ends and the journal's commands.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/unattended.h"
#include "dos/dos_emulator.h"

namespace wf {

// --host-names: the spelling of new host names (platform/code_page.h), or the DOSBox's own.
enum class HostNameChoice { Utf8, Cp437, Auto };

// The journal's commands, each instead of an installation.
enum class JournalCommand { None, Installs, Undo, Uninstall, Forget, Launch, DesktopEntry };

struct CommandLine {
    std::vector<std::string> disk_directories;                // in order; default "."
    std::vector<std::pair<int, std::string>> drive_mappings;  // --drive X=DIR (index, dir)
    std::string machine;                     // --machine items, several joined by ','
    std::vector<std::string> dos_arguments;  // -Aname, /Aname, -m, /m, other /switches
    bool unattended = false;                 // --unattended
    bool plain = false;                      // --plain: questions as plain lines of text
    UnattendedAnswers answers;               // the answer options of an unattended run
    bool show_help = false;
    bool show_version = false;
    bool check = false;       // --check: check the script instead of installing
    std::string log_file;     // --log FILE: the installation log, empty for none
    std::string events_file;  // --events FILE: the JSON event stream, empty for none
    bool no_journal = false;  // --no-journal: keep no install journal (nothing to undo)
    JournalCommand journal_command = JournalCommand::None;
    std::string run;  // the RUN of --undo (empty: the latest unfinished), --uninstall, --forget
    // --dos-emulator, --dos-emulator-command and --dosbox-conf (made absolute when applied)
    DosEmulatorSettings dos_emulator;
    HostNameChoice host_names = HostNameChoice::Auto;  // --host-names
    bool dosbox_conf_none = false;  // --dosbox-conf none: no DOSBox configuration at all
    std::string dosbox_note;        // where drive C: is, by the user's DOSBox (dosbox_setup.h)
};

}  // namespace wf
