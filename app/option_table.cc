/*
 * Describes every command line option in one table and turns option values into fields of the
 * CommandLine record. The handlers share one signature: each gets its table row, the value or
 * null, and the parse in progress, and returns 0, or 1 with a message in error. They run one
 * option at a time, so the order on the command line can matter: a repeated text option keeps the
 * last value, while --drive and --machine add to what is there. options_help builds the help from
 * the same rows, so a new row shows up there without further work.
 */
#include "app/option_table.h"

#include <cstring>
#include <utility>

#include "app/unattended.h"
#include "platform/system.h"

namespace wf {
namespace {

// The order must be that of DosEmulatorChoice: take_dos_emulator casts a position in this list to
// the enum, and dos_emulator_choice_name uses the enum as the position.
constexpr const char* kEmulatorChoices[] = {"auto", "dosbox", "none"};
// The help's left column: an option whose synopsis is longer stands on a line of its own.
constexpr std::size_t kHelpColumn = 21;

// X=DIR or, as DOS writes a drive, X:=DIR. A leading ~ is the home directory, as a shell
// would make it: dash, Debian's /bin/sh, leaves it alone after '='.
// An option that sets a flag of the record, or of its DOS emulator settings.
template <bool CommandLine::*flag>
int take_flag(const CommandOption&, const char*, OptionParse& parse, std::string&) {
    // The field is a template argument, so each flag gets a plain function of its own that fits
    // the OptionHandler pointer. The value is ignored, and giving the option twice changes
    // nothing.
    parse.command_line.*flag = true;
    return 0;
}
template <bool DosEmulatorSettings::*flag>
int take_emulator_flag(const CommandOption&, const char*, OptionParse& parse, std::string&) {
    parse.command_line.dos_emulator.*flag = true;
    return 0;
}

// An option whose value the record keeps as given.
template <std::string CommandLine::*text>
int take_text(const CommandOption&, const char* value, OptionParse& parse, std::string&) {
    // The value must not be null, because a std::string is assigned from it. Rows using this
    // handler therefore have to be OptionValue::Required. An empty value is stored as it is.
    parse.command_line.*text = value;
    return 0;
}
template <std::string DosEmulatorSettings::*text>
int take_emulator_text(const CommandOption&, const char* value, OptionParse& parse, std::string&) {
    // Needs a value that is not null, as take_text does. What the text means is not checked at
    // this point: a command with bad quoting, for example, is refused only when it is split into
    // words.
    parse.command_line.dos_emulator.*text = value;
    return 0;
}

// Splits the value by position, without searching for '='. For "d:=/games" the letter becomes D,
// directory points at "=/games", and the mapping stored is 3 with "/games"; "d=/games" gives the
// same.
int take_drive(const CommandOption&, const char* value, OptionParse& parse, std::string& error) {
    char letter = value[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    // The test of value[0] comes first so that value[1] is not read behind the end of an empty
    // value.
    const char* directory = value[0] != '\0' && value[1] == ':' ? value + 2 : value + 1;
    // The letter is tested before directory is read. With an empty value directory points behind
    // the terminator, and the letter test ends the condition before that is looked at. "C=" is
    // refused too, as it names no directory.
    if (letter < 'A' || letter > 'Z' || directory[0] != '=' || directory[1] == '\0') {
        error = std::string("wrenfold: bad --drive value '") + value + "' (expected X=DIR)";
        return 1;
    }
    // Stands after the test of the form, so "a=/x" gets this explanation and not the general
    // message about a bad value.
    if (letter == 'A') {
        error = "wrenfold: drive A: is the distribution drive; give its directory as DISK_DIR";
        return 1;
    }
    // Drives are stored as numbers from A as 0, so C becomes 2. A drive given twice is stored
    // twice, in the order given; nothing is replaced here.
    parse.command_line.drive_mappings.emplace_back(letter - 'A', expand_home(directory + 1));
    return 0;
}

// Joins repeated options into one list, as if they had been written together: "--machine cpu=486
// --machine dos=5.00" leaves "cpu=486,dos=5.00". The keys and values are not looked at here, so
// this handler cannot fail.
int take_machine(const CommandOption&, const char* value, OptionParse& parse, std::string&) {
    std::string& machine = parse.command_line.machine;
    // The comma is added only behind earlier text, which keeps the list from starting with an
    // empty item.
    if (!machine.empty()) machine += ',';
    machine += value;
    return 0;
}

// The spelling must match exactly, in lower case. A bad value leaves the earlier choice as it was.
int take_dos_emulator(const CommandOption&, const char* value, OptionParse& parse,
                      std::string& error) {
    // The 3 is the length of kEmulatorChoices, and the position found becomes the enum value:
    // "dosbox" is at 1. A new choice needs the list, the enum, this count and the message below
    // changed together.
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(value, kEmulatorChoices[i]) != 0) continue;
        parse.command_line.dos_emulator.choice = static_cast<DosEmulatorChoice>(i);
        return 0;
    }
    error = std::string("wrenfold: bad --dos-emulator value '") + value +
            "' (expected auto, dosbox or none)";
    return 1;
}

// Works like take_dos_emulator, with a list of its own.
int take_host_names(const CommandOption&, const char* value, OptionParse& parse,
                    std::string& error) {
    // In the order of HostNameChoice, since the position is cast to it. Here "auto" stands last,
    // while in kEmulatorChoices it stands first.
    static constexpr const char* kNames[] = {"utf8", "cp437", "auto"};
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(value, kNames[i]) != 0) continue;
        parse.command_line.host_names = static_cast<HostNameChoice>(i);
        return 0;
    }
    error = std::string("wrenfold: bad --host-names value '") + value +
            "' (expected utf8, cp437 or auto)";
    return 1;
}

