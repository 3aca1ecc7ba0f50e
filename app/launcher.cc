/*
 * Writes, starts, exports and removes the DOSBox configuration that belongs to one installation
 * run. When a run ends, write_run_launcher reads the run's journal back, launcher_of collects
 * drives and system file settings from it, and the resulting text is stored under the run's name.
 * Later launch_run and write_run_desktop_entry both go through find_launcher, which settles on a
 * run and loads that stored text, so they share nothing in memory with the run that wrote it. The
 * run's name is the link between all steps: the paths of the launcher and of the desktop entry are
 * computed from it each time.
 */
#include "app/launcher.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/dosbox_setup.h"
#include "dos/dos_emulator.h"
#include "dos/dos_path.h"
#include "dos/dosbox_config.h"
#include "dos/dosbox_launcher.h"
#include "dos/dosbox_run.h"
#include "dos/drives.h"
#include "journal/journal.h"
#include "journal/journal_store.h"
#include "journal/run_files.h"
#include "platform/code_page.h"
#include "platform/system.h"

namespace wf {
namespace {

// 1 << 20 is 1,048,576. The same limit goes to read_host_file for the two system files and for the
// text of a launcher.
constexpr std::size_t kSystemFileLimit = 1 << 20;

// Compares the files themselves, not the spelling of their paths, so two routes to one file
// through a symbolic link match. With the error_code argument a missing file gives false instead
// of an exception.
bool same_host_file(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// The text of the boot drive's system file when the run created or replaced it; empty else.
// Only a change under the file's own name can be it (the run makes no links): the other files
// of the run are not looked at, which would cost two looks at the disk for each.
std::string changed_system_file(const RunJournal& journal, const char* name) {
    std::string host;
    // boot_drive() counts from A as 0, so 2 with AUTOEXEC.BAT gives C:\AUTOEXEC.BAT.
    const std::string dos_path =
        std::string(1, static_cast<char>('A' + boot_drive())) + ":\\" + name;
    if (resolve_dos_path(dos_path, host) != 0) return {};
    const std::string key = name_match_key(name);
    for (const JournalChange& change : journal.changes) {
        if (change.kind != ChangeKind::CreatedFile && change.kind != ChangeKind::ReplacedFile)
            continue;
        const std::string_view path = change.path;
        // For /c/autoexec.bat, rfind gives 2 and substr(3) leaves the file name. Without a slash
        // rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the name.
        if (name_match_key(host_name_to_dos(path.substr(path.rfind('/') + 1))) != key) continue;
        std::string text;
        // Reached only when the names match, which keeps the disk out of the loop for the other
        // changes. A file of the same name in another directory fails the first test, and the
        // search goes on.
        if (same_host_file(change.path, host) && read_host_file(host, kSystemFileLimit, text) == 0)
            return text;
    }
    return {};
}

// An error, such as a path that does not exist, counts as no directory; nothing is thrown.
bool is_directory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Gathers what the launcher needs from the journal and from the present state of the drives. A
// drive is listed only when its host directory exists at this moment.
Launcher launcher_of(const RunJournal& journal, const CommandLine& command_line) {
    Launcher launcher;
    launcher.run = journal.id;
    launcher.title = journal.banner;
    // A: was the distribution disk; the product lives on the others.
    for (int index = 1; index < kDriveCount; ++index) {
        const std::string directory = drive_host_directory(index);
        if (drive_exists(index) && is_directory(directory))
            launcher.drives.emplace_back(static_cast<char>('A' + index), directory);
    }
    // A system file the run did not touch comes back as empty text here, so settings that were
    // there before the run are not taken over.
    launcher.autoexec = read_autoexec_settings(changed_system_file(journal, "AUTOEXEC.BAT"));
    launcher.files = config_sys_files(changed_system_file(journal, "CONFIG.SYS"));
    DosBoxKind kind = DosBoxKind::DosBox074;
    // The order of the two tests matters: kind is compared only after dosbox_in_use has returned
    // true. Without a DOSBox in use, or with DosBox074, the setting stays off.
    launcher.has_files_setting =
        dosbox_in_use(command_line.dos_emulator, command_line.dosbox_conf_none, kind) &&
        kind != DosBoxKind::DosBox074;
    launcher.directory = get_current_directory();
    return launcher;
}

// Judges by the settings taken from the files, not by the journal. A changed AUTOEXEC.BAT that
// gave neither a path nor variables does not count, nor does a CONFIG.SYS that gave no files
// number above 0.
bool changed_a_system_file(const Launcher& launcher) {
    return launcher.files > 0 || !launcher.autoexec.path.empty() ||
           !launcher.autoexec.variables.empty();
}

// The latest finished run that has a launcher; empty for none.
std::string latest_launcher_run() {
    // Walked from the back, so the answer is the latest run only as long as list_runs puts the
    // oldest first.
    const std::vector<std::string> runs = list_runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        RunJournal journal;
        std::string text;
        // The read with limit 1 only asks whether the launcher exists: ENOENT alone means it does
        // not, and success or another error counts as there. Runs whose undo has begun are passed
        // over even though their ending is Finished.
        if (read_run_summary(*run, journal) == 0 && journal.ending == RunEnding::Finished &&
            !journal.undo_started && read_host_file(run_launcher_path(*run), 1, text) != ENOENT)
            return *run;
    }
    return {};
}

// The run named, or the latest with a launcher, with the launcher's text; 0 or 1 after saying
// why not on standard error.
int find_launcher(const std::string& given, std::string& run, std::string& text) {
    run = given.empty() ? latest_launcher_run() : given;
    if (run.empty()) {
        std::fprintf(stderr, "wrenfold: no finished installation has a DOSBox launcher\n");
        return 1;
    }
    // Checked before the name goes into run_launcher_path, so text that is no run name does not
    // become part of a path.
    if (!is_run_id(run)) {
        std::fprintf(stderr, "wrenfold: no run named %s\n", run.c_str());
        return 1;
    }
    const std::string path = run_launcher_path(run);
    if (int error = read_host_file(path, kSystemFileLimit, text)) {
        std::fprintf(stderr, "wrenfold: run %s has no launcher (%s: %s)\n", run.c_str(),
                     path.c_str(), error_text(error).c_str());
        return 1;
    }
    return 0;
}

// The launcher's [autoexec] lines as a batch file, with the line that tells DOSBox started.
std::string launch_batch(const std::string& text, char private_drive) {
    // The line that creates the started file comes first, ahead of the launcher's own lines, so a
    // mount that fails later cannot hide that DOSBox came up.
    std::string batch = "@echo off\r\necho 1 >" + std::string(1, private_drive) + ":\\" +
                        kDosBoxStartedFile + "\r\n";
    const std::size_t section = text.find("[autoexec]\n");
    if (section == std::string::npos) return batch;
    // "[autoexec]" and its newline are 11 characters, so start is the first character of the
    // section's first line.
    std::size_t start = section + 11;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; start then passes text.size()
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // "@echo off" is dropped because the batch already begins with it. From "@echo off", "#
        // note", "mount c /x" only the mount line is carried over, now ending in CR LF.
        if (line.empty() || line[0] == '#' || line == "@echo off") continue;
        if (line[0] == '[') break;
        batch += line + "\r\n";
    }
    return batch;
}

// A drive for the private directory that the launcher mounts nothing on.
char private_drive_for(const std::string& text) {
    // Tries Y down to D; Z is left out because DOSBox keeps its own programs there. Setting bit
    // 0x20 turns Y into y, and the newline in front makes only a mount at the start of a line
    // count.
    for (char letter = 'Y'; letter > 'C'; --letter) {
        const std::string mount = std::string("\nmount ") + static_cast<char>(letter | 0x20) + " ";
        if (text.find(mount) == std::string::npos) return letter;
    }
    return 'Y';
}

// An unset, empty or relative XDG_DATA_HOME falls back to the directory under HOME. The path is
// not recorded anywhere here: remove_run_launcher computes it again, so a change of this rule
// would leave entries written earlier behind.
std::string desktop_entry_path(const std::string& run) {
    std::string data = environment_variable("XDG_DATA_HOME").value_or("");
    if (data.empty() || data[0] != '/')
        data = environment_variable("HOME").value_or("") + "/.local/share";
    return data + "/applications/wrenfold-" + run + ".desktop";
}

}  // namespace

