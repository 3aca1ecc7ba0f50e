// Adds destination directories to the PATH line of Autoexec.bat and writes the script's SET
// lines into it, with the user's consent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/entries.h"
#include "sysfiles/system_file.h"

namespace wf {

enum class SubstitutionMode {
    PathItems,  // the marker is the label alone; a root keeps its backslash
    SetItems,   // the marker is "!" and the label; a root keeps it before a blank or the end
};

// Replaces destination markers in the items, in place, by the rule of script/markers.h. The
// value is the destination path without its trailing backslash, except for a root as the mode
// says.
void substitute_destination_labels(EntryList<DestinationEntry>& destinations,
                                   EntryList<std::string>& items, SubstitutionMode mode);

// Where the value of a PATH line ("PATH x", "PATH=x", "SET PATH=x") starts, or nullopt when the
// line is no PATH line.
std::optional<size_t> path_value_start(std::string_view line);

// Whether directory occurs in line from position on, without regard to case, followed by a
// blank, a tab, ";" or the line end.
bool directory_present(std::string_view line, size_t position, std::string_view directory);

// Whether the first PATH line of the Autoexec.bat text lacks any of the directories (true
// when there is no PATH line).
bool path_text_needs_update(std::string_view text, const std::vector<std::string>& directories);

// The text with the missing directories added at the end of the first PATH line's value, or a
// line "PATH dir;dir" (without a line end) at the end when there is none. added tells whether
// anything was added.
std::string rewrite_path_text(std::string_view text, const std::vector<std::string>& directories,
                              bool& added);

// A setting as the SET update reads it: a first word of at most 12 characters, a name of at
// most 48 characters ending before a blank or "=", "=" with optional blanks around it, and a
// value of at most 48 characters ending before white space (the rest is dropped).
struct Setting {
    std::string name;
    std::string value;
};
std::optional<Setting> parse_setting(std::string_view text);

// The text with a line "SET name=value" for each set item that is a setting, followed by the
// old lines except the settings of the same names (compared with regard to case).
std::string rewrite_set_text(std::string_view text, const std::vector<std::string>& set_items);

// On the file at a DOS path: 1 when the first PATH line lacks a directory, 0 when not or when
// the file cannot be read.
int path_needs_update(const std::string& path, const std::vector<std::string>& directories);
// Replaces the file with its rewritten text; 1 when something was added and the new file is in
// place, 0 otherwise. write_failed tells a failure apart from nothing to add.
int rewrite_path_line(const std::string& path, const std::vector<std::string>& directories,
                      bool& write_failed, const SystemFileDialogs& dialogs);

// The boot drive's Autoexec.bat as a DOS path; empty when the boot drive is not known.
std::string default_autoexec_path();

// 1 when Autoexec.bat was changed, else 0.
// The path labels become directories for good, the set lines get their markers replaced.
int update_autoexec_path(EntryList<DestinationEntry>& destinations,
                         EntryList<std::string>& path_labels, const SystemFileDialogs& dialogs);
// The SET update's Autoexec.bat is in located_directory (where the user located a system file
// during the run) or, when that is empty, on the boot drive.
int update_autoexec_set(EntryList<std::string>& set_lines,
                        EntryList<DestinationEntry>& destinations,
                        const std::string& located_directory, const SystemFileDialogs& dialogs);

// Shown when Autoexec.bat could not be read or replaced.
inline constexpr const char* kAutoexecWriteError = "Autoexec.bat not updated - Write Error";

}  // namespace wf
