// The fatal errors as values: their codes and what their window names. Apart from the fatal
// path itself (fatal_error.h), so that the question interface can show one without including
// the path that raises it.
#pragma once

#include <string>

namespace wf {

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
    // The host path of the failed file operation and the host's reason, for the log and
    // standard error (the window has no room for it); empty when there is none. Host text, in
    // the locale's encoding: written as it is, not as code page 437.
    std::string host_detail{};
};

}  // namespace wf
