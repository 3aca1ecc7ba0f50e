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
#include <memory>

#include "app/journal_commands.h"
#include "disks/disk_images.h"
#include "dos/dos_emulator.h"
#include "dos/dos_path.h"
#include "platform/machine_probes.h"
#include "platform/process.h"
#include "platform/system.h"

namespace wf {
namespace {

enum OptionId {
    kDrive = 256,
    kMachine,
    kHelp,
    kVersion,
    kCheck,
    kLog,
    kNoJournal,
    kInstalls,
    kUndo,
    kUninstall,
    kForget,
    kPlain,
    kDosEmulator,
    kDosEmulatorCommand,
    kDosBoxConf,
    kFirstUnattendedOption
};

// The platform's options, then the unattended mode's, numbered from kFirstUnattendedOption.
const std::vector<option>& long_options() {
    static const std::vector<option> options = [] {
        std::vector<option> list = {
            {"drive", required_argument, nullptr, kDrive},
            {"machine", required_argument, nullptr, kMachine},
            {"help", no_argument, nullptr, kHelp},
            {"version", no_argument, nullptr, kVersion},
            {"check", no_argument, nullptr, kCheck},
            {"log", required_argument, nullptr, kLog},
            {"no-journal", no_argument, nullptr, kNoJournal},
            {"installs", no_argument, nullptr, kInstalls},
            {"undo", no_argument, nullptr, kUndo},
            {"uninstall", required_argument, nullptr, kUninstall},
            {"forget", required_argument, nullptr, kForget},
            {"plain", no_argument, nullptr, kPlain},
            {"dos-emulator", required_argument, nullptr, kDosEmulator},
            {"dos-emulator-command", required_argument, nullptr, kDosEmulatorCommand},
            {"dosbox-conf", required_argument, nullptr, kDosBoxConf},
        };
        int id = kFirstUnattendedOption;
        for (const UnattendedOption& unattended : unattended_options())
            list.push_back({unattended.name,
                            unattended.takes_value ? required_argument : no_argument, nullptr,
                            id++});
        list.push_back({nullptr, 0, nullptr, 0});
        return list;
    }();
    return options;
}

int set_journal_command(JournalCommand command, const char* run, CommandLine& command_line,
                        std::string& error) {
    if (command_line.journal_command != JournalCommand::None) {
        error = "wrenfold: only one of --installs, --undo, --uninstall and --forget";
        return 1;
    }
    command_line.journal_command = command;
    command_line.run = run != nullptr ? run : "";
    return 0;
}

// --undo takes its RUN as an operand; the other journal commands take no operands.
int take_journal_operands(CommandLine& command_line, std::string& error) {
    std::vector<std::string>& operands = command_line.disk_directories;
    if (command_line.journal_command == JournalCommand::Undo && operands.size() == 1) {
        command_line.run = operands.front();
        operands.clear();
    }
    if (operands.empty()) return 0;
    error = "wrenfold: unexpected argument '" + operands.front() + "'";
    return 1;
}

constexpr const char* kEmulatorChoices[] = {"auto", "dosbox", "none"};

bool parse_emulator_choice(const std::string& text, DosEmulatorChoice& choice) {
    for (int i = 0; i < 3; ++i) {
        if (text != kEmulatorChoices[i]) continue;
        choice = static_cast<DosEmulatorChoice>(i);
        return true;
    }
    return false;
}

// The emulator's options as a chained run gets them back.
void add_emulator_words(const DosEmulatorSettings& settings, std::vector<std::string>& words) {
    if (settings.choice != DosEmulatorChoice::Auto)
        words.push_back(std::string("--dos-emulator=") +
                        kEmulatorChoices[static_cast<int>(settings.choice)]);
    if (settings.command != DosEmulatorSettings{}.command)
        words.insert(words.end(), {"--dos-emulator-command", settings.command});
    if (!settings.configuration.empty())
        words.insert(words.end(), {"--dosbox-conf", settings.configuration});
}

// Maps the drives that the --dosbox-conf file mounts and neither A: nor a --drive took.
int map_dosbox_drives(DosEmulatorSettings& settings, std::string& error) {
    if (settings.configuration.empty()) return 0;
    std::string& file = settings.configuration;
    std::unique_ptr<char, decltype(&std::free)> absolute(realpath(file.c_str(), nullptr),
                                                         &std::free);
    if (absolute) file = absolute.get();
    std::vector<std::pair<int, std::string>> mounts;
    std::string text;
    if (read_dosbox_mounts(file, mounts, text) != 0) {
        error = "wrenfold: --dosbox-conf " + file + ": " + text;
        return 1;
    }
    for (const auto& [index, directory] : mounts) {
        if (index == 0 || drive_exists(index)) continue;
        if (int result = map_drive(index, directory)) {
            error = "wrenfold: --dosbox-conf " + file + ": mount ";
            error += static_cast<char>('A' + index);
            error += " " + directory;
            error += ": " + error_text(result);
            return 1;
        }
    }
    return 0;
}

// A directory or a disk image.
bool is_disk_path(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
}

// The installer's own arguments: -A/-a/A... and -m, -M, /m, /M.
bool is_dos_argument(const std::string& argument) {
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) return false;
    char letter = argument[1];
    if (letter == 'A' || letter == 'a') return true;
    return argument.size() == 2 && (letter == 'm' || letter == 'M');
}

bool parse_drive_mapping(const char* text, std::pair<int, std::string>& mapping) {
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || text[1] != '=' || text[2] == '\0') return false;
    mapping = {letter - 'A', text + 2};
    return true;
}

