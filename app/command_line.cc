/*
 * Turns argv into a CommandLine and then into the process-wide state an installation needs:
 * machine settings, disks, drive map, emulator settings and host names. start_from_command_line
 * drives it: parse_command_line only fills the structure, and apply_command_line then acts on it,
 * unless help, version or a journal command has ended the run first. DOS switches and host options
 * share one argv, so the words are split before getopt_long sees them and the DOS ones are put
 * back in their order afterwards. chained_run_arguments goes the other way and writes the settings
 * out as words for a fresh run, so a new setting that must outlive a chain needs a place there
 * too.
 */
#include "app/command_line.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/disk_advice.h"
#include "app/dosbox_setup.h"
#include "app/journal_commands.h"
#include "app/option_table.h"
#include "disks/disk_images.h"
#include "dos/dos_emulator.h"
#include "dos/dos_path.h"
#include "dos/files.h"
#include "dos/programs.h"
#include "platform/code_page.h"
#include "platform/machine_probes.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/interpreter.h"

namespace wf {
namespace {

// getopt_long's value for the option at `index` of the table, clear of '?' and ':'.
constexpr int kFirstOptionId = 256;

// The table for getopt_long, built from command_options() on the first call and kept for the life
// of the process. Each id is kFirstOptionId plus the entry's place in that table, so the third
// option has id 258 and take_options gets back to index 2 by subtraction. Both tables must
// therefore keep the same order, with no entry skipped.
const std::vector<option>& long_options() {
    static const std::vector<option> options = [] {
        std::vector<option> list;
        int id = kFirstOptionId;
        for (const CommandOption& entry : command_options()) {
            const int has_arg = entry.value == OptionValue::None       ? no_argument
                                : entry.value == OptionValue::Required ? required_argument
                                                                       : optional_argument;
            list.push_back({entry.name, has_arg, nullptr, id++});
        }
        // getopt_long gets no length, so it stops at this entry of zeros.
        list.push_back({nullptr, 0, nullptr, 0});
        return list;
    }();
    return options;
}

// --undo takes its RUN as an operand; the other journal commands take no operands.
int take_journal_operands(CommandLine& command_line, std::string& error) {
    // take_operands puts operands that are not DOS switches into disk_directories, so the RUN of a
    // journal command arrives there too.
    std::vector<std::string>& operands = command_line.disk_directories;
    const JournalCommand command = command_line.journal_command;
    // Launch and DesktopEntry take their RUN in the same way as Undo.
    const bool takes_run = command == JournalCommand::Undo || command == JournalCommand::Launch ||
                           command == JournalCommand::DesktopEntry;
    // The operand is taken only when no option has set the run already and it is the only one.
    // With two operands neither is taken, and the error below names the first.
    if (takes_run && command_line.run.empty() && operands.size() == 1) {
        command_line.run = operands.front();
        operands.clear();
    }
    if (operands.empty()) return 0;
    error = "wrenfold: unexpected argument '" + operands.front() + "'";
    return 1;
}

// The emulator's options as a chained run gets them back.
void add_emulator_words(const DosEmulatorSettings& settings, std::vector<std::string>& words) {
    // Only what differs from the defaults becomes a word, so a chained run without emulator
    // options gets none here.
    if (settings.choice != DosEmulatorChoice::Auto)
        words.push_back(std::string("--dos-emulator=") + dos_emulator_choice_name(settings.choice));
    if (settings.command != DosEmulatorSettings{}.command)
        words.insert(words.end(), {"--dos-emulator-command", settings.command});
    if (!settings.configuration.empty())
        words.insert(words.end(), {"--dosbox-conf", settings.configuration});
    if (settings.host_programs) words.emplace_back("--host-programs");
    if (settings.show_output) words.emplace_back("--dosbox-output");
    // A negative limit adds no words, while 0 is a limit like any other and is passed on.
    if (settings.time_limit >= 0)
        words.insert(words.end(), {"--program-time-limit", std::to_string(settings.time_limit)});
}

// A directory or a disk image.
bool is_disk_path(const std::string& path) {
    // stat follows symbolic links, so a link to a directory or to an image file counts. A path
    // that cannot be examined is no disk.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
}

// The installer's own arguments: -A/-a/A... and -m, -M, /m, /M.
bool is_dos_argument(const std::string& argument) {
    // The length is checked first because argument[1] is read below. After A any text may follow,
    // but an m switch has exactly two characters: "/m" is a switch and "/mnt" is not.
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) return false;
    char letter = argument[1];
    if (letter == 'A' || letter == 'a') return true;
    return argument.size() == 2 && (letter == 'm' || letter == 'M');
}

// XDG_DATA_HOME counts only when it is an absolute path; if it is unset, empty or relative, the
// directory under HOME is used. An empty result means that there is no default, and
// apply_command_line then leaves C: unmapped.
std::string default_drive_c() {
    auto data_home = environment_variable("XDG_DATA_HOME");
    if (data_home && !data_home->empty() && (*data_home)[0] == '/')
        return *data_home + "/wrenfold/drive_c";
    auto home = environment_variable("HOME");
    if (home && !home->empty()) return *home + "/.local/share/wrenfold/drive_c";
    return {};
}

bool asks_for_monochrome(const std::vector<std::string>& dos_arguments) {
    // Only the first two DOS arguments count: "-Ademo /m" asks for monochrome, but an /m in third
    // place does not.
    for (std::size_t i = 0; i < dos_arguments.size() && i < 2; ++i) {
        const std::string& argument = dos_arguments[i];
        if (argument.size() == 2 && (argument[0] == '/' || argument[0] == '-') &&
            (argument[1] == 'm' || argument[1] == 'M'))
            return true;
    }
    return false;
}

// A relative host path made absolute, so that a chained run started in another directory
// writes the same file.
void make_absolute(std::string& path) {
    // An empty path stays empty, since it means that the option was not given.
    if (path.empty() || path[0] == '/') return;
    // With a null buffer getcwd allocates one of the size it needs, which must go back through
    // free. If it fails, the path stays relative.
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (cwd) path = std::string(cwd.get()) + "/" + path;
}

// The message, the usage line and where to read more, on standard error; the status 1.
int usage_error(const std::string& error) {
    // The 1 goes back through start_from_command_line as the exit status of the run.
    std::fprintf(stderr, "%s\n%s\n%s\n", error.c_str(), usage_line().c_str(),
                 try_help_line().c_str());
    return 1;
}

// 0 when the text reached standard output, else 1 with the reason on standard error (a full
// disk, a closed pipe), as a reader of the output would not see it.
int print_to_standard_output(const std::string& text) {
    // The flush is part of the test: stdout is buffered, so fputs can succeed on a full disk and
    // the failure shows only when the buffer is written.
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "wrenfold: write error: %s\n", error_text(errno).c_str());
    return 1;
}

}  // namespace

