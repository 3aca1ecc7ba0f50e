/*
 * Adds the installed directories and settings to Autoexec.bat: the PATH update extends the first
 * PATH line that has a value, or appends a new line, and the SET update puts its settings on top
 * and drops old lines of the same names. Both first turn the destination labels in their items
 * into paths, then settle which file to use and ask before changing it. The new text is built
 * whole in memory and handed to dialogs.replace in one piece.
 */
#include "sysfiles/autoexec.h"

#include <algorithm>

#include "dos/files.h"
#include "script/catalogue.h"
#include "script/markers.h"
#include "script/questions.h"
#include "script/text.h"
#include "sysfiles/system_file.h"

namespace wf {

namespace {

constexpr size_t kRootPathLength = 3;  // "C:\"
// An over-long word or name makes parse_setting reject the line, while an over-long value is only
// cut to its first 48 characters.
constexpr size_t kSettingWordMax = 12;
constexpr size_t kSettingNameMax = 48;
constexpr size_t kSettingValueMax = 48;

constexpr const char* kAutoexecName = "Autoexec.bat";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Judges by length alone, so it relies on paths that start with a drive letter, a colon and a
// backslash.
bool is_root(const DestinationEntry& entry) { return entry.path.size() == kRootPathLength; }

std::string directory_of(const DestinationEntry& entry) {
    std::string directory = entry.path;
    if (!directory.empty() && directory.back() == '\\') directory.pop_back();
    return directory;
}

// The value of a destination's marker: its directory, or the root with its backslash where the
// mode's root rule asks for it.
std::string marker_value(const DestinationEntry& entry, SubstitutionMode mode, char following) {
    if (!is_root(entry)) return directory_of(entry);
    // PATH items keep the root's backslash whatever follows; SET items keep it only before a blank
    // or the end. For the root C:\, a marker followed by \BIN gets C:, so the result has one
    // backslash.
    if (mode == SubstitutionMode::PathItems || following == '\0' || is_blank(following))
        return entry.path;
    return directory_of(entry);
}

void substitute_item(EntryList<DestinationEntry>& destinations, std::string& item,
                     SubstitutionMode mode) {
    MarkedText text = marked_text(item);
    for (const DestinationEntry& entry : destinations) {
        // Without a label the marker would be empty, or a bare "!" for SET items, and could match
        // text that names no destination.
        if (entry.label.empty()) continue;
        const std::string marker =
            mode == SubstitutionMode::SetItems ? "!" + entry.label : entry.label;
        replace_marker(text, marker,
                       [&](char following) { return marker_value(entry, mode, following); });
    }
    item = std::move(text.text);
}

size_t skip_spaces(std::string_view text, size_t i) {
    while (i < text.size() && is_space_char(text[i])) ++i;
    return i;
}

// A PATH= with nothing behind it counts as no PATH line, so rewrite_path_text appends one. A
// returned position is therefore a real character of the line.
std::optional<size_t> nonempty_value(std::string_view line, size_t i) {
    if (i >= line.size()) return std::nullopt;
    return i;
}

// Position of the first PATH line's value in text, with the line's bounds.
struct PathLine {
    // line_start and line_end count from the start of the text, value_start from the start of the
    // line: for REM, a line feed and PATH C:\DOS they are 4, 15 and 5.
    size_t line_start = 0;
    size_t line_end = 0;
    size_t value_start = 0;
};

std::optional<PathLine> first_path_line(std::string_view text) {
    std::optional<PathLine> found;
    size_t line_start = 0;
    for_each_line(text, [&](std::string_view line, bool) {
        if (!found) {
            if (std::optional<size_t> value = path_value_start(line))
                found = PathLine{line_start, line_start + line.size(), *value};
        }
        // The 1 is for the line feed, which line leaves out; without it the offsets of later lines
        // would drift.
        line_start += line.size() + 1;
    });
    return found;
}

}  // namespace

void substitute_destination_labels(EntryList<DestinationEntry>& destinations,
                                   EntryList<std::string>& items, SubstitutionMode mode) {
    for (std::string& item : items) substitute_item(destinations, item, mode);
}

// Takes PATH C:\DOS, PATH=C:\DOS and SET PATH=C:\DOS, with the value at 5, 5 and 9.
std::optional<size_t> path_value_start(std::string_view line) {
    size_t i = skip_spaces(line, 0);
    if (starts_with_nocase(line, i, "PATH")) {
        i += 4;
        // A space or = must follow the word, so PATHEXT=.COM is not taken for a PATH line.
        if (i >= line.size() || !(is_space_char(line[i]) || line[i] == '=')) return std::nullopt;
        while (i < line.size() && (is_space_char(line[i]) || line[i] == '=')) ++i;
        return nonempty_value(line, i);
    }
    if (!starts_with_nocase(line, i, "SET")) return std::nullopt;
    i += 3;
    if (i >= line.size() || !is_space_char(line[i])) return std::nullopt;
    i = skip_spaces(line, i);
    if (!starts_with_nocase(line, i, "PATH")) return std::nullopt;
    i = skip_spaces(line, i + 4);
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    return nonempty_value(line, skip_spaces(line, i + 1));
}

// A match counts only where the directory's name ends. For C:\DOS in C:\DOSX;C:\DOS, the match at
// 0 is followed by X, so the search resumes at 1 and accepts the match at 8, which ends the line.
bool directory_present(std::string_view line, size_t position, std::string_view directory) {
    if (directory.empty()) return false;
    while (position < line.size()) {
        size_t found = find_text_nocase(line.substr(position), directory);
        if (found == std::string_view::npos) return false;
        size_t after = position + found + directory.size();
        if (after == line.size() || is_blank(line[after]) || line[after] == ';' ||
            line[after] == '\r')
            return true;
        position += found + 1;
    }
    return false;
}

bool path_text_needs_update(std::string_view text, const std::vector<std::string>& directories) {
    std::optional<PathLine> path_line = first_path_line(text);
    if (!path_line) return true;
    std::string_view line =
        text.substr(path_line->line_start, path_line->line_end - path_line->line_start);
    size_t value = path_line->value_start;
    // One directory already on the path is taken as the sign that the file was set up before.
    return std::none_of(directories.begin(), directories.end(), [&](const std::string& directory) {
        return directory_present(line, value, directory);
    });
}

// PATH C:\DOS with the directories C:\DOS and C:\APP becomes PATH C:\DOS;C:\APP. When an existing
// line has them all, added stays false and the text comes back unchanged.
std::string rewrite_path_text(std::string_view text, const std::vector<std::string>& directories,
                              bool& added) {
    added = false;
    std::optional<PathLine> path_line = first_path_line(text);
    if (!path_line) {
        std::string out(text);
        std::string line = "PATH ";
        for (size_t i = 0; i < directories.size(); ++i) line += (i ? ";" : "") + directories[i];
        append_as_new_line(out, line);
        added = true;
        return out;
    }
    std::string line(
        text.substr(path_line->line_start, path_line->line_end - path_line->line_start));
    for (const std::string& directory : directories) {
        // line already holds what earlier rounds inserted, so a directory listed twice goes in
        // once.
        if (directory_present(line, path_line->value_start, directory)) continue;
        size_t end = path_line->value_start;
        while (end < line.size() && !is_space_char(line[end])) ++end;
        // The value has at least one character, so end - 1 lies inside it. A value that already
        // ends in a semicolon gets no second one.
        std::string insertion = line[end - 1] == ';' ? directory : ";" + directory;
        line.insert(end, insertion);
        added = true;
    }
    std::string out(text.substr(0, path_line->line_start));
    out += line;
    // line_end stands before the line feed, so the rest brings it along.
    out += text.substr(path_line->line_end);
    return out;
}

// Takes apart a word, a name, = and a value, with spaces allowed around the =. The value ends at
// the first space character; a missing part gives nullopt.
std::optional<Setting> parse_setting(std::string_view text) {
    size_t i = skip_spaces(text, 0);
    size_t word_start = i;
    while (i < text.size() && !is_space_char(text[i])) ++i;
    if (i == word_start || i - word_start > kSettingWordMax) return std::nullopt;
    i = skip_spaces(text, i);
    size_t name_start = i;
    while (i < text.size() && !is_blank(text[i]) && text[i] != '=') ++i;
    if (i == name_start || i - name_start > kSettingNameMax) return std::nullopt;
    Setting setting;
    setting.name = text.substr(name_start, i - name_start);
    i = skip_spaces(text, i);
    if (i >= text.size() || text[i] != '=') return std::nullopt;
    i = skip_spaces(text, i + 1);
    size_t value_start = i;
    while (i < text.size() && !is_space_char(text[i])) ++i;
    if (i == value_start) return std::nullopt;
    setting.value = text.substr(value_start, std::min(i - value_start, kSettingValueMax));
    return setting;
}

std::string rewrite_set_text(std::string_view text, const std::vector<std::string>& set_items) {
    std::string out;
    std::vector<std::string> names;
    for (const std::string& item : set_items) {
        // An item that does not parse adds no line and no name, so it removes nothing from the old
        // text either.
        if (std::optional<Setting> setting = parse_setting(item)) {
            out += "SET " + setting->name + "=" + setting->value + "\n";
            names.push_back(setting->name);
        }
    }
    for_each_line(text, [&](std::string_view line, bool line_end) {
        std::optional<Setting> old = parse_setting(line);
        // Leaving here drops the old line together with its line feed; the new setting already
        // stands at the top.
        if (old && std::find(names.begin(), names.end(), old->name) != names.end()) return;
        out += line;
        // A last line without a line feed stays without one.
        if (line_end) out += '\n';
    });
    return out;
}

// A file that cannot be read gives 0, the same as one that needs no update.
int path_needs_update(const std::string& path, const std::vector<std::string>& directories) {
    std::string text;
    if (!read_system_file(path, text)) return 0;
    return path_text_needs_update(text, directories) ? 1 : 0;
}

// A result of 0 has two meanings that write_failed tells apart: true when reading or replacing
// failed, false when no directory had to be added.
int rewrite_path_line(const std::string& path, const std::vector<std::string>& directories,
                      bool& write_failed, const SystemFileDialogs& dialogs) {
    write_failed = false;
    std::string text;
    if (!read_system_file(path, text)) {
        write_failed = true;
        return 0;
    }
    bool added = false;
    std::string new_text = rewrite_path_text(text, directories, added);
    if (!added) return 0;
    if (dialogs.replace(path, new_text)) return 1;
    write_failed = true;
    return 0;
}

std::string default_autoexec_path() { return boot_drive_file(kAutoexecName); }

int update_autoexec_path(EntryList<DestinationEntry>& destinations,
                         EntryList<std::string>& path_labels, const SystemFileDialogs& dialogs) {
    // Must come before the comparison with the file, which needs real directories; the caller's
    // list is changed in place.
    substitute_destination_labels(destinations, path_labels, SubstitutionMode::PathItems);
    std::vector<std::string> directories(path_labels.begin(), path_labels.end());
    std::string path = default_autoexec_path();
    bool found = !path.empty() && file_exists(path);
    if (found && !path_needs_update(path, directories)) return 0;
    // The answer may put another file's location in path, so everything below uses path as it
    // stands after the question.
    if (!dialogs.ask_system_file(found, kSystemFileAutoexecPath, path)) return 0;
    bool write_failed = false;
    if (rewrite_path_line(path, directories, write_failed, dialogs)) {
        dialogs.report_update(path, true);
        dialogs.show_status_note(message_text(kMsgUpdatingAutoexec));
        return 1;
    }
    // A PATH that was already complete gets only a note, as no change was tried.
    if (write_failed) dialogs.report_update(path, false);
    dialogs.show_status_note(write_failed ? kAutoexecWriteError : message_text(kMsgPathAlreadyOk));
    return 0;
}

int update_autoexec_set(EntryList<std::string>& set_lines,
                        EntryList<DestinationEntry>& destinations,
                        const std::string& located_directory, const SystemFileDialogs& dialogs) {
    substitute_destination_labels(destinations, set_lines, SubstitutionMode::SetItems);
    std::string directory = located_directory;
    if (directory.empty()) directory = boot_drive_file("");
    std::string path;
    if (!directory.empty())
        path = directory + (directory.back() == '\\' ? "" : "\\") + kAutoexecName;
    bool found = !path.empty() && file_exists(path);
    if (!dialogs.ask_system_file(found, kSystemFileAutoexecSet, path)) return 0;
    std::string text;
    std::vector<std::string> items(set_lines.begin(), set_lines.end());
    // The order matters: after a failed read nothing is replaced, or the new settings alone could
    // take the place of the file's contents.
    const bool written =
        read_system_file(path, text) && dialogs.replace(path, rewrite_set_text(text, items));
    dialogs.report_update(path, written);
    if (written) return 1;
    dialogs.show_status_note(kAutoexecWriteError);
    return 0;
}

}  // namespace wf
