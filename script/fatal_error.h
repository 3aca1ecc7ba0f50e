// The one way out of an unrecoverable condition: a window naming the error, then exit.
#pragma once

#include <string>
#include <vector>

namespace wf {

struct RunState;

// The fatal errors. Each code is the exit status the run ends with and the key of its line in
// the fatal-error table (the catalogue message it shows, and how).
enum class FatalCode : int {
    OldSystem = 1,               // "Dos version 3.0 or higher required"
    ModuleOpenFailed = 2,        // "Error opening install.001"
    TokenMissing = 3,            // "Token was expected but not found", at the line
    NoMemory = 4,                // "Memory allocation error"
    CopyFailed = 5,              // "Error copying" the file, with the system's reason
    CopyOntoItself = 6,          // "Cannot copy file onto itself"
    DirectoryFailed = 7,         // "Error creating directory", with the system's reason
    UnexpectedEndOfFile = 10,    // "Unexpected end of file - END or DISK line expected"
    LabelNotFound = 11,          // "Label not found", the label at the line
    WriteFailed = 12,            // "Error writing" the target (disk full)
    BadSpaceNumber = 13,         // "Invalid disk space number", at the line
    ZipCorrupted = 17,           // " Zip file corrupted"
    ZipWriteError = 19,          // " Zip write error - Disk Full?"
    ChainFailed = 21,            // "Error chaining to new program"
    NoCurrentDirectory = 22,     // "System Error - current directory not available"
    ChangeDirectoryFailed = 23,  // "System Error - change directory failed"
    DirectoryTooLong = 26,       // "Directory too long"
    InvalidCommand = 29,         // "Invalid command", at the line
    SplitPartMissing = 30,       // "First split to split pair not found"
    TooManyEntries = 31,         // more USER entries than the dialogs show (14)
};

// The exit status of a fatal error.
constexpr int status_of(FatalCode code) { return static_cast<int>(code); }

// A fatal error as its window names it. Subject and target are cut to 79 characters there.
struct FatalError {
    FatalCode code = FatalCode::NoMemory;
    std::string subject{};  // the file, label or keyword it concerns
    std::string target{};   // the target of a copy that failed
    unsigned line = 0;      // the line of the script module it was met on
};

// Logs the error and has the run's front end show it (the screen: the fatal-error window until
// a key is pressed), then ends with the code as status. The line is the run's current one.
[[noreturn]] void fatal_error(FatalCode code, std::string subject = {}, std::string target = {});

// Replaces what fatal_error does after the message is known; it gets the error. A handler must
// not return (it exits, throws or jumps); tests, fuzzers and the script checker install one.
using FatalErrorHandler = void (*)(const FatalError& error);
FatalErrorHandler set_fatal_error_handler(FatalErrorHandler handler);

// The run a fatal error ends: its front end shows the error, its current line is the one
// named. The one link from the fatal path to the run that is kept process-wide, and on purpose:
// a fatal error is raised, like a signal, from leaves that carry no run (the memory-exhaustion
// handler, the entry lists' allocation, the keyword handlers that see one line). Without a run
// the error is logged and ends the process. Returns the run it replaces.
const RunState* set_fatal_error_run(const RunState* run);

// Makes a run the one set_fatal_error_run names for its lifetime, then puts back the one before.
class FatalErrorRun {
  public:
    explicit FatalErrorRun(const RunState& run) : previous_(set_fatal_error_run(&run)) {}
    ~FatalErrorRun() { set_fatal_error_run(previous_); }
    FatalErrorRun(const FatalErrorRun&) = delete;
    FatalErrorRun& operator=(const FatalErrorRun&) = delete;

  private:
    const RunState* previous_;
};

// The lines that name the error: the first always, the second empty when the code has none.
// system_error is the platform's text for the last failed file operation (codes 5 and 7).
struct FatalErrorLines {
    std::string first;
    std::string second;
};
FatalErrorLines fatal_error_lines(const FatalError& error, const std::string& system_error);

// The window's text as lines, without the key prompt: the heading, the lines above (the second
// only when there is one) and the advice on what to do.
std::vector<std::string> fatal_error_report(const FatalError& error,
                                            const std::string& system_error);

}  // namespace wf
