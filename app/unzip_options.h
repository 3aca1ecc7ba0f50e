// wrenfold-unzip's command line: wrenfold-unzip [OPTION...] ARCHIVE [MEMBER...], in the
// manner of command-line extractors, every option with a long form, and the old -m modes kept.
#pragma once

#include <string>
#include <vector>

namespace wf {

enum class UnzipAction { Extract, Test, List, ToStandardOutput, Help, Version };

// What to do with a file that is already there.
enum class ExistingFiles {
    Ask,         // ask on a terminal (yes, no, all, none); without one keep it and say so
    Never,       // keep it
    Always,      // replace it
    Older,       // replace it when it is older than the member
    AskIfNewer,  // the old -m upgrade: replace an older one, ask for the others
};

struct UnzipOptions {
    UnzipAction action = UnzipAction::Extract;
    std::string directory = ".";
    ExistingFiles existing = ExistingFiles::Ask;
    bool quiet = false;
    bool verbose = false;
    bool junk_paths = false;
    bool password_given = false;
    std::string password;
    std::string archive;
    std::vector<std::string> members;   // names or shell patterns; none: every member
    std::vector<std::string> excluded;  // shell patterns
};

// Parses argv (after the program's name); 0, or the usage status with `error` holding the
// message (without the program's name).
int parse_unzip_options(int argc, char** argv, UnzipOptions& options, std::string& error);

// "Usage: wrenfold-unzip ..." and the --help text, each ending in a line end.
std::string unzip_usage_line();
std::string unzip_help_text();

}  // namespace wf
