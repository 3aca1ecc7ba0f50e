// What the Config.sys and Autoexec.bat updates share: walking their lines and the text helpers
// for the words of the system files (letters a to z without regard to case).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wf {

struct RunState;

// The steps of a system file's replacement (replace_system_file).
enum class ReplaceStep { CreateTemporary, Write, Close, Rename };

// Puts text (written in text mode) in place of the file at a DOS path: a temporary file beside
// it is written and renamed over it, keeping the old file's permissions but made writable (a
// read-only file is replaced, and is read-only no more). False when anything fails, the old
// file then being left as it was and the temporary file removed. `failing_step`, when given,
// fails as if the system had refused it (the tests of each way out).
bool replace_system_file(const std::string& path, const std::string& text,
                         std::optional<ReplaceStep> failing_step = std::nullopt);

// The questions and notes the updates show; the run's front end's, others in tests.
struct SystemFileDialogs {
    // As ask_system_file: 1 to go ahead, 0 not to; path_to_use may be replaced.
    std::function<int(bool file_found, int kind, std::string& path_to_use)> ask_system_file;
    std::function<void(const std::string& text)> show_status_note;
    // Told of each rewrite tried at a DOS path and whether it was written; may be empty.
    std::function<void(const std::string& path, bool written)> file_updated;

    // The replacement of a file (replace_system_file when empty; tests make it fail).
    std::function<bool(const std::string& path, const std::string& text)> replace_file;

    void report_update(const std::string& path, bool written) const {
        if (file_updated) file_updated(path, written);
    }
    bool replace(const std::string& path, const std::string& text) const {
        return replace_file ? replace_file(path, text) : replace_system_file(path, text);
    }
};
// The run's front end; a file the user located puts its directory into the run's
// located_system_directory, where the SET update looks first.
SystemFileDialogs front_end_system_file_dialogs(RunState& run);

// The largest system file read: the start-up files of DOS hold some kilobytes, and a larger one
// is refused as unreadable rather than read (and rewritten) at a cost in memory of its size.
inline constexpr long kSystemFileLimit = 16L << 20;

// The whole file at a DOS path, read in text mode. False when it cannot be opened or read, or
// is larger than kSystemFileLimit.
bool read_system_file(const std::string& path, std::string& text);

// The name in the root of the boot drive (C:\Config.sys); empty when the boot drive is not
// known.
std::string boot_drive_file(const std::string& name);

// Calls visit for every line of text (read in text mode, so lines end in "\n"), with the line
// without its line end and whether it had one. Whole lines, however long: a long line is never
// split into pieces that a rewrite could pull apart.
void for_each_line(std::string_view text,
                   const std::function<void(std::string_view line, bool line_end)>& visit);

// Appends line to text, after a line end if text's last line has none (so the added line
// never joins the last line of the old file).
void append_as_new_line(std::string& text, std::string_view line);

bool is_space_char(char c);  // blank, tab, and the other white-space codes
bool starts_with_nocase(std::string_view text, size_t position, std::string_view word);

}  // namespace wf
