// What one run of the installer carries from the command line to its end: owned by the run in
// app/ and passed down by reference to the interpreter and the steps.
#pragma once

#include <string>
#include <vector>

namespace wf {

class Questions;
class InstallEvents;
struct FatalError;

struct RunState {
    // The front end renders the events (a front end is an InstallEvents).
    explicit RunState(Questions& front_end);
    // `listeners` gets the events: the front end and whoever records them beside it.
    RunState(Questions& front_end, InstallEvents& listeners);

    // The front end that asks every question of the run.
    Questions& questions;
    // Where the steps report what happens.
    InstallEvents& events;
    // Has the front end show a fatal error (it does not return); the fatal path calls it
    // without knowing the question interface.
    void (*show_fatal_error)(const RunState& run, const FatalError& error,
                             const std::string& system_error);
    // The installer's arguments as the DOS program would see them: program_arguments[0] is the
    // installer's own DOS path (on the distribution drive), the rest are the DOS-style
    // arguments (-Aname, /m) that remain after the Linux options were taken.
    std::vector<std::string> program_arguments;
    std::string script_base_name = "INSTALL";  // at most 8 characters (-A)
    unsigned line_number = 0;                  // lines read from the current module
    bool keep_attributes = false;              // ATTRIBSAVE
    bool report_run_errors = false;            // RUNERRNOTIFY
    // The directory in which the user located a system file (Config.sys or Autoexec.bat);
    // empty until then. The SET update looks there first.
    std::string located_system_directory;

    // The installer's own DOS path; empty before the command line was applied.
    const std::string& program_path() const {
        static const std::string none;
        return program_arguments.empty() ? none : program_arguments.front();
    }
};

}  // namespace wf
