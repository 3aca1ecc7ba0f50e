// The program's own command line, wrenfold [options] [DISK_DIR ...]: the options, the help and
// version texts, the start-up of a run from them, and the arguments that a chained run gets.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line_record.h"
#include "app/version.h"

namespace wf {

// Parses argv. Arguments in DOS form pass through untouched, in order, into dos_arguments:
// "-A..."/"/A..." (A either case) and "-m"/"/m" (either case). An argument beginning with '/'
// that names something is a disk directory; one that names nothing is refused unless it is
// such a DOS argument or holds a further '/' (then it is a disk directory, reported missing
// later). After "--" every argument is a disk directory. Returns 0, or 1 with `error` holding
// the message (print it, usage_line() and try_help_line() to standard error, exit status 1).
int parse_command_line(int argc, char* const* argv, CommandLine& command_line, std::string& error);

// "Usage: wrenfold [options] [DISK_DIR ...]" and "Try 'wrenfold --help' for more
// information." (no line ends) and the --help text (ending in a line end); the --version
// text is app/version.h's.
std::string usage_line();
std::string try_help_line();
std::string help_text();

// Sets up the drive map (A: the first disk directory, then the --drive mappings, then the
// mounts of the --dosbox-conf file for drives still free, C: the default drive_c unless mapped)
// and the machine settings, and makes the --log file absolute, so that a chained run started in
// another directory writes the same log. Returns 0, or 1 with `error` naming what is wrong (a
// bad --machine item, a bad --drive), or kDiskSourceFailed for a disk that cannot serve (not
// there, damaged, of a kind not read).
constexpr int kDiskSourceFailed = 2;
int apply_command_line(CommandLine& command_line, std::string& error);

// The installer's arguments as the DOS program would see them (RunState::program_arguments):
// its own DOS path on the distribution drive, then the DOS-style arguments.
std::vector<std::string> dos_program_arguments(const CommandLine& command_line);

// The program entry's whole start-up of the platform: parses and applies the command line into
// `command_line`, which the run keeps, and installs the signal handlers. Returns nullopt to go
// on, or the exit status to end with at once: 0 after --help or --version (printed to standard
// output; 1 when it could not be written), 1 after a usage error (the message, the usage line
// and the line on --help printed to standard error).
std::optional<int> start_from_command_line(int argc, char* const* argv, CommandLine& command_line);

// The command-line arguments (after the program name) of a chained run on `disk_directory`: the
// drive map as it stands (drives made on first use left to the fresh run's defaults), the
// --machine text, the unattended answers and the --log file of `command_line`, then the disk
// directories with `disk_directory` first; no DOS arguments.
std::vector<std::string> chained_run_arguments(const CommandLine& command_line,
                                               const std::string& disk_directory);

}  // namespace wf
