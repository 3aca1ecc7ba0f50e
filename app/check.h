// The script checker (wrenfold --check): reads every module of a distribution without a screen,
// through the interpreter's own line loop and handlers, and reports what would stop the
// installer and what is likely a mistake.
#pragma once

#include <string>
#include <vector>

namespace wf {

// An error stops the installer; a warning is a likely mistake; a note tells what the disk will
// do (the programs it starts), for a reader to know before installing it.
enum class FindingKind { Error, Warning, Note };

struct CheckFinding {
    std::string file;   // the module's host path
    unsigned line = 0;  // 1-based line of the module
    FindingKind kind = FindingKind::Warning;
    int code = 0;  // the installer's exit code for an error, else 0
    std::string text;
};

// Checks the distribution whose first module is beside program_arguments[0] (a DOS path on
// drive A:, with the drive map and the disk directories set up as for an installation); -A
// among the other arguments names the script as for an installation. The machine flags are
// those of this machine (as --machine sets them). Findings come in script order.
std::vector<CheckFinding> check_distribution(const std::vector<std::string>& program_arguments);

// "FILE:LINE: error: TEXT", "FILE:LINE: warning: TEXT" or "FILE:LINE: note: TEXT".
std::string format_finding(const CheckFinding& finding);

// The --check run: prints every finding to standard output and returns the exit status, 0 when
// there was no error, else the code of the first error.
int run_script_check(const std::vector<std::string>& program_arguments);

}  // namespace wf