// Seconds, 0 to 86400 (0: no limit).
int take_program_time_limit(const CommandOption&, const char* value, OptionParse& parse,
                            std::string& error) {
    // One day: 24 * 60 * 60 seconds.
    constexpr int kLongest = 86400;
    const std::string text = value;
    // The order of the tests protects std::stoi, which throws on text without digits and on
    // numbers too large for an int. Five digits reach 99999 at most, which fits. The digit test
    // also refuses signs and spaces, which std::stoi would accept. "00300" passes as 300, but
    // "000300" is refused for its six characters.
    if (!text.empty() && text.size() <= 5 &&
        text.find_first_not_of("0123456789") == std::string::npos && std::stoi(text) <= kLongest) {
        parse.command_line.dos_emulator.time_limit = std::stoi(text);
        return 0;
    }
    error =
        "wrenfold: bad --program-time-limit value '" + text + "' (expected seconds, 0 to 86400)";
    return 1;
}

// The unattended mode's options, which its own parser takes.
int take_answer(const CommandOption& option, const char* value, OptionParse& parse,
                std::string& error) {
    // Copied into a string so that the comparisons below compare text and not pointers.
    const std::string name = option.name;
    // Options without a value arrive with null and are passed on as an empty string. When the
    // parser refuses the value, its message is already in error, and neither unattended nor
    // answer_option is touched.
    if (parse_unattended_option(name, value != nullptr ? value : "", parse.command_line.answers,
                                error) != 0)
        return 1;
    // Whether an answer option lacks --unattended cannot be decided here, because --unattended may
    // still follow it. So only the name of the first such option is noted: "--dest A=B --select X"
    // leaves "dest".
    if (name == "unattended") parse.command_line.unattended = true;
    // --no-run holds for the screen too; the others answer the questions themselves.
    if (name != "unattended" && name != "no-run" && parse.answer_option.empty())
        parse.answer_option = name;
    return 0;
}

// One handler serves all six journal options and tells them apart by the name in their row. It
// records the command and the run; nothing is carried out while the options are still being
// parsed.
int take_journal_command(const CommandOption& option, const char* value, OptionParse& parse,
                         std::string& error) {
    // Each row of the table that uses this handler needs its pair here. A row without one would
    // leave the command at None, and the option would pass without effect.
    static constexpr std::pair<const char*, JournalCommand> kCommands[] = {
        {"installs", JournalCommand::Installs},   {"undo", JournalCommand::Undo},
        {"uninstall", JournalCommand::Uninstall}, {"forget", JournalCommand::Forget},
        {"launch", JournalCommand::Launch},       {"desktop-entry", JournalCommand::DesktopEntry}};
    CommandLine& command_line = parse.command_line;
    // A second journal option is refused even when it repeats the first, since the record has room
    // for one command and one run.
    if (command_line.journal_command != JournalCommand::None) {
        error =
            "wrenfold: only one of --installs, --undo, --uninstall, --forget, --launch and "
            "--desktop-entry";
        return 1;
    }
    for (const auto& [name, command] : kCommands)
        if (std::strcmp(option.name, name) == 0) command_line.journal_command = command;
    // An option given without its optional value arrives as null and becomes an empty run. For
    // --launch and --desktop-entry find_launcher takes that as the latest finished run with a
    // launcher.
    command_line.run = value != nullptr ? value : "";
    return 0;
}

}  // namespace

