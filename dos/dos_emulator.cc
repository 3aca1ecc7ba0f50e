#include "dos/dos_emulator.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dos/dos_path.h"
#include "dos/dosbox_run.h"
#include "platform/host_directory.h"
#include "platform/log_file.h"
#include "platform/system.h"

namespace wf {
namespace {

constexpr int kHighestErrorLevel = 255;
constexpr const char* kStatusName = "WFSTATUS.TXT";

DosEmulatorSettings& settings() {
    static DosEmulatorSettings current;
    return current;
}

// The first bytes of a host file (fewer when it is shorter; none when it cannot be read).
std::string file_start(const std::string& host_path, std::size_t count) {
    std::string bytes(count, '\0');
    const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    const ssize_t got = ::read(fd, bytes.data(), count);
    ::close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

bool has_extension(const std::string& path, const char* extension) {
    return path.size() > 4 && path[path.size() - 4] == '.' &&
           ascii_lower(path.substr(path.size() - 3)) == extension;
}

bool host_can_run(const std::string& host_path) {
    if (access(host_path.c_str(), X_OK) != 0) return false;
    const std::string start = file_start(host_path, 4);
    return start.rfind("#!", 0) == 0 || start ==
                                            "\x7f"
                                            "ELF";
}

// The emulator's program: a path, or a name found along PATH.
bool emulator_installed(const std::string& command) {
    if (command.find('/') != std::string::npos) return access(command.c_str(), X_OK) == 0;
    const std::string path = environment_variable("PATH").value_or("/usr/bin:/bin");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string candidate = end > start ? path.substr(start, end - start) : ".";
        candidate += '/';
        candidate += command;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

char drive_letter(int index) { return static_cast<char>('A' + index); }

// A drive letter for the run's own directory: the last one from Y: down that no drive uses.
int free_drive_letter() {
    for (int index = 'Y' - 'A'; index >= 'D' - 'A'; --index)
        if (!drive_exists(index)) return index;
    return -1;
}

// "mount X "DIR"" for every mapped drive, A: as a floppy drive. A drive made on first use is
// made now, since DOSBox mounts only directories that exist.
int mount_lines(std::string& lines) {
    for (int index = 0; index < kDriveCount; ++index) {
        if (!drive_exists(index)) continue;
        std::string host;
        if (int error = resolve_dos_path(std::string(1, drive_letter(index)) + ":\\", host))
            return error;
        if (host.find('"') != std::string::npos) return EINVAL;
        lines += "mount " + std::string(1, drive_letter(index)) + " \"" + host + "\"" +
                 (index == 0 ? " -t floppy" : "") + "\r\n";
    }
    return 0;
}

void status_search(int low, int high, const std::string& status, std::string& text) {
    if (low == high) {
        text += "echo " + std::to_string(low) + " >" + status + "\r\ngoto WFEND\r\n";
        return;
    }
    const int middle = (low + high + 1) / 2;
    const std::string label = "WF" + std::to_string(middle);
    text += "if errorlevel " + std::to_string(middle) + " goto " + label + "\r\n";
    status_search(low, middle - 1, status, text);
    text += ":" + label + "\r\n";
    status_search(middle, high, status, text);
}

// The batch file: a mark that it began, the drives, secure mode, the current drive and
// directory, the line, and its ERRORLEVEL written once, found by a binary search (no IF line
// has a redirection: DOSBox opens it even when the test fails).
std::string batch_text(const std::string& mounts, const std::string& dos_command,
                       char private_drive) {
    const std::string current = get_current_directory();  // "C:\APP"
    const std::string drive = std::string(1, private_drive) + ":\\";
    std::string text = "@echo off\r\necho 1 >" + drive + kDosBoxStartedFile + "\r\n" + mounts;
    text += "config -securemode\r\n";
    text += current.substr(0, 2) + "\r\n";
    text += "cd " + current.substr(2) + "\r\n";
    // CALL brings a batch file back here; for anything else it is the line itself. A "%" is
    // doubled so that the line reaches the program as written, not expanded as in a batch.
    std::string line;
    for (char c : dos_command) line += c == '%' ? "%%" : std::string(1, c);
    text += "call " + line + "\r\n";
    status_search(0, kHighestErrorLevel, drive + kStatusName, text);
    return text + ":WFEND\r\nexit\r\n";
}

// Our configuration: what the user's cannot be left to decide. Captures go to the private
// directory (DOSBox's working directory), the serial ports reach no host device, and without
// a display there is no sound.
std::string configuration_text() {
    std::string text =
        "[dosbox]\ncaptures=capture\n[serial]\nserial1=disabled\nserial2=disabled\n"
        "serial3=disabled\nserial4=disabled\n[ipx]\nipx=false\n";
    if (!has_display()) text += "[mixer]\nnosound=true\n[midi]\nmpu401=none\nmididevice=none\n";
    return text;
}

void log_dosbox_output(const std::string& output) {
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        write_log_line("DOSBox: " + line);
        if (settings().show_output) std::fprintf(stderr, "DOSBox: %s\n", line.c_str());
    }
}

// The ERRORLEVEL the batch wrote; -1 when it wrote none (the line ended DOSBox itself).
int status_of(const DosBoxOutcome& outcome) {
    const auto found = outcome.results.find(kStatusName);
    if (found == outcome.results.end()) return -1;
    std::string text = found->second;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(text.c_str());
}

}  // namespace

void set_dos_emulator_settings(const DosEmulatorSettings& new_settings) {
    settings() = new_settings;
}

const DosEmulatorSettings& dos_emulator_settings() { return settings(); }

bool is_dos_program(const std::string& host_path) {
    if (has_extension(host_path, "com") || has_extension(host_path, "bat")) return true;
    const std::string start = file_start(host_path, 2);
    return start == "MZ" || start == "ZM";
}

bool runs_in_dos_emulator(const std::string& host_path) {
    switch (settings().choice) {
        case DosEmulatorChoice::None:
            return false;
        case DosEmulatorChoice::DosBox:
            return is_dos_program(host_path);
        case DosEmulatorChoice::Auto:
            break;
    }
    return is_dos_program(host_path) && !host_can_run(host_path) &&
           emulator_installed(settings().command);
}

int program_time_limit() {
    const DosEmulatorSettings& current = settings();
    if (current.time_limit >= 0) return current.time_limit;
    return !has_display() || current.unattended ? kDefaultProgramTimeLimit : 0;
}

int run_dos_command(const std::string& dos_command, int& status) {
    const DosEmulatorSettings& current = settings();
    status = -1;
    if (current.choice == DosEmulatorChoice::None) return kErrorNoDosPrograms;
    DosBoxCall call;
    if (!split_command_words(current.command, call.command)) return EINVAL;
    if (!emulator_installed(call.command.front())) return kErrorNoDosEmulator;
    std::string mounts;
    if (int error = mount_lines(mounts)) return error;
    const int private_drive = free_drive_letter();
    if (private_drive < 0) return EMFILE;
    call.private_drive = drive_letter(private_drive);
    if (!current.configuration.empty()) call.configurations.push_back(current.configuration);
    call.configuration = configuration_text();
    call.batch = batch_text(mounts, dos_command, call.private_drive);
    call.time_limit = program_time_limit();
    call.results = {kStatusName};
    DosBoxOutcome outcome;
    if (int error = run_dosbox(call, outcome)) return error;
    log_dosbox_output(outcome.output);
    switch (outcome.end) {
        case DosBoxEnd::NotStarted:
            set_error_detail(outcome.reason);
            return kErrorDosBoxFailed;
        case DosBoxEnd::TimedOut:
            set_error_detail(std::to_string(call.time_limit));
            return kErrorProgramTimeLimit;
        case DosBoxEnd::Finished:
            break;
    }
    status = status_of(outcome);
    return 0;
}

}  // namespace wf
