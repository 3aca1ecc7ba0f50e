/*
 * Reads the settings out of AUTOEXEC.BAT and CONFIG.SYS texts and writes a DOSBox configuration
 * from such settings. Both readers split their text with the same line and word helpers, and where
 * a setting is repeated the last usable line wins. They do not call the writer: the caller carries
 * their results over in a Launcher. The functions keep no state between calls. In the written
 * [autoexec] the mounts come first, since the path and the final change of drive and directory
 * refer to the mounted drives.
 */
#include "dos/dosbox_launcher.h"

#include <algorithm>
#include <cerrno>

namespace wf {
namespace {

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '@'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The lines of a DOS text file, each trimmed, up to a 0x1A.
std::vector<std::string_view> lines_of(std::string_view text) {
    text = text.substr(0, text.find('\x1a'));
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(trim(text.substr(0, end)));
        // The last line may lack a line end. For "FILES=20", end is 8 and end + 1 would be past
        // the text, so the removal is held to 8.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// The word at the start of a line and what follows it (after blanks or '=').
bool starts_with_word(std::string_view line, std::string_view word, std::string_view& rest) {
    // Only the line is put in upper case, so word must be passed in upper case to match.
    if (line.size() < word.size() || upper(line.substr(0, word.size())) != word) return false;
    rest = line.substr(word.size());
    // Keeps longer words apart: "SETX=no" leaves "X=no" after SET and is refused. A '=' stays in
    // rest for the caller to deal with.
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t' && rest.front() != '=')
        return false;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    return true;
}

void set_variable(AutoexecSettings& settings, const std::string& name, std::string_view value) {
    if (name == "PATH") {
        settings.path = std::string(value);
        return;
    }
    auto& variables = settings.variables;
    const auto found =
        std::find_if(variables.begin(), variables.end(),
                     [&name](const auto& variable) { return variable.first == name; });
    if (found != variables.end()) {
        // Replacing the value in place keeps the variable at the position where it was first set.
        found->second = std::string(value);
    } else {
        variables.emplace_back(name, value);
    }
}

// The path with DOSBox's Z:\ at its end, unless it keeps it or the old path already.
std::string path_with_z(std::string path) {
    while (!path.empty() && path.back() == ';') path.pop_back();
    const std::string key = upper(path);
    if (key.find("%PATH%") != std::string::npos) return path;
    for (std::size_t at = 0; at <= key.size();) {
        std::size_t end = std::min(key.find(';', at), key.size());
        const std::string_view entry(key.data() + at, end - at);
        if (entry == "Z:\\" || entry == "Z:") return path;
        at = end + 1;
    }
    return path.empty() ? "Z:\\" : path + ";Z:\\";
}

}  // namespace

AutoexecSettings read_autoexec_settings(std::string_view text) {
    AutoexecSettings settings;
    for (std::string_view line : lines_of(text)) {
        std::string_view rest;
        if (starts_with_word(line, "PATH", rest)) {
            if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
            if (!rest.empty()) settings.path = std::string(trim(rest));
        } else if (starts_with_word(line, "SET", rest)) {
            const std::size_t equals = rest.find('=');
            if (equals == std::string_view::npos || equals == 0) continue;
            // Blanks around the name are dropped, but those after the '=' stay in the value: "SET
            // A = B" sets A to " B".
            set_variable(settings, upper(trim(rest.substr(0, equals))), rest.substr(equals + 1));
        }
    }
    return settings;
}

int config_sys_files(std::string_view text) {
    int files = 0;
    for (std::string_view line : lines_of(text)) {
        std::string_view rest;
        if (!starts_with_word(line, "FILES", rest)) continue;
        if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
        rest = trim(rest);
        int value = 0;
        std::size_t digits = 0;
        // Four digits at most keep the value below 10000. A fifth digit or other text leaves
        // digits short of the length, so the check below ignores the line and an earlier FILES=
        // stands.
        for (; digits < rest.size() && digits < 4 && rest[digits] >= '0' && rest[digits] <= '9';
             ++digits)
            value = value * 10 + (rest[digits] - '0');
        if (digits > 0 && digits == rest.size()) files = value;
    }
    return files;
}

int launcher_text(const Launcher& launcher, std::string& text) {
    // The text is built in the caller's string from here on, so after EINVAL it holds an
    // unfinished configuration.
    text = "# The DOSBox configuration of the installation " + launcher.run;
    if (!launcher.title.empty()) text += " (" + launcher.title + ")";
    text +=
        ": its drives and what it changed\n"
        "# for DOS, which DOSBox does not read from CONFIG.SYS and AUTOEXEC.BAT.\n"
        "# Start it with: wrenfold --launch " +
        launcher.run + "\n";
    if (launcher.files > 0 && launcher.has_files_setting)
        text += "[dos]\nfiles=" + std::to_string(launcher.files) + "\n";
    text += "[autoexec]\n@echo off\n";
    for (const auto& [letter, directory] : launcher.drives) {
        // The directory is written between quotes on one line: a '"' would end it early and a line
        // end would start another command.
        if (directory.find_first_of("\"\r\n") != std::string::npos) return EINVAL;
        text += "mount " + std::string(1, static_cast<char>(letter | 0x20)) + " \"" + directory +
                "\"\n";
    }
    for (const auto& [name, value] : launcher.autoexec.variables)
        text.append("set ").append(name).append("=").append(value).append("\n");
    if (!launcher.autoexec.path.empty())
        text += "path " + path_with_z(launcher.autoexec.path) + "\n";
    // "C:\STARS" becomes "C:" and "cd \STARS", in that order because cd without a letter acts on
    // the current drive. "C:" alone gives "cd \".
    if (launcher.directory.size() >= 2 && launcher.directory[1] == ':') {
        text += launcher.directory.substr(0, 2) + "\n";
        text +=
            "cd " + (launcher.directory.size() > 2 ? launcher.directory.substr(2) : "\\") + "\n";
    }
    return 0;
}

}  // namespace wf
