#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>

#include "platform/log_file.h"

namespace wf {
namespace {

// Fixed storage: the signal handler reads it, so nothing here may allocate.
constexpr int kMaxCleanups = 16;
void (*cleanups[kMaxCleanups])();
volatile sig_atomic_t cleanup_count = 0;
TerminationHandler termination_handler = nullptr;
std::string exit_note;
RunEndHooks run_end_hooks;
std::string closing_note;
void (*exit_observer)(int status) = nullptr;

void on_signal(int signal_number) {
    if (run_end_hooks.note_signal != nullptr) run_end_hooks.note_signal(signal_number);
    run_cleanups();
    if (run_end_hooks.print_hint != nullptr) run_end_hooks.print_hint();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
}

}  // namespace

void register_cleanup(void (*cleanup)()) {
    if (cleanup == nullptr || cleanup_count >= kMaxCleanups) return;
    cleanups[cleanup_count] = cleanup;
    cleanup_count = cleanup_count + 1;
}

void run_cleanups() {
    // Each cleanup is taken off the list before it runs, so none runs twice, even when a
    // signal arrives during a cleanup.
    while (cleanup_count > 0) {
        cleanup_count = cleanup_count - 1;
        cleanups[cleanup_count]();
    }
}

[[noreturn]] void terminate_program(int status) {
    write_log_line("Installation ended, exit status " + std::to_string(status));
    if (exit_observer != nullptr) exit_observer(status);
    if (run_end_hooks.finish != nullptr) run_end_hooks.finish(status);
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
    if (termination_handler != nullptr) termination_handler(status);
    std::exit(status);
}

void set_exit_note(const std::string& text) { exit_note = text; }

void set_run_end_hooks(const RunEndHooks& hooks) { run_end_hooks = hooks; }

void set_closing_note(const std::string& text) { closing_note = text; }

void set_exit_observer(void (*observer)(int status)) { exit_observer = observer; }

void add_closing_note(const std::string& text) { closing_note += text; }

TerminationHandler set_termination_handler(TerminationHandler handler) {
    TerminationHandler previous = termination_handler;
    termination_handler = handler;
    return previous;
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        struct sigaction previous {};
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace wf

namespace wf {
namespace {

// Kept back from the start and given back when memory runs out, so that the fatal window can
// still be drawn.
constexpr std::size_t kMemoryReserve = 1 << 20;
char* memory_reserve = nullptr;
void (*memory_exhausted)() = nullptr;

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
    _exit(kOutOfMemoryStatus);
}

}  // namespace

void install_memory_exhaustion_handler(void (*on_exhausted)()) {
    memory_exhausted = on_exhausted;
    if (memory_reserve == nullptr) memory_reserve = new (std::nothrow) char[kMemoryReserve];
    std::set_new_handler(on_out_of_memory);
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

}  // namespace wf