namespace {

// The words of argv split for getopt_long: "-A..." and "-m" would look like options to it, so
// they are taken out first, each with its place in argv, so that DOS arguments reach the
// installer in the order they were given.
struct SplitArguments {
    std::vector<char*> options;  // argv[0], the rest, then a null
    // The int is the word's index in argv, by which take_operands sorts.
    std::vector<std::pair<int, std::string>> dos_arguments;
    int end_of_options;  // index of a "--" in argv, after which all are disk directories
};

// Takes only the switches written with '-' out of the words. Those written with '/' may also be
// host paths, so they stay among the options until take_operands can look at the disk.
SplitArguments split_arguments(int argc, char* const* argv) {
    // With no "--" the end is argc, so the tests against it in the loop hold for every word.
    SplitArguments split{{argc > 0 ? argv[0] : const_cast<char*>("wrenfold")}, {}, argc};
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // The "--" itself still goes into the options, so that getopt_long stops there as well. A
        // second "--" no longer passes the test and is an ordinary operand.
        if (i < split.end_of_options && argument == "--") split.end_of_options = i;
        if (i < split.end_of_options && argument[0] == '-' && is_dos_argument(argument)) {
            split.dos_arguments.emplace_back(i, argument);
        } else {
            // The pointer from argv is kept, not a copy of the text: take_operands finds a word's
            // place in argv by comparing pointers.
            split.options.push_back(argv[i]);
        }
    }
    split.options.push_back(nullptr);
    return split;
}

