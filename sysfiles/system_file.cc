/*
 * Reads a start-up file into one string, helps to take its lines apart and add to them, and puts
 * the changed text back as a whole. Reading and writing both use text translation, so the string
 * in between has plain "\n" line ends. A failed replacement never reaches a successful commit,
 * which is what keeps the old file in place. The dialogs tie an update to the run and hold a
 * reference to its RunState, which must outlive them.
 */
#include "sysfiles/system_file.h"

#include <cerrno>

#include "dos/dos_path.h"
#include "dos/drive_access.h"
#include "dos/drives.h"
#include "dos/file_replacement.h"
#include "dos/files.h"
#include "script/events.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "script/text.h"

namespace wf {

namespace {

// A short write counts as a failure: 10 characters taken out of 12 gives false.
bool write_temporary(File& file, const std::string& text, bool fails) {
    return !fails && file.write(text) == static_cast<long>(text.size());
}

}  // namespace

// The empty last member makes SystemFileDialogs::replace use replace_system_file.
SystemFileDialogs front_end_system_file_dialogs(RunState& run) {
    return {[&run](bool file_found, int kind, std::string& path_to_use) {
                const int answer = run.questions.ask_system_file(file_found, kind, path_to_use);
                if (answer && !file_found) {
                    const size_t end = path_to_use.find_last_of(":\\");
                    if (end != std::string::npos)
                        run.located_system_directory = path_to_use.substr(0, end + 1);
                }
                return answer;
            },
            [&run](const std::string& text) { run.questions.show_status_note(text); },
            [&run](const std::string& path, bool written) {
                run.events.system_file_updated(path, written);
            },
            {}};
}

bool read_system_file(const std::string& path, std::string& text) {
    // Read to be rewritten: no other installation may change it in between.
    lock_drives_for_writing();
    File file;
    // An empty path, as boot_drive_file returns for an unknown drive, fails here with text
    // untouched.
    if (path.empty() || file.open(path, FileMode::Read, Translation::Text) != 0) return false;
    if (file.length() > kSystemFileLimit) return false;
    text.clear();
    char buffer[4096];
    long count = 0;
    while ((count = file.read(buffer, sizeof buffer)) > 0) text.append(buffer, count);
    // The loop also ends on a negative count, a read error, and text then holds only a part. An
    // empty file is a success.
    return count == 0;
}

bool replace_system_file(const std::string& path, const std::string& text,
                         std::optional<ReplaceStep> failing_step) {
    // An empty failing_step equals no step, so nothing is made to fail.
    auto step_fails = [&failing_step](ReplaceStep step) { return failing_step == step; };
    // A read-only file is replaced as a copied target is: the new file is writable.
    FileReplacement replacement;
    if (step_fails(ReplaceStep::CreateTemporary) ||
        replacement.begin(path, true, Translation::Text, DriveChangeKind::RewriteSystemFile) != 0)
        return false;
    // Close and Rename fail after the whole text is written, so a full temporary file is there to
    // be removed.
    if (!write_temporary(replacement.file(), text, step_fails(ReplaceStep::Write)) ||
        step_fails(ReplaceStep::Close) || step_fails(ReplaceStep::Rename))
        return false;
    return replacement.commit() == 0;
}

std::string boot_drive_file(const std::string& name) {
    int drive = boot_drive();
    if (drive < 0 || drive >= kDriveCount) return {};
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + name;
}

// "a\nb" gives "a" with a line end, then "b" without one; "a\n" gives one line and empty text
// none. The views point into text, so visit must not change it.
void for_each_line(std::string_view text,
                   const std::function<void(std::string_view line, bool line_end)>& visit) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        bool line_end = end != std::string_view::npos;
        if (!line_end) end = text.size();
        visit(text.substr(start, end - start), line_end);
        start = end + 1;
    }
}

void append_as_new_line(std::string& text, std::string_view line) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line;
}

bool is_space_char(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The position is checked first, because the unsigned subtraction would wrap round if it lay past
// the end.
bool starts_with_nocase(std::string_view text, size_t position, std::string_view word) {
    if (position > text.size() || text.size() - position < word.size()) return false;
    return find_text_nocase(text.substr(position, word.size()), word) == 0;
}

}  // namespace wf
