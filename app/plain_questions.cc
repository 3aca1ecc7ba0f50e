/*
 * Puts the installer's questions and notices to the user as plain lines on standard input and
 * output. Most methods pass their arguments to a plain_ function together with the one shared
 * console_, and turn its reply into the value the installer expects. start() has to come before
 * the questions, since it sets up the window services without a screen and prints the
 * introduction. Questions the user declines end in a cautious value such as false or 0, while a
 * fatal error ends the program.
 */
#include "app/plain_questions.h"

#include <clocale>
#include <cstdio>
#include <utility>

#include "app/console_text.h"
#include "dos/files.h"
#include "plain/choices.h"
#include "plain/pages.h"
#include "plain/plain_texts.h"
#include "plain/prompts.h"
#include "plain/selections.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/catalogue.h"
#include "script/choices.h"
#include "script/fatal_error.h"
#include "script/question_steps.h"
#include "script/text.h"
#include "ui/prompts.h"
#include "ui/window.h"

namespace wf {

namespace {

// The in-memory screen the window services keep while nothing is drawn.
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
// Where the terminal tells no size, the width and page a serial console usually has.
constexpr int kDefaultColumns = 80;
constexpr int kDefaultRows = 24;

// Zero and negative sizes both count as unknown: size_or(0, 80) gives 80.
int size_or(int value, int fallback) { return value > 0 ? value : fallback; }

}  // namespace

// The console gets one column less than the terminal has, 79 for the usual 80, so that a full line
// does not reach the last column, where terminals may wrap.
PlainQuestions::PlainQuestions(std::string notice, bool run_programs)
    : notice_(std::move(notice)),
      run_programs_(run_programs),
      console_(stdin, stdout, standard_input_is_terminal(),
               size_or(standard_output_size().columns, kDefaultColumns) - 1,
               size_or(standard_output_size().rows, kDefaultRows)) {
    // Only the character type, as the screen takes it: the console converts code page 437 to
    // the locale's encoding; messages and numbers stay those of the C locale.
    std::setlocale(LC_CTYPE, "");
}

// The notice goes to standard error, which keeps it apart from the dialogue on standard output.
void PlainQuestions::start() {
    if (!notice_.empty()) std::fprintf(stderr, "%s\n", notice_.c_str());
    init_text_windows_headless(kScreenRows, kScreenColumns);
    console_.say(plain_text(PlainText::Introduction));
}

void PlainQuestions::show_welcome(const std::string& banner, EntryList<TextLine>& hello) {
    plain_show_welcome(console_, banner, hello);
}

void PlainQuestions::show_text_pages(EntryList<TextLine>& lines, int) {
    plain_show_text_pages(console_, lines);
}

// The marks run parallel to optional: marks[i] belongs to optional[i]. All start as false, and
// without optional parts no question is asked and the empty list is returned.
std::vector<bool> PlainQuestions::choose_options(
    const EntryList<DestinationEntry>&, const std::vector<const DestinationEntry*>& optional) {
    std::vector<bool> marks(optional.size(), false);
    if (!optional.empty()) plain_select_options(console_, optional, marks);
    return marks;
}

// The answers are written into fields in place; an empty list asks nothing.
void PlainQuestions::edit_destinations(const EntryList<DestinationEntry>&,
                                       std::vector<DestinationField>& fields) {
    if (!fields.empty()) plain_edit_destinations(console_, fields, classify_destination_drive);
}

// Only the abort answer leads to the abort call; with another answer the method simply returns and
// the installation goes on.
void PlainQuestions::show_requirement_failure(const std::string& message) {
    if (plain_requirement_failure(console_, message) == kPlainAbort) plain_abort_installation();
}

// Only an explicit answer to continue gives true.
bool PlainQuestions::continue_without_space(char drive_letter, int32_t free_bytes, int64_t needed) {
    return plain_insufficient_space(console_, drive_letter, free_bytes, needed) == kPlainContinue;
}

int PlainQuestions::ask_overwrite(int kind, const std::string& name) {
    return plain_ask_overwrite(console_, kind, name);
}

// Returns 0 when the user declines the update and 1 when the file was already found, in which case
// path_to_use is left alone. Otherwise locate_system_file decides, using the two callbacks to ask
// for a location and to report a file that is not there.
int PlainQuestions::ask_system_file(bool file_found, int kind, std::string& path_to_use) {
    if (!plain_ask_system_file_update(console_, kind)) return 0;
    if (file_found) return 1;
    return locate_system_file(
        kind, path_to_use, [&] { return plain_ask_system_file_location(console_, kind); },
        [&](const std::string&, bool directory_exists) {
            return plain_report_missing_system_file(console_, kind, directory_exists);
        });
}

void PlainQuestions::show_status_note(const std::string& text) {
    plain_show_status_note(console_, text);
}

void PlainQuestions::show_reboot_reminder() { plain_show_reboot_reminder(console_); }

void PlainQuestions::prompt_insert_disk(const std::string& label) {
    plain_prompt_insert_disk(console_, label);
}

void PlainQuestions::show_wrong_disk() { plain_show_wrong_disk(console_); }

// With a yes, the disk is waited for before true is returned. The wait gets this object, so its
// prompts can come through the same console.
bool PlainQuestions::ask_next_module(const std::string& program_path) {
    if (!plain_ask_next_module(console_)) return false;
    wait_for_next_module_disk(*this, program_path);
    return true;
}

// Asks nothing: the setting given to the constructor decides for every program, and each one held
// back is named in a note.
bool PlainQuestions::confirm_program_run(const std::string& command_line) {
    if (run_programs_) return true;
    show_status_note("Not run: " + command_line);
    return false;
}

void PlainQuestions::show_launch_failure(int error_number) {
    std::string reason = error_text(error_number);
    // back() must not be called on an empty string, hence the order of the tests. One trailing
    // newline is cut so that the reason fits into a sentence.
    if (!reason.empty() && reason.back() == '\n') reason.pop_back();
    plain_show_launch_failure(console_, reason);
}

std::string PlainQuestions::answer_zip_write_error(std::size_t capacity) {
    return plain_read_answer(console_, capacity);
}

void PlainQuestions::announce_transfer(const std::string& title) {
    console_.blank_line();
    console_.say(title);
}

void PlainQuestions::write_transfer_text(const std::string& text) { console_.write_raw(text); }

// The name is put in upper case in a copy, byte by byte, as DOS shows file names.
void PlainQuestions::show_view_file(const std::string& file) {
    std::string name = file;
    for (char& c : name) c = upper_case_char(c);
    plain_view_file(console_, name);
}

// Speaks only when the wait begins; the call with waiting false prints nothing.
void PlainQuestions::show_drive_busy(char drive_letter, bool waiting) {
    if (!waiting) return;
    console_.say(std::string("Drive ") + drive_letter +
                 ": is in use by another installation. Waiting until it is free...");
}

// The message comes first, then the detail about the host on standard error, and the end of the
// program last. The exit status is derived from the error's code.
void PlainQuestions::show_fatal_error(const FatalError& error, const std::string& system_error) {
    const FatalErrorLines lines = fatal_error_lines(error, system_error);
    plain_show_fatal_error(console_, lines.first, lines.second);
    if (!error.host_detail.empty()) write_host_line(stderr, error.host_detail);
    terminate_program(status_of(error.code));
}

// The choices carry the values 1 for No and 2 for Yes, with 1 as the default, so only an explicit
// Yes returns true and gives up the changed file.
bool PlainQuestions::take_back_changed_file(const std::string& host_path, bool created) {
    // Host names are in the locale's encoding; the console speaks code page 437.
    const std::string question = locale_to_cp437(host_path) + " changed since the installation. " +
                                 (created ? "Remove it anyway?" : "Put the old file back anyway?");
    // Escape, and the end of the input, keep the file.
    return plain_choose(console_, question, {{kMsgNo, 1}, {kMsgYes, 2}}, 1, PlainEscape::Answer) ==
           2;
}

}  // namespace wf
