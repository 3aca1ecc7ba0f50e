/*
 * Runs programs either as host processes or in DOSBox, chosen by the emulator settings and, in
 * host mode, by the file found. run_program and run_command branch to the _on_host helpers, which
 * map DOS names to host files, tell the recorder, and end in start_and_wait (fork, exec, wait) or
 * run_in_dos_emulator. Failures come back as -1 with the reason in the last error. replace_program
 * instead execs the installer over itself and passes a round count and a disk name through the
 * environment, where chain_round and chained_disk_name read them back.
 */
#include "dos/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dos/disk_in_place.h"
#include "dos/dos_emulator.h"
#include "dos/dos_path.h"
#include "platform/host_directory.h"
#include "platform/log_file.h"
#include "platform/process.h"
#include "platform/system.h"

namespace wf {
namespace {

void (*before_run_hook)() = nullptr;
void (*after_run_hook)() = nullptr;
void (*program_run_recorder)(const std::string& command) = nullptr;

void note_program_run(const std::string& command) {
    if (program_run_recorder != nullptr) program_run_recorder(command);
}

// While a program runs, a Ctrl-C at the terminal is meant for it, not for the installer.
class KeyboardSignalsIgnored {
  public:
    // The terminal sends Ctrl-C to the whole foreground process group, so the installer ignores it
    // for this object's lifetime. The previous dispositions are saved here and put back by the
    // destructor, on early returns too.
    KeyboardSignalsIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &saved_interrupt_);
        sigaction(SIGQUIT, &ignore, &saved_quit_);
    }
    ~KeyboardSignalsIgnored() {
        sigaction(SIGINT, &saved_interrupt_, nullptr);
        sigaction(SIGQUIT, &saved_quit_, nullptr);
    }
    // A copy would restore the saved dispositions a second time, perhaps in the middle of a later
    // run.
    KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
    KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

  private:
    struct sigaction saved_interrupt_ {};
    struct sigaction saved_quit_ {};
};

// Pairs the two hooks by scope: the constructor calls the first, the destructor the second, so an
// early return still gives the terminal back. Nesting two of these would call each hook twice.
class TerminalHandedOver {
  public:
    TerminalHandedOver() {
        if (before_run_hook != nullptr) before_run_hook();
    }
    ~TerminalHandedOver() {
        if (after_run_hook != nullptr) after_run_hook();
    }
    TerminalHandedOver(const TerminalHandedOver&) = delete;
    TerminalHandedOver& operator=(const TerminalHandedOver&) = delete;
};

// The host directory of the current DOS directory; empty when it cannot be mapped.
std::string current_host_directory() {
    std::string host;
    // An empty result makes start_and_wait skip chdir, so an unmapped DOS directory does not stop
    // the program from starting.
    if (resolve_dos_path(get_current_directory(), host) != 0) return {};
    return host;
}

bool is_regular_file(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Starts `program` (searched along PATH when `search_path`) in `directory` and waits for it.
// Returns its exit status (128 + signal number after a signal) or -1 with the last error set
// when it did not start.
int start_and_wait(const std::string& program, std::vector<std::string> words,
                   const std::string& directory, bool search_path) {
    // Built before the fork, so the child has no memory to allocate between fork and exec.
    std::vector<char*> argv = argument_vector(words);
    int report[2];
    // The pipe tells a failed exec from a program that itself exits with 127. With O_CLOEXEC a
    // successful exec closes the write end and the parent reads end of file; after a failed one
    // the child writes its errno there.
    if (pipe2(report, O_CLOEXEC) != 0) {
        set_last_error(errno);
        return -1;
    }
    KeyboardSignalsIgnored keyboard_signals;
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        // Ignored signals stay ignored across exec, so without these resets the program would
        // inherit the installer's SIG_IGN and not react to Ctrl-C.
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        // A directory that cannot be entered leaves the program in the installer's own.
        if (!directory.empty() && chdir(directory.c_str()) != 0) {
        }
        if (search_path) {
            execvp(program.c_str(), argv.data());
        } else {
            execv(program.c_str(), argv.data());
        }
        // Saved at once, because the write below may change errno.
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        // _exit rather than exit: the child holds copies of the installer's stdio buffers and exit
        // handlers, which must not be flushed or run a second time.
        _exit(127);
    }
    // The parent's copy of the write end must go before the read below, or end of file would never
    // arrive after a successful exec.
    close(report[1]);
    if (pid < 0) {
        set_last_error(errno);
        close(report[0]);
        return -1;
    }
    const int exec_error = read_exec_report(report[0]);
    // A signal meanwhile ends the program at the safe point, and the child with it.
    const bool registered = register_exit_child(pid);
    // An interrupted wait passes through signal_safe_point and then waits again.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) signal_safe_point();
    if (registered) unregister_exit_child(pid);
    // The program may have changed any directory.
    forget_host_listings();
    // Checked only after waitpid, so a child whose exec failed is reaped too and leaves no zombie.
    if (exec_error != 0) {
        set_last_error(exec_error);
        return -1;
    }
    return host_exit_status(status);
}

