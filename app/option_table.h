// The program's options as one table: each option's name, whether it takes a value, its line
// in --help and the handler that takes it into the CommandLine record. The parser, the help text
// and the tests that hold the man page and the README to the options all read this table.
#pragma once

#include <string>
#include <vector>

#include "app/command_line_record.h"

namespace wf {

// What parsing carries from one option to the next.
struct OptionParse {
    CommandLine& command_line;
    std::string answer_option;  // the first answer option, which needs --unattended
};

enum class OptionValue { None, Required, Optional };

struct CommandOption;
// Takes the option (its value, or null) into the parse; 0, or 1 with `error` set.
using OptionHandler = int (*)(const CommandOption& option, const char* value, OptionParse& parse,
                              std::string& error);

struct CommandOption {
    const char* name;  // without the leading "--"
    OptionValue value;
    const char* synopsis;  // the option as --help shows it: "--drive X=DIR"
    const char* help;      // the lines --help shows beside and below it, each ending in '\n'
    OptionHandler handle;
};

// In the order --help lists them.
const std::vector<CommandOption>& command_options();

// The options part of --help, from the table.
std::string options_help();

// The name --dos-emulator takes for a choice ("auto", "dosbox", "none").
const char* dos_emulator_choice_name(DosEmulatorChoice choice);

}  // namespace wf
