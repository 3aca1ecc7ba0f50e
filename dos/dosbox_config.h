// The user's DOSBox set-up: the configuration files that DOSBox 0.74, DOSBox Staging and
// DOSBox-X read when started without -conf, what their [autoexec] sections mount, and which of
// them says where drive C: is, so that an installation lands where the user's DOSBox sees it.
//
// The files are tried in this order (docs/dosbox.md): DOSBox 0.74 (Debian's dosbox package,
// ~/.dosbox/dosbox-0.74*.conf, the newest revision first), DOSBox Staging
// ($XDG_CONFIG_HOME/dosbox/dosbox-staging.conf, its Flatpak's, then the older
// ~/.dosbox/dosbox-staging.conf), DOSBox-X ($XDG_CONFIG_HOME/dosbox-x/dosbox-x*.conf and its
// Flatpak's, the newest version first). The first that mounts C: at a host directory decides;
// a DOSBox Staging file without a mount line for C: mounts the directory drives/c below where
// DOSBox starts when its automount is on (the default) and that directory exists.
#pragma once

#include <string>
#include <vector>

namespace wf {

enum class DosBoxKind { DosBox074, Staging, DosBoxX };
// "DOSBox 0.74", "DOSBox Staging", "DOSBox-X".
const char* dosbox_kind_name(DosBoxKind kind);

struct DosBoxFile {
    DosBoxKind kind = DosBoxKind::DosBox074;
    std::string path;
};

// The default configuration files that exist, in the order they are tried, from HOME and
// XDG_CONFIG_HOME.
std::vector<DosBoxFile> default_dosbox_files();

enum class DosBoxMountKind { Directory, Image, CdRom };

struct DosBoxMount {
    int drive = 0;  // 0 for A:
    DosBoxMountKind kind = DosBoxMountKind::Directory;
    std::string directory;  // for a Directory: absolute, "~" expanded
};

struct DosBoxConfiguration {
    std::vector<DosBoxMount> mounts;  // what [autoexec] leaves mounted, first mount of a drive
    bool automount = false;           // [dosbox] automount=true: Staging's drives/X folders
    bool automount_set = false;       // the file has the setting (Staging's default is true)
};

// Reads a configuration. A relative mount directory is taken from `base` (the directory DOSBox
// starts in). Returns 0, or 1 with `error` saying what is wrong with the file.
int read_dosbox_configuration(const std::string& path, const std::string& base,
                              DosBoxConfiguration& configuration, std::string& error);

// The mount of a drive, or nullptr.
const DosBoxMount* dosbox_mount_of(const DosBoxConfiguration& configuration, int drive);

// Which of the files gives drive C:.
struct DriveCSource {
    std::string path;  // the first file that mounts C: at a directory; empty for none
    DosBoxKind kind = DosBoxKind::DosBox074;
    std::string directory;          // that C: directory
    std::vector<std::string> also;  // later files that mount C: as well, not used
    bool automount = false;         // C: is DOSBox Staging's automount of START/drives/c
    std::string reason;             // for none: why (no file, an image, no mount line, automount)
};
DriveCSource find_drive_c(const std::vector<DosBoxFile>& files, const std::string& base);

// Which DOSBox wrote a configuration file, from the first line each writes ("# This is the
// configuration file for DOSBox 0.74-3.", "... for dosbox-staging (0.81.0).", "... for DOSBox
// Staging (0.82.0).", "... for DOSBox-X 2024.03.01."); false for a file without one.
bool identify_dosbox_file(const std::string& path, DosBoxKind& kind, std::string& version);

// Whether that DOSBox shows a UTF-8 host name as the code page 437 name it stands for: DOSBox-X
// does, DOSBox Staging from kStagingUtf8Names on, DOSBox 0.74 never.
inline constexpr const char* kStagingUtf8Names = "0.83.0";
bool dosbox_reads_utf8_names(DosBoxKind kind, const std::string& version);

// The directory a DOSBox started from the desktop runs in, against which the default files'
// relative mounts are resolved: $HOME.
std::string dosbox_start_directory();

}  // namespace wf
