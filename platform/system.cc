/*
 * Answers questions about the host and the process, and reads the user's lines from standard
 * input. Failures are kept in variables shared by the whole process: a caller stores a number,
 * perhaps with a path or a detail, and error_text turns a number into one line later. Line input
 * goes through read_standard_input_line, which the password and yes-or-no prompts build on, so
 * that the wait hook and the signal safe point apply to them too.
 */
#include "platform/system.h"

#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine_probes.h"
#include "platform/process.h"
#include "platform/regular_file.h"

namespace wf {
namespace {
// Kept apart from errno, so later system calls do not change it; only the set_last_error functions
// do.
int last_error = 0;
std::string error_detail;
std::string last_error_path;
}  // namespace

void set_error_detail(const std::string& detail) { error_detail = detail; }

SystemVersion os_version() {
    const MachineSettings& settings = machine_settings();
    return SystemVersion{settings.dos_major, settings.dos_minor};
}

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string expand_home(const std::string& path) {
    // Just "~" itself or a "~/" prefix counts; "~name/x" comes back unchanged.
    if (path != "~" && path.rfind("~/", 0) != 0) return path;
    const std::optional<std::string> home = environment_variable("HOME");
    // Dropping the "~" alone keeps the slash: with HOME=/home/u, "~/x" becomes "/home/u/x". An
    // unset or empty HOME leaves the path as it was.
    return home && !home->empty() ? *home + path.substr(1) : path;
}

// The pointers lead into the strings of `words`, which must outlive the result and stay unchanged
// while it is used.
std::vector<char*> argument_vector(std::vector<std::string>& words) {
    std::vector<char*> vector;
    vector.reserve(words.size() + 1);
    for (std::string& word : words) vector.push_back(word.data());
    vector.push_back(nullptr);
    return vector;
}

// The caller must have closed its own copy of the write end, or the read would not see the pipe
// close after a successful exec.
int read_exec_report(int fd) {
    int exec_error = 0;
    ssize_t got;
    do {
        got = read(fd, &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    close(fd);
    return got == static_cast<ssize_t>(sizeof exec_error) ? exec_error : 0;
}

int host_exit_status(int wait_status) {
    // A program ended by SIGTERM (15) gives 143.
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

int last_error_number() { return last_error; }

void set_last_error(int number) {
    last_error = number;
    // A path left from an earlier failure would otherwise be reported with this number.
    last_error_path.clear();
}

void set_last_error(int number, const std::string& host_path) {
    last_error = number;
    last_error_path = host_path;
}

std::string last_error_host_path() { return last_error_path; }

std::string error_text(int number) {
    if (number == kErrorNoDosEmulator) return "a DOS program, and DOSBox is not installed";
    if (number == kErrorDosBoxFailed) return "DOSBox did not start: " + error_detail;
    if (number == kErrorProgramTimeLimit)
        return "still running after the time limit (" + error_detail + " seconds): DOSBox ended";
    if (number == kErrorNoDosPrograms) return "DOS programs are not run (--dos-emulator=none)";
    if (number == kErrorNotRegularFile) return "not a regular file";
    std::string text = std::strerror(number);
    std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

uint32_t free_memory_size() {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    unsigned long long bytes = static_cast<unsigned long long>(pages) * page_size;
    // Held down before the narrowing: 1048576 pages of 4096 bytes are 4294967296 bytes, which a
    // bare cast to 32 bits would turn into 0.
    return static_cast<uint32_t>(std::min<unsigned long long>(bytes, 2147483647ULL));
}

bool read_standard_input_line(std::string& line, std::size_t capacity) {
    before_user_wait();
    line.clear();
    // One place is kept free, as fgets does for its null: a capacity of 256 takes at most 255
    // characters, and the rest of a longer line waits for the next read.
    while (line.size() + 1 < capacity) {
        int c = std::getchar();
        // A signal can interrupt the read. The safe point may end the program here; if it returns,
        // reading goes on with the characters already gathered.
        if (c == EOF && std::ferror(stdin) && errno == EINTR) {
            std::clearerr(stdin);
            signal_safe_point();
            continue;
        }
        if (c == EOF) break;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

bool read_secret_line(std::string& line, std::size_t capacity) {
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The Enter key still shows as a new line, so later output does not continue on the
        // prompt's line.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = read_standard_input_line(line, capacity);
    if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The result was taken before this, so an empty entry returns true with an empty line, unlike
    // the end of the input.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return read;
}

bool ask_yes_or_no(const std::string& question) {
    std::printf("%s [y/N] ", question.c_str());
    // The question has no line end, so a buffered stdout might not show it before the wait.
    std::fflush(stdout);
    std::string answer;
    if (!read_standard_input_line(answer, 256)) {
        std::printf("\n");
        return false;
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer == "y" || answer == "Y" || answer == "yes";
}

std::string installer_program_path() { return "A:\\WRENFOLD.EXE"; }

bool standard_input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

TextSize standard_output_size() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_row, size.ws_col};
}

int processors_available() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

std::string own_program_path() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "wrenfold";
    // readlink adds no terminating null, so the length sets the end.
    return std::string(self, static_cast<std::size_t>(length));
}

}  // namespace wf
