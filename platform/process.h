// Ending the program: cleanup hooks, termination with a status, and the signals that end it.
//
// Signals are handled at safe points. The handler of SIGINT, SIGQUIT, SIGTERM and SIGHUP only
// records the signal (an atomic flag and a byte on a self-pipe) and returns; the main thread
// acts at its next safe point (signal_safe_point: between files and members, in the key loop,
// in long copies, in the lock and program waits), where the ordinary code may run: the run's
// end hooks (the journal's "end interrupted", through its ordinary appender), the cleanups
// (terminal, temporary files, child processes, directories), the undo hint, then the signal
// again with its default action. A second signal before that is done takes the emergency
// path in the handler itself: async-signal-safe calls only (the emergency cleanups, kill,
// unlinkat over fixed tables, tcsetattr, write, _exit).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace wf {

// Registers a function run once at termination (latest first), at terminate_program and at the
// safe point of a signal. The ui registers its terminal restore here.
void register_cleanup(void (*cleanup)());
// Runs the registered cleanups that have not run yet.
void run_cleanups();

// Runs the cleanups and ends the program with `status`.
[[noreturn]] void terminate_program(int status);
// Whether this is the program's main thread (the only one that may end the program).
bool on_main_thread();

// What the record of the run (the install journal, which lives above this layer) does when the
// program ends: `note_signal` when a signal ends it (at the safe point), `finish` with the status
// at terminate_program, both before the cleanups; `print_hint` after them, at a signal and at a
// status other than 0 (async-signal-safe: the emergency path prints it too). Any may be null.
struct RunEndHooks {
    void (*note_signal)(int signal_number) = nullptr;
    void (*finish)(int status) = nullptr;
    void (*print_hint)() = nullptr;
};
void set_run_end_hooks(const RunEndHooks& hooks);
// Told the status at terminate_program, before the run-end hooks (never from a signal): the
// --events stream writes its last line there. Null clears it.
void set_exit_observer(void (*observer)(int status));

// Called before the program waits for the user (a key, a line of input), where the record of
// the run should be on the disk: the journal's sync. Null for none.
void set_user_wait_hook(void (*hook)());
void before_user_wait();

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

// SIGINT, SIGQUIT, SIGTERM and SIGHUP end the program at the next safe point, after the cleanups,
// as the signal would (status 128 + signal number in a shell). A signal that was ignored when
// the program started stays ignored.
void install_signal_handlers();
// Whether a signal waits to end the program.
bool signal_pending();
// Ends the program when a signal waits (on the main thread; elsewhere it does nothing).
void signal_safe_point();
// Readable once a signal waits (the self-pipe's read end), for a loop that polls; -1 before
// install_signal_handlers.
int signal_wake_descriptor();

// Registers an async-signal-safe function for the emergency path (a second signal while the
// first is handled), run before _exit; it may only use fixed storage. At most 8.
void register_emergency_cleanup(void (*cleanup)());

// Keeps the terminal's mode at the first call (before the screen takes it) and, at each, the
// sequence that leaves the screen (the terminal's exit from its full-screen mode, cursor shown,
// attributes off), so that the emergency path can give the terminal back with tcsetattr and write
// alone.
void keep_terminal_for_emergency(const std::string& leave_sequence);

// Child processes to end and directories to remove whenever the program ends (a status, a
// fatal error, a signal): a child gets SIGTERM, a short grace and then SIGKILL (on the
// emergency path SIGKILL at once); a directory is removed with all it holds (not on the
// emergency path, which cannot walk a directory safely). Unregister what has ended or been
// removed. At most 8 of each; paths up to 255 bytes. Register false when the table is full.
bool register_exit_child(pid_t pid);
void unregister_exit_child(pid_t pid);
bool register_exit_directory(const std::string& path);
void unregister_exit_directory(const std::string& path);

// Keeps the ending signals blocked on this thread for its lifetime: around a temporary file's
// creation and its entry in the table the emergency path reads, so that no signal falls between.
class SignalBlock {
  public:
    SignalBlock();
    ~SignalBlock();
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

  private:
    sigset_t before_;
};

// When an allocation fails, a reserve of memory is given back and `on_exhausted` runs (it must
// not return: the installer's fatal error for memory); should that fail too, the cleanups run
// and the program ends with kOutOfMemoryStatus after one line on standard error. Never an abort.
inline constexpr int kOutOfMemoryStatus = 4;
void install_memory_exhaustion_handler(void (*on_exhausted)());

// A write to a closed pipe fails with EPIPE instead of ending the program, so that the writer
// can report it (the unattended mode's output). Programs the installer runs get the default.
void ignore_broken_pipe();

}  // namespace wf