std::string default_drive_c() {
    auto data_home = environment_variable("XDG_DATA_HOME");
    if (data_home && !data_home->empty() && (*data_home)[0] == '/')
        return *data_home + "/wrenfold/drive_c";
    auto home = environment_variable("HOME");
    if (home && !home->empty()) return *home + "/.local/share/wrenfold/drive_c";
    return {};
}

bool asks_for_monochrome(const std::vector<std::string>& dos_arguments) {
    for (std::size_t i = 0; i < dos_arguments.size() && i < 2; ++i) {
        const std::string& argument = dos_arguments[i];
        if (argument.size() == 2 && (argument[0] == '/' || argument[0] == '-') &&
            (argument[1] == 'm' || argument[1] == 'M'))
            return true;
    }
    return false;
}

// The message, the usage line and where to read more, on standard error; the status 1.
int usage_error(const std::string& error) {
    std::fprintf(stderr, "%s\n%s\n%s\n", error.c_str(), usage_line().c_str(),
                 try_help_line().c_str());
    return 1;
}

// 0 when the text reached standard output, else 1 with the reason on standard error (a full
// disk, a closed pipe), as a reader of the output would not see it.
int print_to_standard_output(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "wrenfold: write error: %s\n", error_text(errno).c_str());
    return 1;
}

}  // namespace