// The table is built on the first call and kept from then on, so references and pointers to its
// rows stay valid between calls.
const std::vector<CommandOption>& command_options() {
    // A row's name is more than a label: take_answer and take_journal_command compare it, so
    // renaming an option means changing it there too. The value kind must suit the handler,
    // because those that read the value directly need Required. Every help text must end in a
    // newline, as options_help copies only whole lines.
    static const std::vector<CommandOption> options = {
        {"drive", OptionValue::Required, "--drive X=DIR",
         "map DOS drive X: to the host directory DIR (repeatable);\n"
         "A: is the first DISK_DIR; C: defaults to\n"
         "$XDG_DATA_HOME/wrenfold/drive_c\n"
         "(~/.local/share/wrenfold/drive_c)\n",
         take_drive},
        {"machine", OptionValue::Required, "--machine KEY=VALUE,...",
         "what the machine probes report: dos=5.00, cpu=486,\n"
         "fpu=yes|no, video=vga|cga|mono, floppies=N, boot=C,\n"
         "ram=KB, ems=KB|no, xms=KB, vcpi=yes|no, dpmi=VERSION|no\n",
         take_machine},
        {"dosbox-conf", OptionValue::Required, "--dosbox-conf FILE|none",
         "the drives the [autoexec] section of a DOSBox configuration\n"
         "mounts (after --drive); DOS programs run with its settings;\n"
         "default: the first configuration of DOSBox 0.74, DOSBox\n"
         "Staging or DOSBox-X that mounts C:; none: no configuration\n",
         take_emulator_text<&DosEmulatorSettings::configuration>},
        {"dos-emulator", OptionValue::Required, "--dos-emulator=auto|dosbox|none",
         "run the disk's RUN and PRERUN lines in DOSBox (auto and\n"
         "dosbox, the default) or not at all (none)\n",
         take_dos_emulator},
        {"dos-emulator-command", OptionValue::Required, "--dos-emulator-command CMD",
         "the DOSBox command to start, words split as a shell would\n"
         "(default: dosbox; e.g. \"flatpak run com.dosbox.DOSBox\")\n",
         take_emulator_text<&DosEmulatorSettings::command>},
        {"program-time-limit", OptionValue::Required, "--program-time-limit SECONDS",
         "end DOSBox when a program still runs after SECONDS\n"
         "(default: 300 without a display or with --unattended,\n"
         "else none; 0: none)\n",
         take_program_time_limit},
        {"dosbox-output", OptionValue::None, "--dosbox-output",
         "copy DOSBox's own output to standard error (it always\n"
         "goes to the --log file)\n",
         take_emulator_flag<&DosEmulatorSettings::show_output>},
        {"host-programs", OptionValue::None, "--host-programs",
         "run the disk's RUN and PRERUN lines on this host instead,\n"
         "with /bin/sh and your rights: only for disks you trust\n",
         take_emulator_flag<&DosEmulatorSettings::host_programs>},
        {"host-names", OptionValue::Required, "--host-names=utf8|cp437|auto",
         "new host names with letters above 127: as UTF-8, or as their\n"
         "code page 437 bytes (for DOSBox 0.74); auto (the default):\n"
         "as the DOSBox of the configuration in use reads them\n",
         take_host_names},
        {"check", OptionValue::None, "--check",
         "check the script of the disks instead of installing: print\n"
         "FILE:LINE: error: TEXT (or warning:) for each problem;\n"
         "exit status 0, or the installer's code of the first error\n",
         take_flag<&CommandLine::check>},
        {"log", OptionValue::Required, "--log FILE",
         "append every line of the transfer window and every\n"
         "decision, each with a time stamp, to FILE\n",
         take_text<&CommandLine::log_file>},
        {"events", OptionValue::Required, "--events FILE",
         "append every event of the run (files, archive lines,\n"
         "programs, the end) to FILE as JSON, one object a line\n",
         take_text<&CommandLine::events_file>},
        {"plain", OptionValue::None, "--plain",
         "ask every question as plain lines of text, answered by\n"
         "typing a line (for screen readers, braille displays, serial\n"
         "consoles); chosen by itself when the terminal cannot place\n"
         "the cursor (TERM=dumb)\n",
         take_flag<&CommandLine::plain>},
        {"unattended", OptionValue::None, "--unattended",
         "install without a screen: every question takes its answer\n"
         "from the options below or a default; the transfer log goes\n"
         "to standard output, problems and fatal errors to standard\n"
         "error\n",
         take_answer},
        {"select", OptionValue::Required, "--select LABEL[,LABEL...]",
         "optional parts to install (default: none)\n", take_answer},
        {"dest", OptionValue::Required, "--dest LABEL=PATH",
         "destination directory of an entry, as typed into the\n"
         "destination dialog (default: the script's)\n",
         take_answer},
        {"overwrite", OptionValue::Required, "--overwrite=ask-default|yes|no",
         "answer to \"overwrite this file?\" (default: ask-default,\n"
         "the answer the question preselects: No)\n",
         take_answer},
        {"sysfiles", OptionValue::Required, "--sysfiles=yes|no",
         "update Config.sys and Autoexec.bat (default: no); with yes\n"
         "a missing file is created on the boot drive\n",
         take_answer},
        {"on-requirement", OptionValue::Required, "--on-requirement=continue|abort",
         "when the machine misses a requirement (default: abort,\n"
         "exit status 6)\n",
         take_answer},
        {"on-space", OptionValue::Required, "--on-space=continue|abort",
         "when a drive has too little free space (default: abort,\n"
         "exit status 14)\n",
         take_answer},
        {"no-run", OptionValue::None, "--no-run",
         "do not run the script's RUN and PRERUN programs (also\n"
         "without --unattended): each is listed as not run\n",
         take_answer},
        {"no-journal", OptionValue::None, "--no-journal",
         "keep no install journal: the run cannot be undone\n",
         take_flag<&CommandLine::no_journal>},
        {"installs", OptionValue::None, "--installs",
         "list the runs in the journal: name, state, date, product,\n"
         "drive C: and the space their backups take\n",
         take_journal_command},
        {"undo", OptionValue::Optional, "--undo [RUN]",
         "take back what a run changed (default: the latest run that\n"
         "did not finish)\n",
         take_journal_command},
        {"uninstall", OptionValue::Required, "--uninstall RUN",
         "remove a finished installation, as --undo does\n", take_journal_command},
        {"forget", OptionValue::Required, "--forget RUN",
         "delete the journal and the backups of a run\n", take_journal_command},
        {"launch", OptionValue::Optional, "--launch [RUN]",
         "start DOSBox with the launcher of a finished installation:\n"
         "its drives, the PATH and SET lines of its AUTOEXEC.BAT and\n"
         "its first directory (default: the latest installation)\n",
         take_journal_command},
        {"desktop-entry", OptionValue::Optional, "--desktop-entry [RUN]",
         "write an XDG desktop entry that starts --launch RUN\n"
         "(~/.local/share/applications/wrenfold-RUN.desktop)\n",
         take_journal_command},
        {"help", OptionValue::None, "--help", "show this help and exit\n",
         take_flag<&CommandLine::show_help>},
        {"version", OptionValue::None, "--version", "show the version and exit\n",
         take_flag<&CommandLine::show_version>},
    };
    return options;
}