// The journal is read back from the store by the run's name. Failures to build or write the
// launcher come back as text for the caller to show, because the installation itself has already
// succeeded.
std::string write_run_launcher(const CommandLine& command_line) {
    if (!journal_is_open()) return {};
    RunJournal journal;
    if (read_run(journal_run_id(), journal) != 0) return {};
    const Launcher launcher = launcher_of(journal, command_line);
    std::string text;
    const std::string path = run_launcher_path(launcher.run);
    if (launcher_text(launcher, text) != 0) {
        return "wrenfold: no DOSBox launcher: a drive's directory has a name DOSBox cannot "
               "mount\n";
    }
    if (int error = write_whole_host_file(path, text))
        return "wrenfold: no DOSBox launcher: " + path + ": " + error_text(error) + "\n";
    // The advice that follows the reboot reminder; --installs names every launcher.
    if (!changed_a_system_file(launcher)) return {};
    return "wrenfold: DOSBox runs neither CONFIG.SYS nor AUTOEXEC.BAT, so a reboot does not "
           "apply their changes there; the launcher does: wrenfold --launch " +
           launcher.run + " (the DOSBox configuration " + path + ")\n";
}

// Turns the stored launcher into one DosBoxCall: the configuration files, a private drive and a
// batch made from the [autoexec] lines. Only a normal end of DOSBox gives status 0.
int launch_run(const CommandLine& command_line, const std::string& given) {
    std::string run;
    std::string text;
    if (find_launcher(given, run, text) != 0) return 1;
    DosEmulatorSettings settings = command_line.dos_emulator;
    set_dos_emulator_settings(settings);
    DosBoxCall call;
    if (!split_command_words(settings.command, call.command)) {
        std::fprintf(stderr, "wrenfold: bad --dos-emulator-command '%s'\n",
                     settings.command.c_str());
        return 1;
    }
    // The launcher's file is added after the user's, since DOSBox lets a later configuration
    // override the settings of an earlier one. An empty value or "none" adds no file of the
    // user's.
    if (!settings.configuration.empty() && settings.configuration != "none")
        call.configurations.push_back(settings.configuration);
    call.configurations.push_back(run_launcher_path(run));
    // Chosen before the batch is built, because the batch's first command writes to this drive.
    call.private_drive = private_drive_for(text);
    call.batch = launch_batch(text, call.private_drive);
    call.time_limit = program_time_limit();
    DosBoxOutcome outcome;
    if (int error = run_dosbox(call, outcome)) {
        std::fprintf(stderr, "wrenfold: cannot start DOSBox: %s\n", error_text(error).c_str());
        return 1;
    }
    switch (outcome.end) {
        case DosBoxEnd::Finished:
            return 0;
        case DosBoxEnd::NotStarted:
            std::fprintf(stderr, "wrenfold: DOSBox did not start: %s\n", outcome.reason.c_str());
            return 1;
        case DosBoxEnd::TimedOut:
            std::fprintf(stderr,
                         "wrenfold: DOSBox was ended after %d seconds without a display "
                         "(--program-time-limit)\n",
                         call.time_limit);
            return 1;
    }
    return 1;
}