// Runs getopt_long over the options, each through its handler in the table.
int take_options(SplitArguments& split, OptionParse& parse, std::string& error) {
    // Keeps getopt_long from printing its own messages, as the error text is built below and
    // printed by the caller.
    opterr = 0;
    optind = 0;  // full re-initialisation, so that the parser can run more than once
    // The closing null is not a word, so it is not counted.
    const int option_argc = static_cast<int>(split.options.size()) - 1;
    const std::vector<CommandOption>& table = command_options();
    int id;
    while ((id = getopt_long(option_argc, split.options.data(), "", long_options().data(),
                             nullptr)) != -1) {
        // The '?' that reports an error is 63, which gives -193 here and so falls through to the
        // messages below. An id from the table always gives an index inside it.
        const int index = id - kFirstOptionId;
        if (index >= 0 && index < static_cast<int>(table.size())) {
            // optarg is null when the option came without a value. A nonzero result from a handler
            // ends the parsing at that option.
            if (table[index].handle(table[index], optarg, parse, error) != 0) return 1;
            continue;
        }
        const char* bad = split.options[optind - 1];
        if (optopt != 0 && std::strncmp(bad, "--", 2) != 0) {
            error = std::string("wrenfold: invalid option -- '") + static_cast<char>(optopt) + "'";
        } else if (id == ':' || optopt != 0) {
            error = std::string("wrenfold: option '") + bad + "' requires an argument";
        } else {
            // For a long name that is not in the table getopt_long leaves optopt at 0.
            error = std::string("wrenfold: unrecognized option '") + bad + "'";
        }
        return 1;
    }
    return 0;
}

// Options that cannot go together.
int check_option_combinations(const OptionParse& parse, std::string& error) {
    // Runs after all options have been taken, so it makes no difference whether --unattended
    // stands before or after the options that depend on it.
    const CommandLine& command_line = parse.command_line;
    if (!parse.answer_option.empty() && !command_line.unattended) {
        error = "wrenfold: --" + parse.answer_option + " needs --unattended";
        return 1;
    }
    if (command_line.plain && command_line.unattended) {
        error = "wrenfold: --plain asks the questions, --unattended answers them: give one";
        return 1;
    }
    return 0;
}

// The operands, which getopt_long moved behind the options in their order: disk directories,
// and the DOS switches written with '/'.
int take_operands(int argc, char* const* argv, SplitArguments& split, CommandLine& command_line,
                  std::string& error) {
    // take_options must have run before this, because optind now holds the index of the first
    // operand.
    const int option_argc = static_cast<int>(split.options.size()) - 1;
    for (int i = optind; i < option_argc; ++i) {
        // Finds the operand's place in argv by pointer, so two words with the same text still get
        // their own places. The index tells whether the word stood behind "--" and serves as its
        // sort key.
        int index = 1;
        while (index < argc && argv[index] != split.options[i]) ++index;
        std::string operand = split.options[i];
        // A '/' word that names nothing is one of the installer's DOS switches or a mistake; a
        // host path with more components stays a disk directory and is reported if missing.
        const bool single_slash_word = index < split.end_of_options && operand[0] == '/' &&
                                       operand.find('/', 1) == std::string::npos &&
                                       !is_disk_path(operand);
        // When no such path exists, "/Ademo" goes to the installer and "/mnt" is reported as a
        // mistake. If "/Ademo" does exist, it is a disk.
        if (single_slash_word && is_dos_argument(operand)) {
            split.dos_arguments.emplace_back(index, operand);
        } else if (single_slash_word) {
            error = "wrenfold: '" + operand +
                    "' is neither an option, a DOS switch (/Aname, /m) nor a disk";
            return 1;
        } else {
            command_line.disk_directories.push_back(operand);
        }
    }
    // Merges the '-' switches found by split_arguments with the '/' switches found here. For "/m
    // -Ademo" the list holds index 2 before index 1, and sorting restores the order given. That
    // order matters, as asks_for_monochrome looks at the first two only.
    std::sort(split.dos_arguments.begin(), split.dos_arguments.end());
    for (auto& [index, argument] : split.dos_arguments)
        command_line.dos_arguments.push_back(std::move(argument));
    return 0;
}

}  // namespace

