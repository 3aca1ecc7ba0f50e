/*
 * Settles which DOS drives a run gets from a DOSBox configuration, and which DOSBox that
 * configuration belongs to. map_dosbox_drives goes first: it takes the given file or searches the
 * default ones, maps their directory mounts and leaves the chosen path in settings.configuration.
 * dosbox_in_use and host_names_for_dosbox read that path afterwards and take an empty one to mean
 * the first default file. Drives are numbered from 0 for A:, so 2 is C: throughout.
 */
#include "app/dosbox_setup.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "dos/dos_path.h"
#include "dos/dosbox_config.h"
#include "platform/log_file.h"
#include "platform/process.h"
#include "platform/system.h"

namespace wf {
namespace {

std::string current_directory() {
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string(".");
}

std::string absolute_file(const std::string& file) {
    // realpath fails for a path that does not exist; the name then stays as the user typed it, for
    // the error message of the read that follows.
    std::unique_ptr<char, decltype(&std::free)> absolute(realpath(file.c_str(), nullptr),
                                                         &std::free);
    return absolute ? std::string(absolute.get()) : file;
}

std::string drive_name(int index) { return std::string(1, static_cast<char>('A' + index)) + ":"; }

// Maps the directory mounts of `configuration` for the drives still free; 0, or an error number
// with `failed` the mount of C: that could not be made. Another drive whose directory is not
// there is left out with a line in `warnings`, as DOSBox itself goes on without it; C: is
// where the installation goes.
int map_mounts(const DosBoxConfiguration& configuration, const std::string& file,
               DosBoxMount& failed, std::string& warnings) {
    for (const DosBoxMount& mount : configuration.mounts) {
        // Skipping a drive that exists already lets a --drive option win over the same letter in
        // the file.
        if (mount.drive == 0 || mount.kind != DosBoxMountKind::Directory ||
            drive_exists(mount.drive))
            continue;
        const int result = map_drive(mount.drive, mount.directory);
        if (result == 0) continue;
        if (mount.drive == 2) {
            failed = mount;
            return result;
        }
        warnings += "wrenfold: warning: " + file + ": mount " + drive_name(mount.drive) + " " +
                    mount.directory + ": " + error_text(result) + "; drive " +
                    drive_name(mount.drive) + " is left out\n";
    }
    return 0;
}

std::string found_note(const DriveCSource& source) {
    std::string note = "wrenfold: drive C: is " + source.directory + ", as " + source.path + " (" +
                       dosbox_kind_name(source.kind) + ") mounts it" +
                       (source.automount ? " through its automount\n" : "\n");
    for (const std::string& other : source.also)
        note += "wrenfold: " + other + " mounts C: too; the first one found is used\n";
    return note;
}

// The default files: the first that mounts C: at a directory, its other drives too.
int use_default_files(DosEmulatorSettings& settings, std::string& note, std::string& no_drive_c) {
    const DriveCSource source = find_drive_c(default_dosbox_files(), dosbox_start_directory());
    if (source.path.empty()) {
        no_drive_c = source.reason;
        return 0;
    }
    DosBoxConfiguration configuration;
    std::string error;
    DosBoxMount failed;
    std::string warnings;
    int result =
        read_dosbox_configuration(source.path, dosbox_start_directory(), configuration, error);
    if (result == 0) result = map_mounts(configuration, source.path, failed, warnings);
    // With an automount, C: may still be unmapped after map_mounts. `failed` is filled in before
    // the call so that the check below can name the directory if map_drive fails.
    if (result == 0 && source.automount && !drive_exists(2)) {
        failed.directory = source.directory;
        failed.drive = 2;
        result = map_drive(2, source.directory);
    }
    // Returning 0 lets the run go on without this file: settings.configuration stays empty and
    // no_drive_c says why.
    if (result != 0 && failed.drive == 2) {
        no_drive_c = source.path + " mounts C: at " + failed.directory + ": " + error_text(result);
        return 0;
    }
    settings.configuration = source.path;
    note = found_note(source) + warnings;
    return 0;
}

int use_given_file(DosEmulatorSettings& settings, std::string& note, std::string& no_drive_c,
                   std::string& error) {
    std::string& file = settings.configuration;
    // Writes the absolute path back into the settings through the reference, so that dosbox_in_use
    // can compare it with the default files' paths.
    file = absolute_file(file);
    DosBoxConfiguration configuration;
    std::string text;
    if (read_dosbox_configuration(file, current_directory(), configuration, text) != 0) {
        error = "wrenfold: --dosbox-conf " + file + ": " + text;
        return 1;
    }
    DosBoxMount failed;
    if (int result = map_mounts(configuration, file, failed, note)) {
        error = "wrenfold: --dosbox-conf " + file + ": mount " + drive_name(failed.drive) + " " +
                failed.directory + ": " + error_text(result);
        return 1;
    }
    const DosBoxMount* c = dosbox_mount_of(configuration, 2);
    // A file that gives C: no directory is not an error. find_drive_c runs on this one file just
    // for the wording of its reason; the rest of its result is dropped.
    if (c == nullptr || c->kind != DosBoxMountKind::Directory) {
        no_drive_c = find_drive_c({{DosBoxKind::DosBox074, file}}, current_directory()).reason;
    }
    return 0;
}

// The DOSBox that reads `file`: from its first line, else from where it lies (a version not
// known then).
bool identify(const std::string& file, const DosBoxFile* location, DosBoxKind& kind,
              std::string& version) {
    if (identify_dosbox_file(file, kind, version)) return true;
    if (location == nullptr) return false;
    kind = location->kind;
    version.clear();
    return true;
}

}  // namespace

bool dosbox_in_use(const DosEmulatorSettings& settings, bool no_configuration, DosBoxKind& kind,
                   std::string* version) {
    std::string ignored;
    std::string& found = version != nullptr ? *version : ignored;
    if (no_configuration) return false;
    const std::vector<DosBoxFile> files = default_dosbox_files();
    if (settings.configuration.empty())
        return !files.empty() && identify(files.front().path, &files.front(), kind, found);
    // A path equal to a default file's brings its location along, so identify succeeds even when
    // the first line names no DOSBox. For another path the first line alone decides.
    for (const DosBoxFile& file : files)
        if (file.path == settings.configuration) return identify(file.path, &file, kind, found);
    return identify(settings.configuration, nullptr, kind, found);
}

HostNames host_names_for_dosbox(const DosEmulatorSettings& settings, bool no_configuration) {
    if (no_configuration) return HostNames::Utf8;
    DosBoxKind kind = DosBoxKind::DosBox074;
    std::string version;
    // identify cannot fail when it has a location, so false with an empty configuration means
    // there are no default files. False with a path set means a given file that names no DOSBox.
    if (!dosbox_in_use(settings, false, kind, &version))
        return settings.configuration.empty() ? HostNames::Utf8 : HostNames::Cp437;
    return dosbox_reads_utf8_names(kind, version) ? HostNames::Utf8 : HostNames::Cp437;
}

std::string drive_c_fallback_note(const std::string& reason, const std::string& drive_c) {
    return "wrenfold: no DOSBox configuration mounts C: at a directory (" + reason +
           ")\nwrenfold: drive C: is " + drive_c +
           "; for DOSBox to show it, add this line to the [autoexec] section of its "
           "configuration:\n    mount c \"" +
           drive_c + "\"\n";
}

int map_dosbox_drives(DosEmulatorSettings& settings, bool drive_c_given, std::string& note,
                      std::string& no_drive_c, std::string& error) {
    note.clear();
    no_drive_c.clear();
    // The word "none" is wiped from the settings here, so the caller has to remember it and pass
    // it on as `no_configuration`; the empty path alone would select the first default file.
    if (settings.configuration == "none") {
        settings.configuration.clear();
        return 0;
    }
    if (!settings.configuration.empty()) return use_given_file(settings, note, no_drive_c, error);
    // A given C: skips only the search of the default files; a file named by the user is still
    // mapped for its other drives.
    if (drive_c_given) return 0;
    return use_default_files(settings, note, no_drive_c);
}

void tell_dosbox_note(const std::string& note, bool full_screen) {
    if (note.empty()) return;
    std::size_t start = 0;
    // Each line must end in a line end, since the next one starts at end + 1. For "a\nb\n", start
    // goes 0, 2, 4 and the loop stops at the size, 4, having logged "a" and "b".
    while (start < note.size()) {
        const std::size_t end = note.find('\n', start);
        write_log_line(note.substr(start, end - start));
        start = end + 1;
    }
    // Keeps the notes of earlier calls, so the text handed over each time holds them all in order.
    static std::string closing;
    if (full_screen) {
        closing += note;
        set_closing_note(closing);
    } else {
        std::fputs(note.c_str(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace wf