// Makes one shell word of the text. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// A colon counts too, so C:SETUP.EXE is not looked for along the host PATH.
bool has_directory(const std::string& name) {
    return name.find_first_of("\\/:") != std::string::npos;
}

// Runs a DOS command line in DOSBox and waits. Returns the program's exit status (0, with a
// note in the log, when it cannot be learnt), or -1 when it did not run to its end.
int run_in_dos_emulator(const std::string& dos_command) {
    int status = -1;
    int error = 0;
    {
        // The inner block ends both guards before the result is handled: first the terminal comes
        // back, then the signal dispositions, as destructors run in reverse order.
        KeyboardSignalsIgnored keyboard_signals;
        TerminalHandedOver terminal;
        error = run_dos_command(dos_command, status);
    }
    // The program may have changed any directory.
    forget_host_listings();
    if (error != 0) {
        set_last_error(error);
        return -1;
    }
    // status started at -1, so a negative value here means the run gave no error but no exit
    // status either.
    if (status >= 0) return status;
    write_log_line("DOSBox ended without telling the exit status of " + dos_command);
    return 0;
}

// The host file of a DOS program name: as named or, for a name without an extension, as DOS's
// command interpreter looks for it: NAME.COM, NAME.EXE, then NAME.BAT. `dos_name` gets the
// name with the extension found.
bool find_dos_program(std::string& dos_name, std::string& host) {
    if (resolve_dos_path(dos_name, host) == 0 && is_regular_file(host)) return true;
    const DosPathParts parts = split_dos_path(dos_name);
    // Only a name without an extension gets the further tries: SETUP leads to SETUP.COM, SETUP.EXE
    // and SETUP.BAT in turn, SETUP.TXT to none. On failure dos_name is unchanged.
    if (!parts.extension.empty() || parts.name.empty()) return false;
    for (const char* extension : {".COM", ".EXE", ".BAT"}) {
        if (resolve_dos_path(dos_name + extension, host) == 0 && is_regular_file(host)) {
            dos_name += extension;
            return true;
        }
    }
    return false;
}

}  // namespace

void set_program_run_hooks(void (*before_run)(), void (*after_run)()) {
    before_run_hook = before_run;
    after_run_hook = after_run;
}

void set_program_run_recorder(void (*recorder)(const std::string& command)) {
    program_run_recorder = recorder;
}