// Lays out each row as two columns: the synopsis behind two spaces, and the help lines starting at
// kHelpColumn.
std::string options_help() {
    std::string text;
    const std::string indent(kHelpColumn, ' ');
    for (const CommandOption& option : command_options()) {
        std::string line = "  " + std::string(option.synopsis);
        const char* help = option.help;
        // The two leading spaces count, so a synopsis of up to 18 characters stays beside its
        // help: 2 + 18 = 20, padded to 21, which leaves at least one space between the columns.
        // With 19 characters the line is already 21 long and the help starts on the next line.
        if (line.size() < kHelpColumn) {
            line.resize(kHelpColumn, ' ');
        } else {
            line += '\n';
            line += indent;
        }
        // Takes one line per turn up to its newline; text behind the last newline would not be
        // copied.
        for (const char* end; (end = std::strchr(help, '\n')) != nullptr; help = end + 1) {
            // The end of the range is end + 1, so the newline is copied along with the line.
            line.append(help, end + 1);
            // The indent is added only when another line follows; otherwise the next option would
            // start behind 21 spaces.
            if (end[1] != '\0') line += indent;
        }
        text += line;
    }
    return text;
}

// The reverse of take_dos_emulator. The choice is used as an index without a range check, so it
// must be one of the three enum values.
const char* dos_emulator_choice_name(DosEmulatorChoice choice) {
    return kEmulatorChoices[static_cast<int>(choice)];
}

}  // namespace wf
