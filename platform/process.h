// Ending the program: cleanup hooks, termination with a status, and the signals that end it.
#pragma once

#include <string>

namespace wf {

// Registers a function run once at termination (latest first), at terminate_program and at
// SIGINT, SIGTERM and SIGHUP. The ui registers its terminal restore here.
void register_cleanup(void (*cleanup)());
// Runs the registered cleanups that have not run yet.
void run_cleanups();

// Runs the cleanups and ends the program with `status`.
[[noreturn]] void terminate_program(int status);

// What the record of the run (the install journal, which lives above this layer) does when the
// program ends: `note_signal` when a signal ends it (async-signal-safe), `finish` with the status
// at terminate_program, both before the cleanups; `print_hint` after them, at a signal and at a
// status other than 0. Any of them may be null.
struct RunEndHooks {
    void (*note_signal)(int signal_number) = nullptr;
    void (*finish)(int status) = nullptr;
    void (*print_hint)() = nullptr;
};
void set_run_end_hooks(const RunEndHooks& hooks);
// Told the status at terminate_program, before the run-end hooks (never from a signal): the
// --events stream writes its last line there. Null clears it.
void set_exit_observer(void (*observer)(int status));

// Lines for standard error should the program end with a status other than 0 while the note
// is set (after the cleanups, so that they stay below the screen). Empty clears it.
void set_exit_note(const std::string& text);
// Lines for standard error at every end of the program, after the cleanups (the screen's
// closing): what the user must know once the screen is gone. Empty clears it.
void set_closing_note(const std::string& text);
// Adds lines after the closing note's.
void add_closing_note(const std::string& text);

// Replaces what terminate_program does after the cleanups ran. A handler must not return
// (tests install one that throws). Returns the previous handler; null restores exit().
using TerminationHandler = void (*)(int status);
TerminationHandler set_termination_handler(TerminationHandler handler);

// SIGINT, SIGQUIT, SIGTERM and SIGHUP run the cleanups and then end the program as the signal would
// (status 128 + signal number in a shell). A signal that was ignored when the program started
// stays ignored.
void install_signal_handlers();

// When an allocation fails, a reserve of memory is given back and `on_exhausted` runs (it must
// not return: the installer's fatal error for memory); should that fail too, the cleanups run
// and the program ends with kOutOfMemoryStatus after one line on standard error. Never an abort.
inline constexpr int kOutOfMemoryStatus = 4;
void install_memory_exhaustion_handler(void (*on_exhausted)());

// A write to a closed pipe fails with EPIPE instead of ending the program, so that the writer
// can report it (the unattended mode's output). Programs the installer runs get the default.
void ignore_broken_pipe();

}  // namespace wf