int parse_command_line(int argc, char* const* argv, CommandLine& command_line, std::string& error) {
    command_line = CommandLine{};
    // "-A..." and "-m" would look like options to getopt_long: they are taken out first.
    // Arguments keep their place in argv order, so that DOS arguments reach the installer
    // in the order they were given.
    std::vector<char*> options{argc > 0 ? argv[0] : const_cast<char*>("wrenfold")};
    std::vector<std::pair<int, std::string>> dos_arguments;
    int end_of_options = argc;  // index of a "--", after which all are disk directories
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (i < end_of_options && argument == "--") end_of_options = i;
        if (i < end_of_options && argument[0] == '-' && is_dos_argument(argument)) {
            dos_arguments.emplace_back(i, argument);
        } else {
            options.push_back(argv[i]);
        }
    }
    options.push_back(nullptr);

    opterr = 0;
    optind = 0;  // full re-initialisation, so that the parser can run more than once
    int option_argc = static_cast<int>(options.size()) - 1;
    int id;
    std::string answer_option;  // the first answer option, which needs --unattended
    while ((id = getopt_long(option_argc, options.data(), "", long_options().data(), nullptr)) !=
           -1) {
        const int unattended_index = id - kFirstUnattendedOption;
        if (unattended_index >= 0 &&
            unattended_index < static_cast<int>(unattended_options().size())) {
            const std::string name = unattended_options()[unattended_index].name;
            if (parse_unattended_option(name, optarg ? optarg : "", command_line.answers, error) !=
                0)
                return 1;
            if (name == "unattended") command_line.unattended = true;
            // --no-run holds for the screen too; the others answer the questions themselves.
            if (name != "unattended" && name != "no-run" && answer_option.empty())
                answer_option = name;
            continue;
        }
        switch (id) {
            case kDrive: {
                std::pair<int, std::string> mapping;
                if (!parse_drive_mapping(optarg, mapping)) {
                    error = std::string("wrenfold: bad --drive value '") + optarg +
                            "' (expected X=DIR)";
                    return 1;
                }
                if (mapping.first == 0) {
                    error =
                        "wrenfold: drive A: is the distribution drive; give its directory "
                        "as DISK_DIR";
                    return 1;
                }
                command_line.drive_mappings.push_back(mapping);
                break;
            }
            case kMachine:
                if (!command_line.machine.empty()) command_line.machine += ',';
                command_line.machine += optarg;
                break;
            case kHelp:
                command_line.show_help = true;
                break;
            case kVersion:
                command_line.show_version = true;
                break;
            case kCheck:
                command_line.check = true;
                break;
            case kLog:
                command_line.log_file = optarg;
                break;
            case kDosEmulator:
                if (!parse_emulator_choice(optarg, command_line.dos_emulator.choice)) {
                    error = std::string("wrenfold: bad --dos-emulator value '") + optarg +
                            "' (expected auto, dosbox or none)";
                    return 1;
                }
                break;
            case kDosEmulatorCommand:
                command_line.dos_emulator.command = optarg;
                break;
            case kDosBoxConf:
                command_line.dos_emulator.configuration = optarg;
                break;
            case kNoJournal:
                command_line.no_journal = true;
                break;
            case kPlain:
                command_line.plain = true;
                break;
            case kInstalls:
            case kUndo:
            case kUninstall:
            case kForget: {
                static constexpr JournalCommand kCommands[] = {
                    JournalCommand::Installs, JournalCommand::Undo, JournalCommand::Uninstall,
                    JournalCommand::Forget};
                if (set_journal_command(kCommands[id - kInstalls], optarg, command_line, error))
                    return 1;
                break;
            }
            default: {
                const char* bad = options[optind - 1];
                if (optopt != 0 && std::strncmp(bad, "--", 2) != 0) {
                    error = std::string("wrenfold: invalid option -- '") +
                            static_cast<char>(optopt) + "'";
                } else if (id == ':' || optopt != 0) {
                    error = std::string("wrenfold: option '") + bad + "' requires an argument";
                } else {
                    error = std::string("wrenfold: unrecognized option '") + bad + "'";
                }
                return 1;
            }
        }
    }
    if (!answer_option.empty() && !command_line.unattended) {
        error = "wrenfold: --" + answer_option + " needs --unattended";
        return 1;
    }
    if (command_line.plain && command_line.unattended) {
        error = "wrenfold: --plain asks the questions, --unattended answers them: give one";
        return 1;
    }
    // getopt_long moved the operands behind the options, in their order.
    for (int i = optind; i < option_argc; ++i) {
        int index = 1;
        while (index < argc && argv[index] != options[i]) ++index;
        std::string operand = options[i];
        // A '/' word that names nothing is one of the installer's DOS switches or a mistake; a
        // host path with more components stays a disk directory and is reported if missing.
        const bool single_slash_word = index < end_of_options && operand[0] == '/' &&
                                       operand.find('/', 1) == std::string::npos &&
                                       !is_disk_path(operand);
        if (single_slash_word && is_dos_argument(operand)) {
            dos_arguments.emplace_back(index, operand);
        } else if (single_slash_word) {
            error = "wrenfold: '" + operand +
                    "' is neither an option, a DOS switch (/Aname, /m) nor a disk";
            return 1;
        } else {
            command_line.disk_directories.push_back(operand);
        }
    }
    std::sort(dos_arguments.begin(), dos_arguments.end());
    for (auto& [index, argument] : dos_arguments) {
        command_line.dos_arguments.push_back(std::move(argument));
    }
    if (command_line.journal_command != JournalCommand::None)
        return take_journal_operands(command_line, error);
    return 0;
}

std::string usage_line() { return "Usage: wrenfold [options] [DISK_DIR ...]"; }