// Fills command_line from argv without touching drives or disks; the result is 0, or 1 with the
// reason in error. The steps stop at the first failure and must keep their order, since
// take_operands reads the optind that take_options leaves behind.
int parse_command_line(int argc, char* const* argv, CommandLine& command_line, std::string& error) {
    // Clears whatever an earlier parse left in the caller's structure.
    command_line = CommandLine{};
    SplitArguments split = split_arguments(argc, argv);
    OptionParse parse{command_line, {}};
    if (take_options(split, parse, error) != 0 || check_option_combinations(parse, error) != 0 ||
        take_operands(argc, argv, split, command_line, error) != 0)
        return 1;
    // Only now are the operands known, and for a journal command they are no disks.
    if (command_line.journal_command != JournalCommand::None)
        return take_journal_operands(command_line, error);
    return 0;
}

std::string usage_line() { return "Usage: wrenfold [options] [DISK_DIR ...]"; }

std::string try_help_line() { return "Try 'wrenfold --help' for more information."; }

// The option list comes from options_help(), but the exit statuses are written out by hand, so a
// change to a status must be made here as well.
std::string help_text() {
    return usage_line() +
           "\n"
           "Runs the installation script (INSTALL.001, ...) of DOS distribution disks kept\n"
           "in host directories or floppy images (FAT12/FAT16), or in a directory of such\n"
           "images (default: the current directory).\n"
           "\n" +
           options_help() +
           "\n"
           "DOS arguments pass through: -Aname or /Aname (script base name), -m or /m\n"
           "(monochrome). An argument starting with '/' that names an existing directory is\n"
           "a DISK_DIR; after -- every argument is a DISK_DIR.\n"
           "\n"
           "Unattended, later disks are looked for in the DISK_DIRs, and a chained module\n"
           "is installed when a DISK_DIR listed after the disk in use holds it.\n"
           "\n"
           "Exit status: 0 done (or --check found no error); 1 a usage error; 6 left with\n"
           "Escape, or Abort at a requirement; 14 Abort at the disk-space question; 2 to 31\n"
           "the installer's fatal error of that code (2: the first module or a disk cannot\n"
           "be read; see wrenfold(1)). Unattended also: 40 a disk is in none of the\n"
           "DISK_DIRs; 41 an answer the dialog refuses (nothing installed); 42 a drive is in\n"
           "use by another installation (nothing changed); 43 standard output cannot be\n"
           "written; 44 all done but a RUN or PRERUN program that did not run. Any run: 45\n"
           "the install journal cannot be written (the state directory is full or not\n"
           "writable: nothing changed at the start, else stopped before the next change).\n"
           "Ended by a signal: 128 + its number, 130 for Ctrl-C (SIGINT).\n"
           "\n"
           "Every run keeps a journal of what it changes, with backups of the files it\n"
           "replaces, in $XDG_STATE_HOME/wrenfold (~/.local/state/wrenfold). Backups of\n"
           "finished runs are removed after WRENFOLD_BACKUP_DAYS days (default 30).\n"
           "\n"
           "Report bugs to the Wrenfold maintainers <maintainers@wrenfold.invalid>, with the\n"
           "command line, the output and the --log file.\n";
}