int write_run_desktop_entry(const std::string& given) {
    std::string run;
    std::string text;
    if (find_launcher(given, run, text) != 0) return 1;
    RunJournal journal;
    read_run(run, journal);
    // The banner is code page 437 text and desktop entries are UTF-8, hence the conversion. A run
    // without a banner is named by its run.
    const std::string name =
        journal.banner.empty() ? "DOS software of run " + run : cp437_text_to_utf8(journal.banner);
    const std::string path = desktop_entry_path(run);
    // The quotes around the program's path keep a path with spaces together as one word of the
    // Exec line.
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + name +
                              "\nComment=In DOSBox, as installed by wrenfold (run " + run +
                              ")\nExec=\"" + own_program_path() + "\" --launch " + run +
                              "\nTerminal=false\nCategories=Game;Emulator;\n";
    if (int error = write_whole_host_file(path, entry)) {
        std::fprintf(stderr, "wrenfold: %s: %s\n", path.c_str(), error_text(error).c_str());
        return 1;
    }
    std::printf("Wrote the desktop entry %s for run %s.\n", path.c_str(), run.c_str());
    return 0;
}

// Only successful removals are printed. A run that never had a desktop entry is normal, so a
// failed removal passes without a message.
void remove_run_launcher(const std::string& run, std::FILE* out) {
    if (!is_run_id(run)) return;
    for (const std::string& path : {run_launcher_path(run), desktop_entry_path(run)})
        if (remove_host_file(path) == 0) std::fprintf(out, "Removed %s\n", path.c_str());
}

}  // namespace wf