std::string try_help_line() { return "Try 'wrenfold --help' for more information."; }

std::string help_text() {
    return usage_line() +
           "\n"
           "Runs the installation script (INSTALL.001, ...) of DOS distribution disks kept\n"
           "in host directories or floppy images (FAT12/FAT16), or in a directory of such\n"
           "images (default: the current directory).\n"
           "\n"
           "  --drive X=DIR      map DOS drive X: to the host directory DIR (repeatable);\n"
           "                     A: is the first DISK_DIR; C: defaults to\n"
           "                     $XDG_DATA_HOME/wrenfold/drive_c\n"
           "                     (~/.local/share/wrenfold/drive_c)\n"
           "  --machine KEY=VALUE,...\n"
           "                     what the machine probes report: dos=5.00, cpu=486,\n"
           "                     fpu=yes|no, video=vga|cga|mono, floppies=N, boot=C,\n"
           "                     ram=KB, ems=KB|no, xms=KB, vcpi=yes|no, dpmi=VERSION|no\n"
           "  --dosbox-conf FILE the drives the [autoexec] section of a DOSBox configuration\n"
           "                     mounts (after --drive); DOS programs run with its settings\n"
           "  --dos-emulator=auto|dosbox|none\n"
           "                     run a RUN or PRERUN program that is a DOS program (MZ, .COM,\n"
           "                     .BAT) in DOSBox: when the host cannot run it (auto, the\n"
           "                     default), always, or never\n"
           "  --dos-emulator-command CMD\n"
           "                     the DOSBox program to start (default: dosbox)\n"
           "  --check            check the script of the disks instead of installing: print\n"
           "                     FILE:LINE: error: TEXT (or warning:) for each problem;\n"
           "                     exit status 0, or the installer's code of the first error\n"
           "  --log FILE         append every line of the transfer window and every\n"
           "                     decision, each with a time stamp, to FILE\n"
           "  --plain            ask every question as plain lines of text, answered by\n"
           "                     typing a line (for screen readers, braille displays, serial\n"
           "                     consoles); chosen by itself when the terminal cannot place\n"
           "                     the cursor (TERM=dumb)\n"
           "  --unattended       install without a screen: every question takes its answer\n"
           "                     from the options below or a default; the transfer log goes\n"
           "                     to standard output, problems and fatal errors to standard\n"
           "                     error\n"
           "  --select LABEL[,LABEL...]\n"
           "                     optional parts to install (default: none)\n"
           "  --dest LABEL=PATH  destination directory of an entry, as typed into the\n"
           "                     destination dialog (default: the script's)\n"
           "  --overwrite=ask-default|yes|no\n"
           "                     answer to \"overwrite this file?\" (default: ask-default,\n"
           "                     the answer the question preselects: No)\n"
           "  --sysfiles=yes|no  update Config.sys and Autoexec.bat (default: no); with yes\n"
           "                     a missing file is created on the boot drive\n"
           "  --on-requirement=continue|abort\n"
           "                     when the machine misses a requirement (default: abort,\n"
           "                     exit status 6)\n"
           "  --on-space=continue|abort\n"
           "                     when a drive has too little free space (default: abort,\n"
           "                     exit status 14)\n"
           "  --no-run           do not run the script's RUN and PRERUN programs (also\n"
           "                     without --unattended): each is listed as not run\n"
           "  --no-journal       keep no install journal: the run cannot be undone\n"
           "  --installs         list the runs in the journal: name, state, date, product,\n"
           "                     drive C: and the space their backups take\n"
           "  --undo [RUN]       take back what a run changed (default: the latest run that\n"
           "                     did not finish)\n"
           "  --uninstall RUN    remove a finished installation, as --undo does\n"
           "  --forget RUN       delete the journal and the backups of a run\n"
           "  --help             show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "DOS arguments pass through: -Aname or /Aname (script base name), -m or /m\n"
           "(monochrome). An argument starting with '/' that names an existing directory is\n"
           "a DISK_DIR; after -- every argument is a DISK_DIR.\n"
           "\n"
           "Unattended, later disks are looked for in the DISK_DIRs, and a chained module\n"
           "is installed when a DISK_DIR listed after the disk in use holds it. Exit status\n"
           "40: a disk is in none of the DISK_DIRs; 41: an answer that the installer's\n"
           "dialog refuses (nothing is installed then).\n"
           "\n"
           "Every run keeps a journal of what it changes, with backups of the files it\n"
           "replaces, in $XDG_STATE_HOME/wrenfold (~/.local/state/wrenfold). Backups of\n"
           "finished runs are removed after WRENFOLD_BACKUP_DAYS days (default 30).\n";
}