// Puts the parsed settings into effect, in an order that later steps rely on: disks before drives,
// --drive before the emulator's drives, and the default C: last. It returns 0, 1 for a bad option
// value, or kDiskSourceFailed, which start_from_command_line reports without the usage text. A
// failure midway leaves the earlier settings in place.
int apply_command_line(CommandLine& command_line, std::string& error) {
    MachineSettings settings;
    std::string bad_item;
    if (!parse_machine_settings(command_line.machine, settings, bad_item)) {
        error = "wrenfold: bad --machine item '" + bad_item + "'";
        return 1;
    }
    set_machine_settings(settings);
    // An empty NO_COLOR counts as not set.
    auto no_color = environment_variable("NO_COLOR");
    if ((no_color && !no_color->empty()) || asks_for_monochrome(command_line.dos_arguments))
        prefer_monochrome_display();

    std::vector<std::string> disks;
    std::vector<std::string> given = command_line.disk_directories;
    if (given.empty()) given.push_back(".");
    // The base name may come from a -A argument, so it is worked out before the disks are opened:
    // it decides which first module they are searched for.
    const std::string base_name = script_base_name_from(dos_program_arguments(command_line));
    for (const std::string& name : given) {
        const std::string advice = script_file_advice(name, base_name);
        if (advice.empty()) continue;
        error = "wrenfold: " + advice;
        return kDiskSourceFailed;
    }
    const std::string first_module = script_module_file(base_name, 1);
    if (open_disk_sources(given, first_module, chained_disk_name(), disks, error) != 0)
        return kDiskSourceFailed;
    // The map is emptied before A: and the --drive mappings go in.
    reset_drive_map();
    set_deferred_disks({&disk_image_holds, &prepare_disk_image, &find_added_disk_images,
                        &disk_source_name, &list_disk_image_directory, &open_disk_image_file,
                        &release_disk_image});
    set_disk_directories(disks);
    // Drive 0 is A:, which gets the first disk. This relies on open_disk_sources leaving at least
    // one entry in disks when it returns 0.
    map_drive(0, disks.front());
    for (const auto& [index, directory] : command_line.drive_mappings) {
        // The index counts from A: as 0, so 2 becomes 'C' in the message. The first mapping that
        // fails ends the start.
        if (int result = map_drive(index, directory)) {
            error = "wrenfold: --drive " + std::string(1, static_cast<char>('A' + index)) + "=" +
                    directory + ": " + error_text(result);
            return 1;
        }
    }
    // Asked after the --drive mappings and before map_dosbox_drives, so that it tells of a C: the
    // user gave.
    const bool drive_c_given = drive_exists(2);
    // Noted before map_dosbox_drives is handed the settings; host_names_for_dosbox and
    // chained_run_arguments go by this flag later.
    command_line.dosbox_conf_none = command_line.dos_emulator.configuration == "none";
    std::string no_drive_c;
    if (map_dosbox_drives(command_line.dos_emulator, drive_c_given, command_line.dosbox_note,
                          no_drive_c, error) != 0)
        return 1;
    // The settings are handed over on the next line, so this has to be filled in first.
    command_line.dos_emulator.unattended = command_line.unattended;
    set_dos_emulator_settings(command_line.dos_emulator);
    keep_host_execute_bits(command_line.dos_emulator.host_programs);
    // Only Auto looks at the emulator's settings; a choice made by the user is taken as it is.
    if (command_line.host_names == HostNameChoice::Auto) {
        set_host_names(
            host_names_for_dosbox(command_line.dos_emulator, command_line.dosbox_conf_none));
    } else {
        set_host_names(command_line.host_names == HostNameChoice::Cp437 ? HostNames::Cp437
                                                                        : HostNames::Utf8);
    }
    // Asked a second time, as map_dosbox_drives has run since the first.
    if (!drive_exists(2)) {
        std::string drive_c = default_drive_c();
        if (!drive_c.empty()) map_drive_created_on_use(2, drive_c);
        // The note about the fallback needs both a reason why the other C: was not used and a
        // directory to fall back to; otherwise dosbox_note stays as map_dosbox_drives left it.
        if (!drive_c.empty() && !no_drive_c.empty())
            command_line.dosbox_note = drive_c_fallback_note(no_drive_c, drive_c);
    }
    select_drive(0);
    make_absolute(command_line.log_file);
    make_absolute(command_line.events_file);
    return 0;
}

// The installer's path comes first, in the place of argv[0], and the DOS arguments follow in the
// order that take_operands restored.
std::vector<std::string> dos_program_arguments(const CommandLine& command_line) {
    std::vector<std::string> arguments{installer_program_path()};
    arguments.insert(arguments.end(), command_line.dos_arguments.begin(),
                     command_line.dos_arguments.end());
    return arguments;
}

