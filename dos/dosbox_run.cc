#include "dos/dosbox_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/process.h"
#include "platform/system.h"

namespace wf {
namespace {

constexpr const char* kConfigurationName = "WRENFOLD.CNF";
constexpr const char* kBatchName = "WFRUN.BAT";
constexpr const char* kOutputName = "dosbox-output.txt";
constexpr std::size_t kOutputLimit = 1 << 20;
constexpr std::size_t kResultLimit = 1 << 16;
constexpr int kGraceSeconds = 3;  // between asking DOSBox to end and killing it

// The run in progress, for the clean-up that a signal or a fatal error runs: plain values only.
volatile pid_t running_group = 0;
std::string running_directory;

void remove_directory(const std::string& directory) {
    if (directory.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void end_running_dosbox() {
    const pid_t group = running_group;
    if (group > 0) {
        kill(-group, SIGKILL);
        int status = 0;
        while (waitpid(group, &status, 0) < 0 && errno == EINTR) {
        }
        running_group = 0;
    }
    remove_directory(running_directory);
    running_directory.clear();
}

// Registered once: every later run uses the same clean-up.
void register_dosbox_cleanup() {
    static bool registered = false;
    if (registered) return;
    register_cleanup(end_running_dosbox);
    registered = true;
}

std::string absolute_or_empty(const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : std::string();
}

// $XDG_RUNTIME_DIR/wrenfold when that directory exists, else the state directory's "dosbox".
std::string private_base() {
    const std::string runtime =
        absolute_or_empty(environment_variable("XDG_RUNTIME_DIR").value_or(""));
    struct stat st;
    if (!runtime.empty() && stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return runtime + "/wrenfold";
    // The installer's state directory, as the journal finds it.
    std::string state = absolute_or_empty(environment_variable("XDG_STATE_HOME").value_or(""));
    if (state.empty()) {
        const std::string home = absolute_or_empty(environment_variable("HOME").value_or(""));
        if (home.empty()) return {};
        state = home + "/.local/state";
    }
    return state + "/wrenfold/dosbox";
}

int make_private_directory(std::string& directory) {
    const std::string base = private_base();
    if (base.empty()) return ENOENT;
    std::error_code error;
    std::filesystem::create_directories(base, error);
    if (error) return error.value();
    ::chmod(base.c_str(), 0700);
    std::string pattern = base + "/dosbox-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return errno;
    directory = pattern;
    return 0;
}

int write_file(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const ssize_t put = ::write(fd, text.data(), text.size());
    const int error = put == static_cast<ssize_t>(text.size()) ? 0 : (put < 0 ? errno : ENOSPC);
    ::close(fd);
    return error;
}

// The file's bytes, at most `limit`; empty when it cannot be read. `exists` tells which.
std::string read_file(const std::string& path, std::size_t limit, bool* exists = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (exists != nullptr) *exists = fd >= 0;
    if (fd < 0) return {};
    std::string text(limit, '\0');
    std::size_t have = 0;
    ssize_t got = 0;
    while (have < limit && (got = ::read(fd, text.data() + have, limit - have)) > 0)
        have += static_cast<std::size_t>(got);
    ::close(fd);
    text.resize(have);
    return text;
}

// The installer's environment, with SDL's dummy drivers where there is no display and SDL has
// no driver chosen.
std::vector<std::string> child_environment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    if (has_display()) return environment;
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"})
        if (!environment_variable(name)) environment.push_back(std::string(name) + "=dummy");
    return environment;
}

// What the child needs, made before the fork: after it only system calls are safe.
struct ChildStart {
    std::vector<std::string> words;
    std::vector<std::string> environment;
    std::string directory;
    std::string output;
};

// In the child: its own process group (so the whole of a wrapper such as flatpak can be
// ended), no terminal, output to the file.
[[noreturn]] void exec_dosbox(char* const* argv, char* const* envp, const ChildStart& start,
                              int report, pid_t installer) {
    setpgid(0, 0);
    // Even a SIGKILL of the installer, which runs no clean-up, ends DOSBox with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != installer) _exit(127);
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open(start.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input >= 0) dup2(input, STDIN_FILENO);
    if (output >= 0) {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
    }
    if (chdir(start.directory.c_str()) != 0) {
    }
    execvpe(argv[0], argv, envp);
    int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

void pause_briefly() {
    constexpr long kStepNanoseconds = 20000000L;
    const timespec step{0, kStepNanoseconds};
    nanosleep(&step, nullptr);
}

// Waits for `pid` for at most `seconds` (0: for ever). True when it ended; `status` gets its
// wait status.
bool wait_for(pid_t pid, int seconds, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        signal_safe_point();  // a signal ends the run here, DOSBox with it (the clean-up)
        const pid_t got = waitpid(pid, &status, seconds == 0 ? 0 : WNOHANG);
        if (got == pid) return true;
        if (got < 0 && errno != EINTR) return true;
        if (seconds != 0 && std::chrono::steady_clock::now() >= deadline) return false;
        if (seconds != 0) pause_briefly();
    }
}

// Starts DOSBox and waits within the limit. Returns the exec error, or 0 with `outcome`'s end
// and host status set.
int start_and_wait(ChildStart& start, int time_limit, DosBoxOutcome& outcome) {
    std::vector<char*> argv = argument_vector(start.words);
    std::vector<char*> envp = argument_vector(start.environment);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t installer = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        exec_dosbox(argv.data(), envp.data(), start, report[1], installer);
    }
    close(report[1]);
    if (pid < 0) {
        const int error = errno;
        close(report[0]);
        return error;
    }
    setpgid(pid, pid);  // also here, so that the group exists before anything is sent to it
    running_group = pid;
    const int exec_error = read_exec_report(report[0]);
    int status = 0;
    outcome.end = DosBoxEnd::Finished;
    if (!wait_for(pid, time_limit, status)) {
        outcome.end = DosBoxEnd::TimedOut;
        kill(-pid, SIGTERM);
        if (!wait_for(pid, kGraceSeconds, status)) {
            kill(-pid, SIGKILL);
            wait_for(pid, 0, status);
        }
    }
    kill(-pid, SIGKILL);  // anything the emulator left behind in its group
    running_group = 0;
    outcome.host_status = host_exit_status(status);
    return exec_error;
}

// DOSBox's reason for ending early: its "Exit to error:" line, else its status.
std::string early_end_reason(const DosBoxOutcome& outcome) {
    const std::string marker = "Exit to error: ";
    const std::size_t at = outcome.output.rfind(marker);
    if (at != std::string::npos) {
        std::string line = outcome.output.substr(at + marker.size());
        const std::size_t end = line.find_first_of("\r\n");
        if (end != std::string::npos) line.resize(end);
        if (!line.empty()) return line;
    }
    return "DOSBox ended (status " + std::to_string(outcome.host_status) +
           ") before the program started";
}

}  // namespace

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment_variable(name).value_or("").empty()) return true;
    return false;
}

