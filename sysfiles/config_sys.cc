/*
 * Reads and raises the FILES setting of Config.sys. The text functions share
 * files_equals_position, so reading and rewriting agree on which lines count. Thin wrappers apply
 * them to a file, and update_config_sys ties them together: it finds the file, compares, asks the
 * user, rewrites and reports.
 */
#include "sysfiles/config_sys.h"

#include <algorithm>

#include "dos/files.h"
#include "script/catalogue.h"
#include "script/questions.h"
#include "sysfiles/system_file.h"

namespace wf {

namespace {

// The largest int16_t. Clamping after each digit also keeps the int32_t sum from overflowing, as
// 32767 * 10 + 9 still fits.
constexpr int32_t kLargestFilesValue = 32767;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Where the "=" of a FILES setting stands in the line, or npos. FILES has to be the line's
// command word (after leading blanks and the "?" of an interactive line), so a device line
// whose path holds PROFILES and a parameter "=5" is not taken for the setting.
size_t files_equals_position(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && is_space_char(line[i])) ++i;
    if (i < line.size() && line[i] == '?') ++i;
    if (!starts_with_nocase(line, i, "FILES")) return std::string_view::npos;
    i += 5;
    // Rejects longer words such as FILESHIGH.
    if (i < line.size() && is_word_char(line[i])) return std::string_view::npos;
    return line.find('=', i);
}

}  // namespace

int16_t files_setting_of(std::string_view text) {
    int32_t value = 0;
    bool found = false;
    for_each_line(text, [&](std::string_view line, bool) {
        // The callback cannot end the walk over the lines, so later lines are skipped by this
        // flag.
        if (found) return;
        size_t i = files_equals_position(line);
        if (i == std::string_view::npos) return;
        // Set before any digit is read: "FILES=abc" ends the search with 0.
        found = true;
        for (++i; i < line.size() && (line[i] == ' ' || line[i] == '\t');) ++i;
        for (; i < line.size() && is_digit(line[i]); ++i)
            value = std::min(kLargestFilesValue, value * 10 + (line[i] - '0'));
    });
    return static_cast<int16_t>(value);
}

std::string rewrite_files_text(std::string_view text, int16_t required) {
    std::string out;
    bool changed = false;
    for_each_line(text, [&](std::string_view line, bool line_end) {
        size_t equals = files_equals_position(line);
        // A line without the setting gives npos and one without a digit gives line.size(), so the
        // single test below rules out both.
        size_t digit =
            equals == std::string_view::npos
                ? equals
                : std::find_if(line.begin() + equals, line.end(), is_digit) - line.begin();
        if (digit < line.size()) {
            out.append(line.substr(0, digit));
            // "FILES=20 /X" keeps its first 6 characters and becomes "FILES=30".
            out += std::to_string(required) + "\n";
            changed = true;
            return;
        }
        out.append(line);
        if (line_end) out += '\n';
    });
    if (!changed) append_as_new_line(out, "FILES=" + std::to_string(required) + "\n");
    return out;
}

int16_t read_files_setting(const std::string& path) {
    std::string text;
    // An unreadable file looks the same as one without the setting.
    return read_system_file(path, text) ? files_setting_of(text) : int16_t{0};
}

int rewrite_files_setting(const std::string& path, int16_t required,
                          const SystemFileDialogs& dialogs) {
    std::string text;
    if (!read_system_file(path, text)) return 0;
    return dialogs.replace(path, rewrite_files_text(text, required)) ? 1 : 0;
}

std::string default_config_sys_path() { return boot_drive_file("Config.sys"); }

int update_config_sys(int16_t files, const SystemFileDialogs& dialogs) {
    std::string path = default_config_sys_path();
    bool found = !path.empty() && file_exists(path);
    // The -1 only stands in until the file the user names is read below.
    int16_t current = found ? read_files_setting(path) : int16_t{-1};
    if (found && current >= files) return 0;
    if (!dialogs.ask_system_file(found, kSystemFileConfig, path)) return 0;
    if (!found) current = read_files_setting(path);
    // Only a file located by the user can get here with a sufficient value; the default one has
    // already returned above.
    if (current >= files) {
        dialogs.show_status_note(message_text(kMsgFilesAlreadyOk));
        return 0;
    }
    dialogs.show_status_note(message_text(kMsgUpdatingConfig));
    const bool written = rewrite_files_setting(path, files, dialogs) != 0;
    dialogs.report_update(path, written);
    if (written) return 1;
    dialogs.show_status_note(message_text(kMsgConfigWriteError));
    return 0;
}

}  // namespace wf
