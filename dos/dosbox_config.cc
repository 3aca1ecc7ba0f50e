/*
 * Finds out which host directory DOSBox uses as drive C: by reading its configuration files.
 * default_dosbox_files lists the candidates in order of preference, and read_dosbox_configuration
 * turns one file into a list of mounts by applying its [autoexec] lines in order. find_drive_c
 * takes the first file that gives a directory and collects reasons from those that give none.
 * Separately, identify_dosbox_file reads kind and version from a file's first line, and
 * dosbox_reads_utf8_names judges such a pair. Nothing is kept between calls.
 */
#include "dos/dosbox_config.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/host_directory.h"
#include "platform/regular_file.h"
#include "platform/system.h"

namespace wf {
namespace {

constexpr std::size_t kFileLimit = 1 << 20;  // DOSBox's own files are 12 to 60 KB

std::string home_directory() { return environment_variable("HOME").value_or(""); }

// A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks. Without
// HOME the fallback would be "/.config", so default_dosbox_files checks HOME first.
std::string config_home() {
    std::string xdg = environment_variable("XDG_CONFIG_HOME").value_or("");
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    return home_directory() + "/.config";
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The files in `directory` whose names start with `prefix` and end in ".conf", newest version
// first (their names sort by version).
std::vector<std::string> versioned_files(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    const std::string in_directory = directory + "/";
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > prefix.size() + 5 && name.rfind(prefix, 0) == 0 &&
            name.compare(name.size() - 5, 5, ".conf") == 0 && is_regular_file(in_directory + name))
            names.push_back(name);
    }
    closedir(dir);
    // Sorting through reverse iterators puts the greatest name first. The directory is put in
    // front only afterwards, the same for each name.
    std::sort(names.rbegin(), names.rend());
    for (std::string& name : names) name.insert(0, in_directory);
    return names;
}

void add_if_file(std::vector<DosBoxFile>& files, DosBoxKind kind, const std::string& path) {
    if (is_regular_file(path)) files.push_back({kind, path});
}

void add_versioned(std::vector<DosBoxFile>& files, DosBoxKind kind, const std::string& directory,
                   const std::string& prefix) {
    for (const std::string& path : versioned_files(directory, prefix))
        files.push_back({kind, path});
}

// Words of a line: blanks separate, double quotes hold a word together.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool in_word = false;
    for (const char c : line) {
        if (c == '"') {
            // The quotes themselves are dropped. Marking a word as begun lets "" stand as an empty
            // word; mount c "/games/my dos" gives three words, the last one with its blank.
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

std::string resolved_directory(std::string path, const std::string& base) {
    path = expand_home(path);
    // A relative path is taken from `base`, and lexically_normal then removes "." and ".." by text
    // alone, without looking at the disk. With base /home/u, games/./dos/ becomes
    // /home/u/games/dos/, and the closing slash is then dropped, except when the path is "/"
    // itself.
    if (path.empty() || path[0] != '/') path = base + "/" + path;
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

int drive_index_of(const std::string& word) {
    if (word.empty() || (word.size() == 2 && word[1] != ':') || word.size() > 2) return -1;
    // Clearing bit 0x20 makes an ASCII letter a capital, so "c", "C" and "c:" all give 2. Anything
    // else, a drive number included, gives -1.
    const char letter = static_cast<char>(word[0] & ~0x20);
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

// Options of MOUNT and IMGMOUNT that take a value.
bool option_takes_value(const std::string& option) {
    for (const char* name : {"-t", "-label", "-size", "-freesize", "-fs", "-usecd", "-ide"})
        if (option == name) return true;
    return false;
}

// One [autoexec] line: a mount, an image mount or an unmount changes `configuration`.
void apply_autoexec_line(const std::string& line, const std::string& base,
                         DosBoxConfiguration& configuration) {
    std::vector<std::string> words = words_of(line);
    if (words.empty()) return;
    std::string command = ascii_lower(words[0]);
    // In a batch line "@" only turns off the echo of the command, so "@mount" is still a mount.
    if (!command.empty() && command[0] == '@') command.erase(0, 1);
    if (command != "mount" && command != "imgmount") return;
    std::vector<std::string> operands;
    std::string type;
    bool unmount = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string option = ascii_lower(words[i]);
        if (option == "-u") {
            unmount = true;
        } else if (!option.empty() && option[0] == '-') {
            // The value is stepped over so that it is not taken for an operand: in "mount -t cdrom
            // d /media/cd" the operands are d and /media/cd. A flag, or an option at the end of
            // the line with no value, is passed over alone.
            if (!option_takes_value(option) || i + 1 >= words.size()) continue;
            if (option == "-t") type = ascii_lower(words[i + 1]);
            ++i;
        } else {
            operands.push_back(words[i]);
        }
    }
    const int drive = operands.empty() ? -1 : drive_index_of(operands[0]);
    if (drive < 0) return;
    auto& mounts = configuration.mounts;
    const auto same = [drive](const DosBoxMount& mount) { return mount.drive == drive; };
    // Acting after the whole line is read lets -u stand before or after the drive letter. Removing
    // the entry frees the letter, so a later mount of it is accepted.
    if (unmount) {
        mounts.erase(std::remove_if(mounts.begin(), mounts.end(), same), mounts.end());
        return;
    }
    // DOSBox refuses to mount a drive twice, and an overlay only covers a mounted drive.
    if (operands.size() < 2 || type == "overlay" ||
        std::find_if(mounts.begin(), mounts.end(), same) != mounts.end())
        return;
    DosBoxMount mount;
    mount.drive = drive;
    // An image mount is recorded as such whatever type was read above. Only a plain directory
    // mount gets `directory` filled in.
    if (command == "imgmount") {
        mount.kind = DosBoxMountKind::Image;
    } else if (type == "cdrom") {
        mount.kind = DosBoxMountKind::CdRom;
    } else {
        mount.directory = resolved_directory(operands[1], base);
    }
    mounts.push_back(mount);
}

bool is_true(const std::string& value) {
    const std::string lower = ascii_lower(value);
    return lower == "true" || lower == "1" || lower == "on" || lower == "yes";
}

std::string trimmed(const std::string& text) {
    // Counting "\r" as blank handles files with CRLF line ends, since the reader splits lines at
    // "\n" alone.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

int read_whole_file(const std::string& path, std::string& text, std::string& error) {
    UniqueFd fd;
    struct stat st;
    if (const int opened = open_regular_file(path, O_RDONLY, fd); opened != 0) {
        // A directory is "not a regular file" here, as for any other kind.
        error = error_text(opened == EISDIR ? kErrorNotRegularFile : opened);
        return 1;
    }
    if (fstat(fd.get(), &st) != 0) {
        error = error_text(errno);
        return 1;
    }
    if (static_cast<uint64_t>(st.st_size) > kFileLimit) {
        error = "larger than a DOSBox configuration can be";
        return 1;
    }
    text.assign(static_cast<std::size_t>(st.st_size), '\0');
    const ssize_t got = ::read(fd.get(), text.data(), text.size());
    if (got < 0) {
        error = error_text(errno);
        return 1;
    }
    text.resize(static_cast<std::size_t>(got));
    return 0;
}

}  // namespace

const char* dosbox_kind_name(DosBoxKind kind) {
    switch (kind) {
        case DosBoxKind::DosBox074:
            return "DOSBox 0.74";
        case DosBoxKind::Staging:
            return "DOSBox Staging";
        case DosBoxKind::DosBoxX:
            return "DOSBox-X";
    }
    return "DOSBox";
}

std::string dosbox_start_directory() { return home_directory(); }

std::vector<DosBoxFile> default_dosbox_files() {
    std::vector<DosBoxFile> files;
    const std::string home = home_directory();
    // Without HOME the paths below would start at the host's root, so no candidates are offered.
    if (home.empty()) return files;
    add_versioned(files, DosBoxKind::DosBox074, home + "/.dosbox", "dosbox-0.74");
    add_if_file(files, DosBoxKind::Staging, config_home() + "/dosbox/dosbox-staging.conf");
    // Flatpak keeps an application's configuration below ~/.var/app rather than in the usual
    // configuration directory.
    add_if_file(files, DosBoxKind::Staging,
                home + "/.var/app/io.github.dosbox-staging/config/dosbox/dosbox-staging.conf");
    add_if_file(files, DosBoxKind::Staging, home + "/.dosbox/dosbox-staging.conf");
    add_versioned(files, DosBoxKind::DosBoxX, config_home() + "/dosbox-x", "dosbox-x");
    add_versioned(files, DosBoxKind::DosBoxX,
                  home + "/.var/app/com.dosbox_x.DOSBox-X/config/dosbox-x", "dosbox-x");
    return files;
}

int read_dosbox_configuration(const std::string& path, const std::string& base,
                              DosBoxConfiguration& configuration, std::string& error) {
    // Cleared first, so a file that cannot be read leaves no mounts of an earlier one.
    configuration = DosBoxConfiguration{};
    std::string text;
    if (read_whole_file(path, text, error) != 0) return 1;
    std::string section;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == '%') continue;
        if (line[0] == '[') {
            // "[autoexec]" has its closing bracket at position 9, so 8 characters are taken from
            // position 1. Without a bracket the count is huge, and substr stops at the end of the
            // line.
            section = ascii_lower(line.substr(1, line.find(']') - 1));
            continue;
        }
        if (section == "autoexec") {
            apply_autoexec_line(line, base, configuration);
        } else if (section == "dosbox") {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos &&
                ascii_lower(trimmed(line.substr(0, equals))) == "automount") {
                // A later automount line replaces an earlier one. The flag below is set even for
                // false, which lets automounts() tell "off" from "not stated".
                configuration.automount = is_true(trimmed(line.substr(equals + 1)));
                configuration.automount_set = true;
            }
        }
    }
    return 0;
}

const DosBoxMount* dosbox_mount_of(const DosBoxConfiguration& configuration, int drive) {
    // The pointer leads into `configuration`, so it holds only as long as that object lives and
    // its mounts stay unchanged.
    for (const DosBoxMount& mount : configuration.mounts)
        if (mount.drive == drive) return &mount;
    return nullptr;
}

namespace {

// "0.82.1" before "0.83.0": the numbers compared one by one; a missing one is 0.
bool version_before(const std::string& version, const std::string& other) {
    std::size_t a = 0;
    std::size_t b = 0;
    // Runs until both are used up, so "0.82" against "0.82.1" ends by comparing 0 with 1 and
    // counts as before it.
    while (a < version.size() || b < other.size()) {
        long x = 0;
        long y = 0;
        for (; a < version.size() && version[a] >= '0' && version[a] <= '9'; ++a)
            x = x * 10 + (version[a] - '0');
        for (; b < other.size() && other[b] >= '0' && other[b] <= '9'; ++b)
            y = y * 10 + (other[b] - '0');
        if (x != y) return x < y;
        if (a < version.size() && version[a] != '.') return false;  // "0.83.0-alpha" counts
        if (a < version.size()) ++a;
        if (b < other.size()) ++b;
    }
    return false;
}

}  // namespace

bool identify_dosbox_file(const std::string& path, DosBoxKind& kind, std::string& version) {
    std::string text;
    std::string error;
    if (read_whole_file(path, text, error) != 0) return false;
    const std::string line = text.substr(0, text.find('\n'));
    const std::string marker = "configuration file for ";
    const std::size_t at = line.find(marker);
    // The outputs are set only once a kind is recognised; each false return leaves them alone.
    if (line.rfind('#', 0) != 0 || at == std::string::npos) return false;
    const std::string rest = line.substr(at + marker.size());
    const std::string lower = ascii_lower(rest);
    // Matching uses the lower-case copy, while the version is cut from `rest`. "dosbox staging"
    // also starts with "dosbox ", so it has to be tried before the plain name.
    if (lower.rfind("dosbox-x ", 0) == 0) {
        kind = DosBoxKind::DosBoxX;
        version = rest.substr(9, rest.find_first_of(" (", 9) - 9);
    } else if (lower.rfind("dosbox-staging", 0) == 0 || lower.rfind("dosbox staging", 0) == 0) {
        kind = DosBoxKind::Staging;
        const std::size_t open = rest.find('(');
        // "dosbox-staging (0.82.1)" gives "0.82.1"; without an opening bracket the version is
        // empty.
        version = open == std::string::npos ? "" : rest.substr(open + 1, rest.find(')') - open - 1);
    } else if (lower.rfind("dosbox ", 0) == 0) {
        kind = DosBoxKind::DosBox074;
        version = rest.substr(7, rest.find(' ', 7) - 7);
    } else {
        return false;
    }
    // From "DOSBox 0.74. " the cut above gives "0.74.", and this takes off the full stop. A "\r"
    // is left when a CRLF line ends right after the version.
    while (!version.empty() && (version.back() == '.' || version.back() == '\r'))
        version.pop_back();
    return true;
}

bool dosbox_reads_utf8_names(DosBoxKind kind, const std::string& version) {
    switch (kind) {
        case DosBoxKind::DosBoxX:
            return true;
        case DosBoxKind::Staging:
            // An empty version, as identify_dosbox_file gives for a line without brackets, counts
            // as too old; kStagingUtf8Names itself is new enough.
            return !version.empty() && !version_before(version, kStagingUtf8Names);
        case DosBoxKind::DosBox074:
            break;
    }
    return false;
}

namespace {

// Staging's automount, on unless the file turns it off; Staging's files alone have it.
bool automounts(const DosBoxFile& file, const DosBoxConfiguration& configuration) {
    // A value read from the file wins for each kind; without one, only a Staging file automounts.
    return configuration.automount_set ? configuration.automount : file.kind == DosBoxKind::Staging;
}

// Why a file gives no directory C:.
std::string no_drive_c_reason(const DosBoxFile& file, const DosBoxConfiguration& configuration,
                              const std::string& automount_directory) {
    const std::string& path = file.path;
    const DosBoxMount* mount = dosbox_mount_of(configuration, 2);
    if (mount != nullptr && mount->kind == DosBoxMountKind::Image)
        return path + " mounts C: from a disk image (imgmount)";
    // find_drive_c calls this only when C: is not mounted as a directory, so after images a CD-ROM
    // is what remains.
    if (mount != nullptr) return path + " mounts C: as a CD-ROM";
    if (automounts(file, configuration))
        return path + " has no mount line for C:, and its automount finds no " +
               automount_directory;
    return path + " has no mount line for C:";
}

}  // namespace

DriveCSource find_drive_c(const std::vector<DosBoxFile>& files, const std::string& base) {
    DriveCSource source;
    std::vector<std::string> reasons;
    for (const DosBoxFile& file : files) {
        DosBoxConfiguration configuration;
        std::string error;
        if (read_dosbox_configuration(file.path, base, configuration, error) != 0) {
            reasons.push_back(file.path + ": " + error);
            continue;
        }
        const DosBoxMount* mount = dosbox_mount_of(configuration, 2);
        const std::string automount_directory = base + "/drives/c";
        // A mount line for C: goes before the automount, and the automount counts only when
        // drives/c exists below `base`. A directory named by a mount line is not checked for
        // existence here.
        const bool automounted = mount == nullptr && automounts(file, configuration) &&
                                 is_directory(automount_directory);
        if (!automounted && (mount == nullptr || mount->kind != DosBoxMountKind::Directory)) {
            reasons.push_back(no_drive_c_reason(file, configuration, automount_directory));
        } else if (source.path.empty()) {
            source.path = file.path;
            source.kind = file.kind;
            // Past the test above, either `automounted` is true or `mount` is not null and names a
            // directory. `mount` points into this pass's configuration, so the result is taken
            // over before the pass ends.
            source.directory = automounted ? automount_directory : mount->directory;
            source.automount = automounted;
        } else {
            source.also.push_back(file.path);
        }
    }
    if (files.empty()) source.reason = "no DOSBox configuration found";
    // Reasons are joined even when a directory was found, so the files passed over are still
    // named.
    for (const std::string& reason : reasons)
        source.reason += (source.reason.empty() ? "" : "; ") + reason;
    return source;
}

}  // namespace wf
