// The one way out of an unrecoverable condition: a window naming the error, then exit.
#pragma once

#include <string>
#include <vector>

#include "script/fatal_codes.h"

namespace wf {

struct RunState;

// Logs the error and has the run's front end show it (the screen: the fatal-error window until
// a key is pressed), then ends with the code as status. The line is the run's current one.
[[noreturn]] void fatal_error(FatalCode code, std::string subject = {}, std::string target = {});

// A line for the next fatal error's host_detail where the failure is no host file operation's:
// what the caller knows beyond the window's text (what a disk holds instead, say).
void set_fatal_error_note(std::string note);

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
