// PRERUN and RUN programs: path markers, the two ways of starting, and the launch report.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "script/entries.h"

namespace wf {

struct RunState;

inline constexpr std::size_t kProgramNameLimit = 76;
inline constexpr std::size_t kArgumentLimit = 127;      // one argument of a direct start
inline constexpr std::size_t kArgumentTailLimit = 126;  // all arguments, a blank before each
inline constexpr std::size_t kInterpreterCommandLimit = 123;
inline constexpr int kMaxProgramFields = 9;  // the program name and at most 8 arguments

// True for a program name whose file extension is EXE or COM: it is started directly,
// everything else goes to the command interpreter.
bool starts_directly(const std::string& program_name);

// Splits a direct command line into the program name and its arguments. False when the
// arguments exceed what a direct start can pass on.
bool split_direct_command(const std::string& command_line, std::vector<std::string>& fields);

// Makes the drive of a drive-qualified path current (-1 when that fails), then changes the
// current directory; returns the system's result, 0 on success.
int change_to_directory(const std::string& path);

// Runs every item not yet done, in order, each once over the whole installation, on a cleared
// screen with the terminal handed to it. Items naming a destination the user left out are
// skipped; a program that does not start (or, with RUNERRNOTIFY, ends with a non-zero status)
// gets the launch-failure box. Refused without starting: a text that the substitution made too
// long for its field, and a shell command into which an editable directory brought shell syntax.
void run_programs(EntryList<ProgramItem>& programs, EntryList<DestinationEntry>& destinations,
                  const RunState& run);

// A program of this run that did not run to its end, or that ended with a non-zero status.
struct ProgramTrouble {
    std::string command_line;
    std::string directory;  // its working directory; "" for the installer's
    std::string problem;    // the launch failure's reason, or "exit status N"
    bool not_run = false;   // it did not start, or was ended at the time limit
};
// This run's troubles, in the order they happened.
const std::vector<ProgramTrouble>& program_troubles();

}  // namespace wf
