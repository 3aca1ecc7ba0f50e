/*
 * Ends the program in order, whether by an exit status, a signal or lack of memory. A first signal
 * is only recorded by on_signal, and signal_safe_point later runs the cleanups on the main thread;
 * a second one goes to emergency_exit inside the handler. terminate_program is the way out for an
 * ordinary status. These paths share the registered cleanups, children and directories, so
 * whatever must not outlive the run is registered beforehand and unregistered once it is dealt
 * with.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/log_file.h"

namespace wf {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kMaxCleanups = 16;
constexpr int kMaxEmergencyCleanups = 8;
constexpr int kMaxExitEntries = 8;
constexpr std::size_t kExitPathSize = 256;
constexpr int kChildGraceSteps = 50;  // of 20 ms: a second for a child to end on SIGTERM

void (*cleanups[kMaxCleanups])();
int cleanup_count = 0;
TerminationHandler termination_handler = nullptr;
std::string exit_note;
RunEndHooks run_end_hooks;
void (*user_wait_hook)() = nullptr;
std::string closing_note;
void (*exit_observer)(int status) = nullptr;

// Read by the signal handler: fixed storage and lock-free atomics only.
volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t ending = 0;  // the safe point ends the program
// The handler writes a byte to the second end, so a wait that polls the first end wakes up.
int wake_pipe[2] = {-1, -1};
void (*emergency_cleanups[kMaxEmergencyCleanups])();
std::atomic<int> emergency_count = 0;
// A slot holding 0 is free.
std::atomic<pid_t> exit_children[kMaxExitEntries];
struct ExitDirectory {
    std::atomic<bool> used = false;
    char path[kExitPathSize] = {};
};
ExitDirectory exit_directories[kMaxExitEntries];
constexpr std::size_t kLeaveSequenceSize = 128;
struct EmergencyTerminal {
    std::atomic<bool> kept = false;
    termios mode{};
    char leave[kLeaveSequenceSize] = {};
    std::size_t leave_length = 0;
};
EmergencyTerminal emergency_terminal;
// A lock inside an atomic could be held by the very code the signal interrupted, and the handler
// would then wait forever.
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Ending by the default action lets the parent see a death by signal instead of an exit status.
// The signal is blocked while its handler runs, so it must be unblocked for raise to take effect.
// The _exit is the fallback: SIGINT, 2, would give 130.
[[noreturn]] void end_as_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

// The second signal: async-signal-safe calls only.
[[noreturn]] void emergency_exit(int signal_number) {
    // Killed outright and not waited for; registered directories are left in place on this path.
    for (std::atomic<pid_t>& child : exit_children) {
        const pid_t pid = child.load();
        if (pid > 0) kill(pid, SIGKILL);
    }
    for (int index = emergency_count.load() - 1; index >= 0; --index) emergency_cleanups[index]();
    if (emergency_terminal.kept.load()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &emergency_terminal.mode);
        [[maybe_unused]] ssize_t ignored =
            ::write(STDOUT_FILENO, emergency_terminal.leave, emergency_terminal.leave_length);
    }
    // The hook is called from inside the handler here, so it too must keep to async-signal-safe
    // calls.
    if (run_end_hooks.print_hint != nullptr) run_end_hooks.print_hint();
    end_as_signal(signal_number);
}

void on_signal(int signal_number) {
    const int saved = errno;
    // While the first signal waits for its safe point, or the cleanups already run, another signal
    // means an immediate end.
    if (pending_signal != 0 || ending != 0) emergency_exit(signal_number);
    pending_signal = signal_number;
    if (wake_pipe[1] >= 0) {
        // The pipe does not block: when it is full the write fails, and the bytes already there
        // wake the reader.
        [[maybe_unused]] ssize_t ignored = ::write(wake_pipe[1], "s", 1);
    }
    // The interrupted code may be about to read errno after a failed call of its own.
    errno = saved;
}

void end_child(pid_t pid) {
    if (kill(pid, SIGTERM) != 0) return;
    for (int step = 0; step < kChildGraceSteps; ++step) {
        const pid_t waited = waitpid(pid, nullptr, WNOHANG);
        // Either the child ended and is reaped here, or it is no longer ours to wait for.
        if (waited == pid || (waited < 0 && errno != EINTR)) return;
        usleep(20'000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// FTW_DP is a directory whose contents have been visited already, so rmdir finds it empty if their
// removal succeeded.
int remove_entry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP) {
        rmdir(path);
    } else {
        unlink(path);
    }
    return 0;  // on with the rest
}

void end_children_and_remove_directories() {
    // Children end first, as one still running could go on writing into a directory being removed.
    // The slot is emptied before the wait, so a reaped pid, which the system may give out again,
    // is not signalled later.
    for (std::atomic<pid_t>& child : exit_children) {
        const pid_t pid = child.exchange(0);
        if (pid > 0) end_child(pid);
    }
    for (ExitDirectory& directory : exit_directories) {
        if (!directory.used.load()) continue;
        // FTW_PHYS keeps the walk from following symbolic links: a link is removed, its target is
        // not.
        nftw(directory.path, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
        directory.used = false;
    }
}

}  // namespace

// On Linux the first thread's id equals the process id.
bool on_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// A null or a 17th waiting cleanup is dropped without notice. They run in reverse order of
// registration.
void register_cleanup(void (*cleanup)()) {
    if (cleanup == nullptr || cleanup_count >= kMaxCleanups) return;
    cleanups[cleanup_count++] = cleanup;
}

void run_cleanups() {
    // Each cleanup is taken off the list before it runs, so none runs twice.
    while (cleanup_count > 0) cleanups[--cleanup_count]();
    end_children_and_remove_directories();
}

void register_emergency_cleanup(void (*cleanup)()) {
    const int index = emergency_count.load();
    if (cleanup == nullptr || index >= kMaxEmergencyCleanups) return;
    // The pointer is stored before the count grows, so a signal in between never calls an empty
    // slot.
    emergency_cleanups[index] = cleanup;
    emergency_count = index + 1;
}

void keep_terminal_for_emergency(const std::string& leave_sequence) {
    // The mode is read on the first successful call only; later calls replace just the leave
    // sequence, so the terminal goes back to its earliest kept mode.
    if (!emergency_terminal.kept.load() && tcgetattr(STDIN_FILENO, &emergency_terminal.mode) != 0)
        return;
    emergency_terminal.leave_length = std::min(leave_sequence.size(), kLeaveSequenceSize);
    std::memcpy(emergency_terminal.leave, leave_sequence.data(), emergency_terminal.leave_length);
    emergency_terminal.kept = true;
}

bool register_exit_child(pid_t pid) {
    for (std::atomic<pid_t>& child : exit_children) {
        pid_t free = 0;
        // Claims the slot only if it still holds 0, in one atomic step.
        if (child.compare_exchange_strong(free, pid)) return true;
    }
    return false;
}

void unregister_exit_child(pid_t pid) {
    for (std::atomic<pid_t>& child : exit_children) {
        pid_t expected = pid;
        child.compare_exchange_strong(expected, 0);
    }
}

// Takes paths of up to 255 bytes, leaving room for the closing zero. Everything below the path is
// deleted at the end of the run, so register only directories the run made for itself.
bool register_exit_directory(const std::string& path) {
    if (path.empty() || path.size() >= kExitPathSize) return false;
    for (ExitDirectory& directory : exit_directories) {
        if (directory.used.load()) continue;
        std::memcpy(directory.path, path.c_str(), path.size() + 1);
        // Set after the copy, so a slot marked used holds a complete path.
        directory.used = true;
        return true;
    }
    return false;
}

void unregister_exit_directory(const std::string& path) {
    for (ExitDirectory& directory : exit_directories)
        if (directory.used.load() && path == directory.path) directory.used = false;
}

[[noreturn]] void terminate_program(int status) {
    write_log_line("Installation ended, exit status " + std::to_string(status));
    if (exit_observer != nullptr) exit_observer(status);
    if (run_end_hooks.finish != nullptr) run_end_hooks.finish(status);
    // The cleanups come before the notes, because they give the terminal back and the text should
    // land on the restored screen.
    run_cleanups();
    if (status != 0 && !exit_note.empty()) {
        std::fputs(exit_note.c_str(), stderr);
        std::fflush(stderr);
    }
    if (!closing_note.empty()) {
        std::fputs(closing_note.c_str(), stderr);
        std::fflush(stderr);
    }
    if (status != 0 && run_end_hooks.print_hint != nullptr) run_end_hooks.print_hint();
    // A handler that returns does not stop the end: std::exit follows.
    if (termination_handler != nullptr) termination_handler(status);
    std::exit(status);
}

void set_exit_note(const std::string& text) { exit_note = text; }

void set_run_end_hooks(const RunEndHooks& hooks) { run_end_hooks = hooks; }

void set_user_wait_hook(void (*hook)()) { user_wait_hook = hook; }

void before_user_wait() {
    if (user_wait_hook != nullptr) user_wait_hook();
}

void set_closing_note(const std::string& text) { closing_note = text; }

void set_exit_observer(void (*observer)(int status)) { exit_observer = observer; }

void add_closing_note(const std::string& text) { closing_note += text; }

// Returns the handler it replaces, so that the caller can put it back.
TerminationHandler set_termination_handler(TerminationHandler handler) {
    TerminationHandler previous = termination_handler;
    termination_handler = handler;
    return previous;
}

void install_signal_handlers() {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // All four signals are held off while the handler runs, so one on_signal is never interrupted
    // by another of them.
    for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
    // No SA_RESTART: a wait (a key, a lock, a program) ends with EINTR and reaches its safe
    // point.
    action.sa_flags = 0;
    for (int signal_number : kEndingSignals) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        struct sigaction previous {};
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
    }
}

bool signal_pending() { return pending_signal != 0; }

void signal_safe_point() {
    const int signal_number = pending_signal;
    if (signal_number == 0 || ending != 0 || !on_main_thread()) return;
    // Set before the cleanups, so a safe point reached from within one returns at once instead of
    // starting over.
    ending = 1;
    if (run_end_hooks.note_signal != nullptr) run_end_hooks.note_signal(signal_number);
    run_cleanups();
    if (run_end_hooks.print_hint != nullptr) run_end_hooks.print_hint();
    end_as_signal(signal_number);
}

int signal_wake_descriptor() { return wake_pipe[0]; }

// A signal that arrives meanwhile stays pending and is delivered when the destructor restores the
// mask. That mask is the one found here, so blocks can nest. It belongs to the calling thread, so
// both ends must run on the same one.
SignalBlock::SignalBlock() {
    sigset_t block;
    sigemptyset(&block);
    for (int signal_number : kEndingSignals) sigaddset(&block, signal_number);
    pthread_sigmask(SIG_BLOCK, &block, &before_);
}

SignalBlock::~SignalBlock() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace wf

namespace wf {
namespace {

// Kept back from the start and given back when memory runs out, so that the fatal window can
// still be drawn.
constexpr std::size_t kMemoryReserve = 1 << 20;
char* memory_reserve = nullptr;
void (*memory_exhausted)() = nullptr;

// operator new calls this when an allocation fails, and it does not return to it. The reserve is
// given up before memory_exhausted runs; if that runs out too, the second call finds no reserve
// and goes straight to the cleanups.
void on_out_of_memory() {
    if (memory_reserve != nullptr) {
        delete[] memory_reserve;
        memory_reserve = nullptr;
        memory_exhausted();
    }
    // Not even the reserve was enough: the terminal back, one plain line, the status.
    run_cleanups();
    const char text[] = "wrenfold: out of memory\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    // Skips static destructors and exit handlers, which might allocate again.
    _exit(kOutOfMemoryStatus);
}

}  // namespace

// on_exhausted must not be null, as it is called unchecked. If the reserve itself cannot be had,
// on_exhausted is not called and the plain line is all that appears.
void install_memory_exhaustion_handler(void (*on_exhausted)()) {
    memory_exhausted = on_exhausted;
    if (memory_reserve == nullptr) memory_reserve = new (std::nothrow) char[kMemoryReserve];
    std::set_new_handler(on_out_of_memory);
}

// Writing to a pipe nobody reads then fails with EPIPE instead of ending the process. An ignored
// signal stays ignored across exec.
void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

}  // namespace wf
