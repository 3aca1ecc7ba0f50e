// System facts: version, environment, error numbers and texts, the installer's own path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wf {

struct SystemVersion {
    int major = 5;
    int minor = 0;  // two-digit minor: 3.30 has minor 30
};
// The DOS version the installer reports (5.00 unless `--machine dos=` says otherwise).
SystemVersion os_version();

// An environment variable of the installer's process; nullopt when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// The path with a leading "~" or "~/" made the home directory ($HOME), as a shell does.
std::string expand_home(const std::string& path);

// The words as an argument vector for execv (pointing into them), ending in a null.
std::vector<char*> argument_vector(std::vector<std::string>& words);
// After a fork: the error number a child wrote into the close-on-exec pipe `fd` when its exec
// failed, 0 when the pipe closed empty (the exec succeeded). Closes `fd`.
int read_exec_report(int fd);
// A waitpid status as a shell shows it: the exit status, 128 + the signal number, else -1.
int host_exit_status(int wait_status);

// The error number of the last failed platform operation (an errno value) and its text, one
// line of the host's wording.
int last_error_number();
void set_last_error(int number);
// The same, with the host path the failed operation concerned, for the reports that have room
// for it; set_last_error alone forgets the path.
void set_last_error(int number, const std::string& host_path);
std::string last_error_host_path();
std::string error_text(int number);
// Error numbers of this layer's own, beyond every errno value, with their texts in error_text:
// a DOS program that needs DOSBox when it is not installed; DOSBox that did not start (with the
// reason of set_error_detail); a program ended at the time limit (its seconds in the detail);
// DOS programs turned off. (kErrorNotRegularFile, platform/regular_file.h, has its text here too.)
constexpr int kErrorNoDosEmulator = 4096;
constexpr int kErrorDosBoxFailed = 4097;
constexpr int kErrorProgramTimeLimit = 4098;
constexpr int kErrorNoDosPrograms = 4099;
// The detail that the texts of kErrorDosBoxFailed and kErrorProgramTimeLimit include.
void set_error_detail(const std::string& detail);

// The memory free for a buffer, in bytes (the host's available memory, held to 2147483647).
uint32_t free_memory_size();

// Reads a line from standard input as fgets does with a buffer of `capacity` bytes (the line
// end included when it fits). Returns false at the end of the input.
bool read_standard_input_line(std::string& line, std::size_t capacity);
// Writes `question` and " [y/N] " to standard output and reads the answer from standard input:
// true for "y", "Y" or "yes"; false for anything else and at the end of the input.
bool ask_yes_or_no(const std::string& question);

// Reads a line from the terminal on standard input with its echo off (a password), without
// the line end; echo is on again after it. False at the end of the input.
bool read_secret_line(std::string& line, std::size_t capacity);

// Whether standard input, and standard output, are terminals.
bool standard_input_is_terminal();
bool standard_output_is_terminal();
bool standard_error_is_terminal();

// The rows and columns of the terminal on standard output; 0 where it tells none (no terminal,
// a serial line).
struct TextSize {
    int rows = 0;
    int columns = 0;
};
TextSize standard_output_size();

// The installer's own DOS path, on the distribution drive ("A:\WRENFOLD.EXE").
std::string installer_program_path();
// The host path of this program's own executable (/proc/self/exe), or "wrenfold" when it
// cannot be read.
std::string own_program_path();

// The processors this process may run on (its affinity mask, as taskset or a container's CPU
// set leave it); at least 1.
int processors_available();

}  // namespace wf
