#include "app/installer_steps.h"

#include <algorithm>
#include <memory>

#include "app/disk_advice.h"
#include "disks/disk_images.h"
#include "dos/dos_path.h"
#include "dos/files.h"
#include "dos/programs.h"
#include "engine/directories.h"
#include "engine/disk_space.h"
#include "engine/file_transfer.h"
#include "engine/install_log.h"
#include "engine/program_launch.h"
#include "engine/view_files.h"
#include "journal/journal.h"
#include "machine/machine_flags.h"
#include "machine/requirements.h"
#include "platform/code_page.h"
#include "platform/log_file.h"
#include "platform/process.h"
#include "script/choices.h"
#include "script/fatal_error.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "script/text.h"
#include "sysfiles/autoexec.h"
#include "sysfiles/config_sys.h"
#include "ui/screens.h"
#include "ui/window.h"
#include "viewer/text_viewer.h"

namespace wf {

namespace {

// What the first disk given holds instead of the first module, for the lines after the error.
std::string first_disk_note(const std::string& base_name) {
    const std::string advice = first_disk_advice(disk_directories(), base_name);
    return advice.empty() ? advice : disk_source_name(disk_directories().front()) + " " + advice;
}

// A text file read in 255-character pieces, as the script and language file are.
LineReader open_text_lines(const std::string& dos_path) {
    // The returned reader shares ownership of the file, which therefore lives as long as the
    // reader or a copy of it. A file that cannot be opened gives an empty reader.
    auto file = std::make_shared<File>();
    if (file->open(dos_path, FileMode::Read, Translation::Text) != 0) return {};
    return [file](std::string& line) { return file->read_line(line, 256); };
}

// Expects a path that starts with a drive letter: "c:\APP" selects drive 2, then changes
// directory. If the letter is no drive or selecting it fails, the directory stays as it was.
void change_to_destination(const std::string& directory) {
    if (directory.empty()) return;
    const char letter = upper_case_char(directory[0]);
    if (letter < 'A' || letter > 'Z' || select_drive(letter - 'A') != 0) return;
    change_directory(directory);
}

// CHAIN after Yes, with the next installation's disk as drive A: a fresh run on that disk with
// the options this run was started with.
void chain_to_next_module(const CommandLine& command_line, const std::string& program_path) {
    clear_screen(0x07);
    if (chain_round() >= kMaxChainRounds) {
        const std::string reason = "the installation chained " + std::to_string(kMaxChainRounds) +
                                   " times in a row (a module that chains back to itself?)";
        write_log_line("Not chaining again: " + reason);
        set_exit_note("wrenfold: not chaining again: " + reason + "\n");
        fatal_error(FatalCode::ChainFailed);
    }
    std::string disk;
    if (program_disk_directory(program_path, disk) == 0) {
        const std::vector<std::string> arguments = chained_run_arguments(command_line, disk);
        const std::string disk_name = disk_source_name(disk);
        write_log_line("Chaining to the installer of " + disk_name);
        prepare_journal_for_chain();
        // The fresh run opens the disks anew; a failed exec ends this run at once.
        remove_disk_copies();
        replace_program(arguments, disk_name);
    }
    fatal_error(FatalCode::ChainFailed);
}

// A word as the shell takes it back: quoted unless it is plain.
std::string shell_word(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_./=:,+-@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Where a module's disk was looked for (the disk in use, then each disk given, by the names
// the user gave), and the command that runs the installation again with the user's options
// and the disk that holds it.
std::string missing_disk_note(const CommandLine& command_line, const std::string& module_file,
                              const std::string& label) {
    std::vector<std::string> searched{drive_host_directory(0)};
    for (const std::string& disk : disk_directories())
        if (std::find(searched.begin(), searched.end(), disk) == searched.end())
            searched.push_back(disk);
    std::string list;
    for (const std::string& directory : searched)
        list += (list.empty() ? "" : ", ") + disk_source_name(directory);
    std::string command = "wrenfold";
    for (const std::string& word : chained_run_arguments(command_line, drive_host_directory(0))) {
        if (word == "--") break;
        command += " " + shell_word(word);
    }
    command += " --";
    std::vector<std::string> given = command_line.disk_directories;
    if (given.empty()) given.push_back(".");
    for (const std::string& disk : given) command += " " + shell_word(disk);
    return "wrenfold: " + module_file + " (" + cp437_to_utf8(label) + ") was looked for in " +
           list + "\nwrenfold: give the disk that holds it (a directory or an image) after the " +
           "others: " + command + " DISK\n";
}

// A system-file update's result, noted in the installation log when it changed the file.
int logged_change(int changed, const std::string& what) {
    if (changed) log_decision(what);
    return changed;
}

}  // namespace

LineReader open_script_module(const std::string& program_path, const std::string& base_name,
                              int number) {
    // A later module may be on another of the disk directories; the one that holds it becomes
    // the distribution drive.
    if (number > 1) switch_distribution_disk(script_module_file(base_name, number));
    return open_text_lines(script_module_name(program_path, base_name, number));
}

LineReader open_language_file(const std::string& program_path) {
    return open_text_lines(language_file_name(program_path));
}

ScriptSteps installer_steps(const CommandLine& command_line, RunState& run) {
    ScriptSteps steps;
    steps.machine_flags = [] { return machine_flags(); };
    steps.check_requirement = [&run](const std::string& keyword, const std::string& line,
                                     uint16_t position) {
        check_requirement(keyword, line, position, run.questions);
    };
    steps.open_module = [&run](int number) {
        LineReader module = open_script_module(run.program_path(), run.script_base_name, number);
        if (!module && number == 1) set_fatal_error_note(first_disk_note(run.script_base_name));
        return module;
    };
    steps.open_language_file = [&run] { return open_language_file(run.program_path()); };
    steps.parse_colors = [](const std::string& line, uint16_t position) {
        parse_colors(line, position);
    };
    steps.draw_installer_screen = [&run](bool colors_given) {
        draw_installer_screen(run.program_arguments, colors_given);
    };
    steps.show_welcome = [&run](const std::string& banner, EntryList<TextLine>& hello) {
        journal_note_banner(banner);
        run.questions.show_welcome(banner, hello);
    };
    steps.select_options = [&run](EntryList<DestinationEntry>& d) {
        select_options(d, run.questions);
    };
    steps.edit_destinations = [&run](EntryList<DestinationEntry>& d) {
        edit_destinations(d, run.questions);
    };
    steps.check_disk_space = [&run](EntryList<DestinationEntry>& d) {
        check_disk_space(d, run.questions);
    };
    steps.build_directories = [](EntryList<DestinationEntry>& d) { build_directories(d); };
    steps.run_programs = [&run](EntryList<ProgramItem>& programs, EntryList<DestinationEntry>& d) {
        run_programs(programs, d, run);
    };
    steps.transfer_files = [&run](EntryList<DestinationEntry>& d, const std::string& disk_label) {
        transfer_files(d, run, disk_label);
    };
    steps.show_view_files = [&run](EntryList<ViewItem>& views, EntryList<DestinationEntry>& d) {
        show_view_files(views, d, run);
    };
    steps.prompt_insert_disk = [&run, &command_line](const std::string& label, int module_number) {
        // Should the user give up here, the shell is told where the disk was looked for.
        set_exit_note(missing_disk_note(
            command_line, script_module_file(run.script_base_name, module_number), label));
        run.questions.prompt_insert_disk(label);
        set_exit_note("");
    };
    steps.show_wrong_disk = [&run] { run.questions.show_wrong_disk(); };
    steps.update_config_sys = [&run](int16_t files) {
        return logged_change(update_config_sys(files, front_end_system_file_dialogs(run)),
                             "Config.sys: FILES raised");
    };
    steps.update_autoexec_path = [&run](EntryList<DestinationEntry>& d,
                                        EntryList<std::string>& path_labels) {
        return logged_change(
            update_autoexec_path(d, path_labels, front_end_system_file_dialogs(run)),
            "Autoexec.bat: PATH extended");
    };
    steps.update_autoexec_set = [&run](EntryList<std::string>& set_lines,
                                       EntryList<DestinationEntry>& d) {
        return logged_change(update_autoexec_set(set_lines, d, run.located_system_directory,
                                                 front_end_system_file_dialogs(run)),
                             "Autoexec.bat: SET lines added");
    };
    steps.show_reboot_reminder = [&run] { run.questions.show_reboot_reminder(); };
    steps.ask_next_module = [&command_line, &run] {
        if (run.questions.ask_next_module(run.program_path()))
            chain_to_next_module(command_line, run.program_path());
    };
    steps.show_goodbye = [&run](EntryList<TextLine>& goodbye) {
        run.questions.show_text_pages(goodbye, 0);
    };
    steps.change_directory = change_to_destination;
    steps.clear_screen = [] { clear_screen(0x07); };
    return steps;
}

void interpret_script(const CommandLine& command_line, RunState& run) {
    interpret_script(run, installer_steps(command_line, run));
}

}  // namespace wf