int run_dosbox(const DosBoxCall& call, DosBoxOutcome& outcome) {
    outcome = DosBoxOutcome{};
    if (call.command.empty()) return EINVAL;
    std::string directory;
    if (int error = make_private_directory(directory)) return error;
    register_dosbox_cleanup();
    running_directory = directory;
    if (directory.find('"') != std::string::npos) {
        end_running_dosbox();
        return EINVAL;
    }
    const std::string configuration = directory + "/" + kConfigurationName;
    int error = write_file(configuration, call.configuration);
    if (error == 0) error = write_file(directory + "/" + kBatchName, call.batch);
    if (error != 0) {
        end_running_dosbox();
        return error;
    }
    std::vector<std::string> words = call.command;
    for (const std::string& file : call.configurations) words.insert(words.end(), {"-conf", file});
    const std::string drive(1, call.private_drive);
    words.insert(words.end(),
                 {"-conf", configuration, "-noautoexec", "-c",
                  "mount " + drive + " \"" + directory + "\"", "-c", drive + ":\\" + kBatchName});
    ChildStart start{std::move(words), child_environment(), directory,
                     directory + "/" + kOutputName};
    const int exec_error = start_and_wait(start, call.time_limit, outcome);
    outcome.output = read_file(directory + "/" + kOutputName, kOutputLimit);
    bool started = false;
    read_file(directory + "/" + kDosBoxStartedFile, 16, &started);
    for (const std::string& name : call.results) {
        bool exists = false;
        std::string path = directory;
        path += '/';
        path += name;
        std::string text = read_file(path, kResultLimit, &exists);
        if (exists) outcome.results[name] = std::move(text);
    }
    if (exec_error != 0) {
        outcome.end = DosBoxEnd::NotStarted;
        outcome.host_status = -1;
        outcome.reason = "cannot start " + call.command.front() + ": " + error_text(exec_error);
    } else if (outcome.end == DosBoxEnd::Finished && !started) {
        outcome.end = DosBoxEnd::NotStarted;
        outcome.reason = early_end_reason(outcome);
    }
    end_running_dosbox();
    return 0;
}

bool split_command_words(const std::string& text, std::vector<std::string>& words) {
    std::vector<std::string> result;
    std::string word;
    bool in_word = false;
    char quote = '\0';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = '\0';
            else
                word += c;
        } else if (quote == '"') {
            if (c == '"') {
                quote = '\0';
            } else if (c == '\\' && i + 1 < text.size() &&
                       std::string("\"\\$`").find(text[i + 1]) != std::string::npos) {
                word += text[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) result.push_back(word);
            word.clear();
            in_word = false;
        } else {
            in_word = true;
            if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '\\' && i + 1 < text.size()) {
                word += text[++i];
            } else {
                word += c;
            }
        }
    }
    if (quote != '\0') return false;
    if (in_word) result.push_back(word);
    if (result.empty()) return false;
    words = std::move(result);
    return true;
}

}  // namespace wf