std::string version_text(const std::string& program) {
#ifdef WRENFOLD_VERSION
    const std::string name = program + " " + WRENFOLD_VERSION;
#else
    const std::string name = program;
#endif
    return name +
           "\n"
           "Copyright (C) 2026 The Wrenfold developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

int apply_command_line(CommandLine& command_line, std::string& error) {
    MachineSettings settings;
    std::string bad_item;
    if (!parse_machine_settings(command_line.machine, settings, bad_item)) {
        error = "wrenfold: bad --machine item '" + bad_item + "'";
        return 1;
    }
    set_machine_settings(settings);
    auto no_color = environment_variable("NO_COLOR");
    if ((no_color && !no_color->empty()) || asks_for_monochrome(command_line.dos_arguments))
        prefer_monochrome_display();

    std::vector<std::string> disks;
    std::vector<std::string> given = command_line.disk_directories;
    if (given.empty()) given.push_back(".");
    if (open_disk_sources(given, disks, error) != 0) return 1;
    reset_drive_map();
    set_disk_directories(disks);
    map_drive(0, disks.front());
    for (const auto& [index, directory] : command_line.drive_mappings) {
        if (int result = map_drive(index, directory)) {
            error = "wrenfold: --drive " + std::string(1, static_cast<char>('A' + index)) + "=" +
                    directory + ": " + error_text(result);
            return 1;
        }
    }
    if (map_dosbox_drives(command_line.dos_emulator, error) != 0) return 1;
    set_dos_emulator_settings(command_line.dos_emulator);
    if (!drive_exists(2)) {
        std::string drive_c = default_drive_c();
        if (!drive_c.empty()) map_drive_created_on_use(2, drive_c);
    }
    select_drive(0);
    std::string& log_file = command_line.log_file;
    if (!log_file.empty() && log_file[0] != '/') {
        std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
        if (cwd) log_file = std::string(cwd.get()) + "/" + log_file;
    }
    return 0;
}

std::vector<std::string> dos_program_arguments(const CommandLine& command_line) {
    std::vector<std::string> arguments{installer_program_path()};
    arguments.insert(arguments.end(), command_line.dos_arguments.begin(),
                     command_line.dos_arguments.end());
    return arguments;
}

std::optional<int> start_from_command_line(int argc, char* const* argv, CommandLine& command_line) {
    std::string error;
    if (parse_command_line(argc, argv, command_line, error) != 0) return usage_error(error);
    if (command_line.show_help) return print_to_standard_output(help_text());
    if (command_line.show_version) return print_to_standard_output(version_text());
    if (command_line.journal_command != JournalCommand::None)
        return run_journal_command(command_line);
    if (apply_command_line(command_line, error) != 0) return usage_error(error);
    install_signal_handlers();
    return std::nullopt;
}

std::vector<std::string> chained_run_arguments(const CommandLine& command_line,
                                               const std::string& disk_directory) {
    std::vector<std::string> words;
    for (int index = 1; index < kDriveCount; ++index) {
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
        words.insert(words.end(), answer_words.begin(), answer_words.end());
    } else if (!command_line.answers.run_programs) {
        words.push_back("--no-run");
    }
    if (!command_line.log_file.empty()) {
        words.push_back("--log");
        words.push_back(command_line.log_file);
    }
    if (command_line.no_journal) words.push_back("--no-journal");
    add_emulator_words(command_line.dos_emulator, words);
    // An image's copy is this run's own: the fresh run copies the image again.
    words.push_back("--");
    words.push_back(disk_source_name(disk_directory));
    for (const std::string& other : disk_directories()) {
        if (other != disk_directory) words.push_back(disk_source_name(other));
    }
    return words;
}

}  // namespace wf