namespace {

int run_program_on_host(const std::string& dos_program, const std::vector<std::string>& arguments) {
    std::string host;
    int error = resolve_dos_path(dos_program, host);
    bool found = error == 0 && is_regular_file(host);
    // A name with a directory must exist where it points. A path that maps but holds no regular
    // file leaves error at 0, hence ENOENT. A bare name goes on to the PATH search.
    if (!found && has_directory(dos_program)) {
        set_last_error(error != 0 ? error : ENOENT);
        return -1;
    }
    std::vector<std::string> words{found ? host : dos_program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string directory = current_host_directory();
    std::string described = dos_program;
    for (const std::string& argument : arguments) described += " " + argument;
    note_program_run(described);
    // Comes before the hand-over below, because run_in_dos_emulator makes its own and the hooks
    // would otherwise run twice.
    if (found && runs_in_dos_emulator(host)) return run_in_dos_emulator(described);
    TerminalHandedOver terminal;
    return start_and_wait(words.front(), words, directory, !found);
}

int run_command_on_host(const std::string& command, int* exit_status) {
    // COMSPEC set to an empty string counts as unset.
    std::string interpreter = environment_variable("COMSPEC").value_or("");
    if (interpreter.empty()) interpreter = "/bin/sh";
    std::size_t start = command.find_first_not_of(" \t");
    std::string text = command;
    // A command of blanks only has no first word and goes to the interpreter as it stands.
    if (start != std::string::npos) {
        std::size_t end = command.find_first_of(" \t", start);
        // The first word ends at a blank, whatever quotes it holds. For two blanks and then
        // "c:\app\tools\doit.bat first", start is 2, end is 23 and rest is " first" with its
        // blank, so the parts can be joined again unchanged.
        std::string word = command.substr(start, end == std::string::npos ? end : end - start);
        std::string host;
        const std::string rest = end == std::string::npos ? "" : command.substr(end);
        if (find_dos_program(word, host)) {
            if (runs_in_dos_emulator(host)) {
                note_program_run(command);
                // word may have gained an extension in find_dos_program, so DOSBox gets the exact
                // file that was found.
                const int status = run_in_dos_emulator(word + rest);
                if (status < 0) return -1;
                if (exit_status) *exit_status = status;
                return 0;
            }
            text = command.substr(0, start) + shell_quoted(host) + rest;
        }
    }
    std::string directory = current_host_directory();
    note_program_run(command);
    TerminalHandedOver terminal;
    // An interpreter named without a slash is searched for along PATH.
    int result = start_and_wait(interpreter, {interpreter, "-c", text}, directory,
                                interpreter.find('/') == std::string::npos);
    // Only a failed start is an error. An interpreter that ran and exited with 5 gives 0 here and
    // 5 in exit_status.
    if (result < 0) return -1;
    if (exit_status) *exit_status = result;
    return 0;
}

}  // namespace

int run_program(const std::string& dos_program, const std::vector<std::string>& arguments) {
    // A program sees the disk in A: as a directory, for its run only.
    const DiskInDriveAsDirectory disk;
    if (dos_emulator_settings().host_programs) return run_program_on_host(dos_program, arguments);
    std::string host;
    int error = resolve_dos_path(dos_program, host);
    // Outside host mode the name must match a regular file as given: no extension is tried and
    // PATH is not searched.
    if (error == 0 && !is_regular_file(host)) error = ENOENT;
    if (error != 0) {
        set_last_error(error);
        return -1;
    }
    std::string described = dos_program;
    for (const std::string& argument : arguments) described += " " + argument;
    note_program_run(described);
    return run_in_dos_emulator(described);
}

int run_command(const std::string& command, int* exit_status) {
    const DiskInDriveAsDirectory disk;
    if (dos_emulator_settings().host_programs) return run_command_on_host(command, exit_status);
    // The command goes to DOSBox whole, without a lookup of its first word.
    note_program_run(command);
    const int status = run_in_dos_emulator(command);
    if (status < 0) return -1;
    if (exit_status) *exit_status = status;
    return 0;
}

int program_disk_directory(const std::string& dos_program_path, std::string& disk_directory) {
    const DosPathParts parts = split_dos_path(dos_program_path);
    // A path without a directory gets ".", the current directory of its drive.
    const std::string directory = parts.drive + (parts.directory.empty() ? "." : parts.directory);
    if (int error = resolve_dos_path(directory, disk_directory)) {
        set_last_error(error);
        return -1;
    }
    return 0;
}

namespace {

constexpr const char* kChainRoundVariable = "WRENFOLD_CHAIN_ROUND";
constexpr const char* kChainDiskVariable = "WRENFOLD_CHAIN_DISK";

}  // namespace

int chain_round() {
    const std::string text = environment_variable(kChainRoundVariable).value_or("0");
    char* end = nullptr;
    const long round = std::strtol(text.c_str(), &end, 10);
    // Accepts a whole decimal number from 1 to kMaxChainRounds. Empty text, "3x", "-1" and "33"
    // all give 0, the same as a run the user started.
    return end != text.c_str() && *end == '\0' && round > 0 && round <= kMaxChainRounds
               ? static_cast<int>(round)
               : 0;
}

std::string chained_disk_name() {
    // The variable counts only beside a valid round, so a leftover name in the user's environment
    // is ignored.
    return chain_round() > 0 ? environment_variable(kChainDiskVariable).value_or("") : "";
}

int replace_program(const std::vector<std::string>& arguments, const std::string& disk_name) {
    // execv hands on the current environment, so both values reach the fresh run. No limit is
    // applied here: from round 32 this sets 33, which chain_round reads back as 0, so the caller
    // has to compare with kMaxChainRounds first.
    if (setenv(kChainRoundVariable, std::to_string(chain_round() + 1).c_str(), 1) != 0 ||
        setenv(kChainDiskVariable, disk_name.c_str(), 1) != 0) {
        set_last_error(errno);
        return -1;
    }
    char self[PATH_MAX];
    // readlink writes no terminating null; one byte is held back for it.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length < 0) {
        set_last_error(errno);
        return -1;
    }
    self[length] = '\0';
    std::vector<std::string> words{self};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argument_vector(words);
    // After a successful exec the destructor never runs and the fresh run starts with the terminal
    // handed over. After a failure it gives the terminal back to this run.
    TerminalHandedOver terminal;
    execv(self, argv.data());
    set_last_error(errno);
    return -1;
}

}  // namespace wf