// Gives the exit status when the run is already over, or nullopt when the installation is to go
// on. Help, version and journal commands return before apply_command_line, so they need no
// readable disk. When both are asked for, help comes before version.
std::optional<int> start_from_command_line(int argc, char* const* argv, CommandLine& command_line) {
    std::string error;
    if (parse_command_line(argc, argv, command_line, error) != 0) return usage_error(error);
    if (command_line.show_help) return print_to_standard_output(help_text());
    if (command_line.show_version) return print_to_standard_output(version_text());
    if (command_line.journal_command != JournalCommand::None)
        return run_journal_command(command_line);
    if (int failure = apply_command_line(command_line, error)) {
        // A disk that cannot serve is no fault of the command line's form: no usage text.
        if (failure != kDiskSourceFailed) return usage_error(error);
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Reached only when an installation follows, so the runs that end above keep the default
    // signal handling.
    install_signal_handlers();
    return std::nullopt;
}

// Writes the settings in effect as options for a fresh run, followed by "--" and the disks. The
// DOS arguments are not among the words.
std::vector<std::string> chained_run_arguments(const CommandLine& command_line,
                                               const std::string& disk_directory) {
    std::vector<std::string> words;
    // Starts at B:, since the fresh run maps A: itself from the first disk after "--".
    for (int index = 1; index < kDriveCount; ++index) {
        // A drive that is created on use is the default C:, which the fresh run works out again.
        // Passed as --drive, it would count there as one the user gave.
        if (!drive_exists(index) || drive_is_created_on_use(index)) continue;
        words.push_back("--drive");
        words.push_back(std::string(1, static_cast<char>('A' + index)) + "=" +
                        drive_host_directory(index));
    }
    if (!command_line.machine.empty()) {
        words.push_back("--machine");
        words.push_back(command_line.machine);
    }
    if (command_line.plain) words.push_back("--plain");
    if (command_line.unattended) {
        std::vector<std::string> answer_words = unattended_option_words(command_line.answers);
        // Unattended, run_programs travels within the answers handed to unattended_option_words,
        // so --no-run is added here only for a run that asks its questions.
        words.insert(words.end(), answer_words.begin(), answer_words.end());
    } else if (!command_line.answers.run_programs) {
        words.push_back("--no-run");
    }
    if (!command_line.log_file.empty()) {
        words.push_back("--log");
        words.push_back(command_line.log_file);
    }
    if (!command_line.events_file.empty()) {
        words.push_back("--events");
        words.push_back(command_line.events_file);
    }
    if (command_line.no_journal) words.push_back("--no-journal");
    add_emulator_words(command_line.dos_emulator, words);
    if (command_line.dosbox_conf_none) words.insert(words.end(), {"--dosbox-conf", "none"});
    if (command_line.host_names != HostNameChoice::Auto)
        words.push_back(std::string("--host-names=") +
                        (command_line.host_names == HostNameChoice::Utf8 ? "utf8" : "cp437"));
    // The disks as the user gave them, the one that holds `disk_directory` first: a member of
    // a ZIP archive or an image's directory is no path the fresh run can open (replace_program
    // names the disk within its set).
    words.push_back("--");
    // The same default as in apply_command_line, made absolute below because the fresh run may
    // start in another directory.
    std::vector<std::string> given = command_line.disk_directories;
    if (given.empty()) given.push_back(".");
    for (std::string& disk : given) make_absolute(disk);
    // Tells whether a disk as the user gave it is, or contains, the one in use. weakly_canonical
    // resolves links and "..", and accepts a path whose last parts do not exist.
    const auto holds_disk = [name = disk_source_name(disk_directory)](const std::string& disk) {
        std::error_code ignored;
        const std::string real = std::filesystem::weakly_canonical(disk, ignored).string();
        // The added slash keeps the match to whole path components: "/d/set.zip" has 10
        // characters, so 11 are compared, and "/d/set.zip/disk2" matches while "/d/set.zipper"
        // does not.
        return name == real || name.compare(0, real.size() + 1, real + "/") == 0;
    };
    const auto first = std::find_if(given.begin(), given.end(), holds_disk);
    // Brings the one disk to the front and keeps the others in order: A B C with C in use becomes
    // C A B. When no disk matches, the order stays as given.
    if (first != given.end()) std::rotate(given.begin(), first, first + 1);
    words.insert(words.end(), given.begin(), given.end());
    return words;
}

}  // namespace wf
