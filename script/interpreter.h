// The installer's spine: reads the script modules line by line and drives the installation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/catalogue.h"
#include "script/conditions.h"
#include "script/entries.h"
#include "script/run_state.h"

namespace wf {

inline constexpr int kLastModuleNumber = 999;

// The interpreter's state for one run.
struct ScriptContext {
    LineReader script_module;  // the module being read; empty when closed
    std::string line;          // the current line as read, line end included
    std::string token;         // the keyword token just read
    uint16_t position = 0;     // index into line
    // Disk labels keep up to 39 characters, all that their field holds.
    std::string current_disk_label = "Disk 1";
    std::string next_disk_label = "Disk 2";
    std::string banner;
    EntryList<DestinationEntry> destinations;
    EntryList<ProgramItem> run_programs;
    EntryList<ProgramItem> prerun_programs;
    EntryList<ViewItem> view_files;
    EntryList<TextLine> hello_lines;
    EntryList<TextLine> goodbye_lines;
    EntryList<std::string> path_labels;
    EntryList<std::string> set_lines;
    MachineFlags machine_flags = 0;
    bool continue_line = false;  // the next token is to be taken from the same line
    bool negate_next = false;    // a NOT is waiting for its condition
    OptionMode pending_option_mode = OptionMode::Install;  // OPTION or ATTACH for USER
    int16_t config_files = -1;                             // -1: no CONFIGFILES line
    bool screen_drawn = false;
    bool first_disk_done = false;
    uint16_t disk_count = 0;  // DISK, END and CHAIN lines dispatched
    int system_file_changes = 0;
    bool finished = false;
};

// Everything the interpreter asks of the other subsystems, one call per step, so that tests
// can run the line loop and observe the steps without a screen or a disk. A step left at its
// default does nothing (and opens nothing).
struct ScriptSteps {
    // The machine's flags, asked once at the start.
    std::function<MachineFlags()> machine_flags = [] { return MachineFlags{0}; };
    // Opens module n (1 to 999) of the script; an empty reader when it cannot be opened.
    std::function<LineReader(int number)> open_module = [](auto&&...) { return LineReader(); };
    // Opens external.lng; an empty reader when there is none.
    std::function<LineReader()> open_language_file = [](auto&&...) { return LineReader(); };
    std::function<void(const std::string& keyword, const std::string& line, uint16_t position)>
        check_requirement = [](auto&&...) {};
    std::function<void(const std::string& line, uint16_t position)> parse_colors = [](auto&&...) {};
    std::function<void(bool colors_given)> draw_installer_screen = [](auto&&...) {};
    std::function<void(const std::string& banner, EntryList<TextLine>& hello)> show_welcome =
        [](auto&&...) {};
    std::function<void(EntryList<DestinationEntry>&)> select_options = [](auto&&...) {};
    std::function<void(EntryList<DestinationEntry>&)> edit_destinations = [](auto&&...) {};
    std::function<void(EntryList<DestinationEntry>&)> check_disk_space = [](auto&&...) {};
    std::function<void(EntryList<DestinationEntry>&)> build_directories = [](auto&&...) {};
    std::function<void(EntryList<ProgramItem>&, EntryList<DestinationEntry>&)> run_programs =
        [](auto&&...) {};
    std::function<void(EntryList<DestinationEntry>&, const std::string& disk_label)>
        transfer_files = [](auto&&...) {};
    std::function<void(EntryList<ViewItem>&, EntryList<DestinationEntry>&)> show_view_files =
        [](auto&&...) {};
    // The disk's label, and the number of the module looked for on it.
    std::function<void(const std::string& disk_label, int module_number)> prompt_insert_disk =
        [](auto&&...) {};
    std::function<void()> show_wrong_disk = [](auto&&...) {};
    std::function<int(int16_t files)> update_config_sys = [](auto&&...) { return 0; };
    std::function<int(EntryList<DestinationEntry>&, EntryList<std::string>& path_labels)>
        update_autoexec_path = [](auto&&...) { return 0; };
    std::function<int(EntryList<std::string>& set_lines, EntryList<DestinationEntry>&)>
        update_autoexec_set = [](auto&&...) { return 0; };
    std::function<void()> show_reboot_reminder = [](auto&&...) {};
    // Asks for a further module; on yes it replaces the running installer and does not return.
    std::function<void()> ask_next_module = [](auto&&...) {};
    std::function<void(EntryList<TextLine>& goodbye)> show_goodbye = [](auto&&...) {};
    // Makes the directory (a DOS path without its closing backslash) current; failures ignored.
    std::function<void(const std::string& directory)> change_directory = [](auto&&...) {};
    std::function<void()> clear_screen = [](auto&&...) {};
};

// The drive and directory of a DOS path: everything up to its last backslash or colon.
std::string program_directory(const std::string& program_path);

// The script's base name (RunState::script_base_name), then ".%03d" of the module number:
// "INSTALL.001".
std::string script_module_file(const std::string& base_name, int number);
// The drive and directory of program_path, then the module's file name.
std::string script_module_name(const std::string& program_path, const std::string& base_name,
                               int number);
// The drive and directory of program_path, then "external.lng".
std::string language_file_name(const std::string& program_path);

// The -A rule: an argument "-A" or "/A" (A in either case) names the script with the rest of
// the argument from its first letter, cut to 8 characters; the first such argument counts, and
// one without a letter is ignored; without one the name is INSTALL. arguments[0], the
// program's path, is not examined.
std::string script_base_name_from(const std::vector<std::string>& arguments);

// Runs the line loop over an open module 1 until END or CHAIN has finished the installation.
// The run's line number, ATTRIBSAVE and RUNERRNOTIFY go into run.
void run_script(ScriptContext& context, RunState& run, const ScriptSteps& steps);

// Asks for the machine flags, opens module 1 (fatal error 2 when it is not there), loads the
// language file if there is one, and runs the script to its end.
void interpret_script(RunState& run, const ScriptSteps& steps);

}  // namespace wf
