/*
 * Runs an installation with nobody at the keyboard: answers given as options take the place of the
 * user's keys. parse_unattended_option collects them into an UnattendedAnswers,
 * unattended_option_words turns them back into options, and AnswerQuestions looks them up when the
 * script asks. Ordinary text goes to standard output and complaints to standard error. An answer
 * that the dialogs would not accept ends the run with its own exit status, since nobody could
 * correct it, whereas a label that the script does not know only brings a warning.
 */
#include "app/unattended.h"

#include <cerrno>
#include <cstdio>

#include "app/console_text.h"
#include "dos/dos_path.h"
#include "dos/files.h"
#include "engine/install_log.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/catalogue.h"
#include "script/choices.h"
#include "script/fatal_error.h"
#include "script/next_installation.h"
#include "script/question_steps.h"
#include "script/text.h"
#include "ui/prompts.h"
#include "ui/window.h"

namespace wf {

namespace {

// --select LABEL[,LABEL...]; `given` is the option's text as typed, for the message.
int parse_selection(const std::string& value, const std::string& given, UnattendedAnswers& answers,
                    std::string& error) {
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        // With no further comma, comma is npos and the length comma - start is larger than what is
        // left, so substr takes the rest. "A,B" gives A and then B; "A,,B" and "A," both reach an
        // empty label and are refused, with the labels before it already added to answers.
        const std::string label = value.substr(start, comma - start);
        if (label.empty()) {
            error = "wrenfold: --select '" + given + "' holds an empty label";
            return 1;
        }
        answers.selected.push_back(label);
        if (comma == std::string::npos) return 0;
        start = comma + 1;
    }
}

// --dest LABEL=PATH
int parse_destination(const std::string& value, const std::string& given,
                      UnattendedAnswers& answers, std::string& error) {
    // The first equals sign splits the value, so the path may hold others: "GAME=C:\A=B" gives the
    // label GAME and the path C:\A=B. An empty label or an empty path is refused.
    const size_t equals = value.find('=');
    if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) {
        error = "wrenfold: bad --dest value '" + given + "' (expected LABEL=PATH)";
        return 1;
    }
    answers.destinations.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    return 0;
}

}  // namespace

int parse_unattended_option(const std::string& name, const std::string& value,
                            UnattendedAnswers& answers, std::string& error) {
    // Shared by the options that take one of two words. The flag is set only for a valid word, so
    // after an error it keeps its former value.
    auto choice = [&](const char* yes, const char* no, bool& flag) {
        if (value != yes && value != no) {
            error = "wrenfold: --" + name + " takes " + yes + " or " + no + ", not '" + value + "'";
            return 1;
        }
        flag = value == yes;
        return 0;
    };
    // Accepted without effect on the answers; unattended_option_words puts it first, so it has to
    // pass here too.
    if (name == "unattended") return 0;
    if (name == "no-run") {
        answers.run_programs = false;
        return 0;
    }
    if (name == "select" || name == "dest") {
        // Labels and paths are code page 437 inside, as if typed into the dialogs.
        const std::string dos_value = locale_to_cp437(value);
        return name == "select" ? parse_selection(dos_value, value, answers, error)
                                : parse_destination(dos_value, value, answers, error);
    }
    if (name == "overwrite") {
        if (value == "ask-default") answers.overwrite = OverwriteAnswer::MenuDefault;
        if (value == "yes") answers.overwrite = OverwriteAnswer::Yes;
        if (value == "no") answers.overwrite = OverwriteAnswer::No;
        if (value == "ask-default" || value == "yes" || value == "no") return 0;
        error = "wrenfold: --overwrite takes ask-default, yes or no, not '" + value + "'";
        return 1;
    }
    if (name == "sysfiles") return choice("yes", "no", answers.update_system_files);
    if (name == "on-requirement")
        return choice("continue", "abort", answers.continue_at_requirement);
    if (name == "on-space") return choice("continue", "abort", answers.continue_at_space);
    error = "wrenfold: unrecognized option '--" + name + "'";
    return 1;
}

std::vector<std::string> unattended_option_words(const UnattendedAnswers& answers) {
    std::vector<std::string> words{"--unattended"};
    // Each label gets an option of its own. The parser appends to its list, so repeated options
    // build up the same order again. Labels and paths go back to the locale's encoding, because
    // the parser converts them to code page 437 once more.
    for (const std::string& label : answers.selected)
        words.push_back("--select=" + cp437_to_locale(label));
    for (const auto& [label, path] : answers.destinations) {
        std::string answer = label + "=";
        answer += path;
        words.push_back("--dest=" + cp437_to_locale(answer));
    }
    // The menu's default is expressed by leaving the option out, while the yes-or-no answers below
    // are written in either case.
    if (answers.overwrite != OverwriteAnswer::MenuDefault)
        words.push_back(answers.overwrite == OverwriteAnswer::Yes ? "--overwrite=yes"
                                                                  : "--overwrite=no");
    words.push_back(answers.update_system_files ? "--sysfiles=yes" : "--sysfiles=no");
    words.push_back(answers.continue_at_requirement ? "--on-requirement=continue"
                                                    : "--on-requirement=abort");
    words.push_back(answers.continue_at_space ? "--on-space=continue" : "--on-space=abort");
    if (!answers.run_programs) words.push_back("--no-run");
    return words;
}

namespace {

// The in-memory screen: the layouts assume the smallest screen the installer runs on.
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
// The exit status when a requirement fails and the answers say to abort.
constexpr int kStatusAborted = 6;

// A failed write to standard output ends the run: its reader would miss what happened.
void write_text(std::FILE* stream, const std::string& text) {
    // A failed write to standard error is let pass, as there is nowhere left to report it. Only
    // standard output counts.
    if (write_console_text(stream, text) || stream != stdout) return;
    // errno is copied first, because the calls that follow may change it before the message is
    // built.
    const int error = errno;
    std::clearerr(stdout);
    std::fprintf(stderr, "wrenfold: standard output: %s\n", error_text(error).c_str());
    terminate_program(kStatusOutputFailed);
}

void write_line(std::FILE* stream, const std::string& text) {
    // Ends the text with a line end only where it has none: "a" and "a\n" both print one line, and
    // an empty text prints an empty line.
    write_text(stream, !text.empty() && text.back() == '\n' ? text : text + "\n");
}

void unattended_note(const std::string& text) {
    std::string line = text;
    trim_trailing_blanks(line);
    write_line(stdout, line);
}

void unattended_complaint(const std::string& text) { write_line(stderr, text); }

[[noreturn]] void end_unattended(int status, const std::string& text) {
    unattended_complaint(text);
    terminate_program(status);
}

const std::string* given_destination(const UnattendedAnswers& answers,
                                     const DestinationEntry& entry) {
    // The result points into answers, so it holds only as long as that list is left unchanged;
    // nullptr means that no --dest names this entry.
    const std::string* found = nullptr;
    // The last --dest for a label counts, as a later option overrides an earlier one.
    for (const auto& [label, path] : answers.destinations)
        if (label_matches(label, entry)) found = &path;
    return found;
}

[[noreturn]] void refuse_destination(const DestinationEntry& entry, const std::string& why) {
    end_unattended(kStatusAnswerRefused, "wrenfold: destination of " + entry.label + ": " + why);
}

std::string without_final_backslash(std::string text) {
    if (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

std::string catalogue_line(int message) {
    std::string text = message_text(message);
    // Messages of the catalogue may run over several lines in their boxes; here they become one
    // line, to fit behind the prefix of a complaint.
    for (char& c : text)
        if (c == '\n') c = ' ';
    trim_trailing_blanks(text);
    return text;
}

bool option_selected(const UnattendedAnswers& answers, const DestinationEntry& entry) {
    for (const std::string& label : answers.selected)
        if (label_matches(label, entry)) return true;
    return false;
}

void warn_unknown_selections(const UnattendedAnswers& answers,
                             const EntryList<DestinationEntry>& entries) {
    for (const std::string& label : answers.selected) {
        bool known = false;
        for (const DestinationEntry& entry : entries)
            known =
                known || (entry.option_mode != OptionMode::Install && label_matches(label, entry));
        if (!known)
            unattended_complaint("wrenfold: --select: the script has no optional part " + label);
    }
}

// The directory field's rule, in words, for a directory it refuses.
constexpr const char* kDirectoryRule =
    " (a DOS directory name has 1 to 8 letters, digits or national letters and an extension of "
    "up to 3 characters)";

// A --dest answer through the directory field's rules; its drive prefix goes to prefix_drive.
void take_given_directory(const DestinationEntry& entry, const std::string& given,
                          std::string& directory, std::string& prefix_drive) {
    std::string text;
    // The order matters. Capitals come first, so that the length and the directory are checked on
    // the text that will be stored. The length includes the drive prefix, as the user would type
    // it into the field, and the prefix is split off only after the whole path has passed. The
    // comparison with a fixed directory comes last, because it needs the text without its drive.
    for (char c : given) text += upper_case_char(c);
    if (text.size() > kDirectoryFieldLength)
        refuse_destination(entry, text + " is longer than the directory field's " +
                                      std::to_string(kDirectoryFieldLength) + " characters");
    if (!directory_is_fixed(entry) && check_destination_path(text) != 0)
        refuse_destination(entry, text + " is not a valid DOS directory" + kDirectoryRule);
    take_drive_prefix(text, prefix_drive);
    if (directory_is_fixed(entry) &&
        !equals_nocase(without_final_backslash(text), without_final_backslash(directory)))
        refuse_destination(entry, "its directory " + without_final_backslash(directory) +
                                      " is fixed by the script");
    directory = text;
}

// The script's directory is what the dialog shows, and it must pass the field's rule there
// before the user can confirm it; a NOMOD directory is never edited, so never checked.
void check_script_directory(const DestinationEntry& entry, const std::string& drive,
                            const std::string& directory) {
    // Nothing is changed here; either the script's directory stands or the run ends with a hint to
    // use --dest.
    if (directory_is_fixed(entry) || check_destination_path(directory) == 0) return;
    refuse_destination(entry, "the script's directory " + drive + ":\\" +
                                  without_final_backslash(directory) +
                                  " is not a valid DOS directory" + kDirectoryRule +
                                  "; give one with --dest " + entry.label + "=PATH");
}

void answer_destination_fields(const UnattendedAnswers& answers, const DestinationEntry& entry,
                               std::string& drive, std::string& directory) {
    std::string prefix_drive;
    const std::string* given = given_destination(answers, entry);
    if (given != nullptr) take_given_directory(entry, *given, directory, prefix_drive);
    // The drive in a --dest path is checked in place of the script's. With D in the script and
    // E:\PLAY given, E is classified and D is not looked at. When neither names a drive a blank is
    // passed, so that the first character of an empty string is not used as a drive.
    const std::string& checked = prefix_drive.empty() ? drive : prefix_drive;
    switch (classify_destination_drive(checked.empty() ? ' ' : checked[0])) {
        case DriveCheck::NoSuchDrive:
            // refuse_destination does not return, so the cases need no break and a refused drive
            // cannot fall through to the next one.
            refuse_destination(entry, catalogue_line(kMsgNoSuchDrive));
        case DriveCheck::DistributionDrive:
            refuse_destination(entry, catalogue_line(kMsgDistributionDrive));
        case DriveCheck::Accepted:
            break;
    }
    // The script's directory after its drive, the field before it in the dialog.
    if (given == nullptr) check_script_directory(entry, drive, directory);
    // The field gets the new drive only after the checks. The reference checked may refer to drive
    // or to prefix_drive, but is no longer used at this point.
    if (!prefix_drive.empty()) drive = prefix_drive;
}

void warn_unknown_destinations(const UnattendedAnswers& answers,
                               const EntryList<DestinationEntry>& entries) {
    for (const auto& [label, path] : answers.destinations) {
        const DestinationEntry* found = nullptr;
        // The first entry that matches decides, even if a later one matches too. An attached entry
        // only brings a warning, because its directory comes from the entry it hangs on.
        for (const DestinationEntry& entry : entries)
            if (!found && label_matches(label, entry)) found = &entry;
        if (!found)
            unattended_complaint("wrenfold: --dest: the script has no destination " + label);
        else if (found->option_mode == OptionMode::Attach ||
                 found->option_mode == OptionMode::AttachInstall)
            unattended_complaint("wrenfold: --dest: " + label +
                                 " is attached to another entry and takes its directory");
    }
}

int overwrite_answer(const UnattendedAnswers& answers, const std::string& name) {
    // Only an explicit yes overwrites. MenuDefault and No both give 0, so the file is kept, and
    // the note records which of the two happened.
    const int answer = answers.overwrite == OverwriteAnswer::Yes ? 1 : 0;
    unattended_note(name + ": " + (answer ? "overwritten" : "kept"));
    return answer;
}

// The answers to the location window and the not-found box: the directory of the default path,
// and Create.
int create_system_file(int kind, std::string& path_to_use) {
    const DosPathParts parts = split_dos_path(path_to_use);
    const std::string directory = parts.drive + parts.directory;
    // The tests run from left to right and stop at the first that fails, so the file is created
    // only when there is a path and its directory exists. A failure returns 0, the same value
    // ask_system_file gives when updating is declined, and the run goes on without the file.
    if (path_to_use.empty() || !dir_exists(directory) || !create_empty_file(path_to_use)) {
        unattended_complaint("wrenfold: " + system_file_name(kind) + " could not be created in " +
                             (directory.empty() ? std::string("the boot drive") : directory));
        return 0;
    }
    return 1;
}

}  // namespace

void AnswerQuestions::start() {
    init_text_windows_headless(kScreenRows, kScreenColumns);
    // With the signal for a broken pipe ignored, writing to a reader that has gone comes back as
    // an error. write_text can then report it and end the run with its own status, where the
    // signal would have ended the process without a word.
    ignore_broken_pipe();
}

// Nobody is there to read the welcome pages of an unattended run.
void AnswerQuestions::show_welcome(const std::string&, EntryList<TextLine>&) {}

void AnswerQuestions::show_text_pages(EntryList<TextLine>& lines, int) {
    // Lines that carry a page break only divide pages on a screen, so they are left out of the
    // running text.
    for (const TextLine& line : lines)
        if (line.page_break == 0) unattended_note(line.text);
}

// The marks the user would have typed, confirmed at once.
std::vector<bool> AnswerQuestions::choose_options(
    const EntryList<DestinationEntry>& entries,
    const std::vector<const DestinationEntry*>& optional) {
    // Labels are checked against all entries, but the marks answer only the optional ones: chosen
    // has one mark for each of them, in the same order, so the caller can pair them by index.
    warn_unknown_selections(answers_, entries);
    std::vector<bool> chosen;
    chosen.reserve(optional.size());
    for (const DestinationEntry* entry : optional)
        chosen.push_back(option_selected(answers_, *entry));
    return chosen;
}

// The fields as the user would have left them, through the dialog's own rules.
void AnswerQuestions::edit_destinations(const EntryList<DestinationEntry>& entries,
                                        std::vector<DestinationField>& fields) {
    warn_unknown_destinations(answers_, entries);
    // Each field is changed in place and needs a valid entry pointer. The first refused field ends
    // the run, so the fields after it are not examined.
    for (DestinationField& field : fields)
        answer_destination_fields(answers_, *field.entry, field.drive, field.directory);
}

void AnswerQuestions::show_requirement_failure(const std::string& message) {
    unattended_complaint(message);
    if (!answers_.continue_at_requirement) terminate_program(kStatusAborted);
}

bool AnswerQuestions::continue_without_space(char drive_letter, int32_t free_bytes,
                                             int64_t needed) {
    unattended_complaint(
        message_text(kMsgNoSpaceTitle) + " " +
        format_message(message_text(kMsgDriveFree), {long{drive_letter}, long{free_bytes}}) + " " +
        format_message(message_text(kMsgSpaceNeeded), {long{needed}}));
    return answers_.continue_at_space;
}

int AnswerQuestions::ask_overwrite(int kind, const std::string& name) {
    // This kind comes before the option: even --overwrite=yes leaves such a file alone, and no
    // note is written.
    if (kind == kOverwriteNever) return 0;
    return overwrite_answer(answers_, name);
}

int AnswerQuestions::ask_system_file(bool file_found, int kind, std::string& path_to_use) {
    if (!answers_.update_system_files) return 0;
    // A file that was found is accepted as it is, with path_to_use untouched; only a missing one
    // has to be created.
    return file_found ? 1 : create_system_file(kind, path_to_use);
}

void AnswerQuestions::show_status_note(const std::string& text) { unattended_note(text); }

void AnswerQuestions::show_drive_busy(char drive_letter, bool) {
    // There is no waiting here. The first report of a busy drive ends the run, so the second
    // parameter has no use.
    end_unattended(kStatusDriveBusy, std::string("wrenfold: drive ") + drive_letter +
                                         ": is in use by another installation");
}

void AnswerQuestions::show_reboot_reminder() {
    unattended_note(message_text(kMsgReminder) + " " + message_text(kMsgRebootDetail));
}

// Nobody can change the disk, so the label is only remembered. show_wrong_disk names it in its
// message and therefore relies on this call having come first.
void AnswerQuestions::prompt_insert_disk(const std::string& label) { awaited_disk_ = label; }

void AnswerQuestions::show_wrong_disk() {
    end_unattended(kStatusDiskNotListed,
                   "wrenfold: " + awaited_disk_ + " is in none of the disk directories given");
}

// Yes means a disk listed after the one in use holds a further installation.
bool AnswerQuestions::ask_next_module(const std::string& program_path) {
    return find_next_installation_disk(program_path, true);
}

bool AnswerQuestions::confirm_program_run(const std::string& command_line) {
    if (answers_.run_programs) return true;
    unattended_note("Not run: " + command_line);
    return false;
}

// The run goes on as after any key.
void AnswerQuestions::show_launch_failure(int error_number) {
    unattended_complaint(message_text(kMsgLaunchFailed) + " " + message_text(kMsgLaunchErrorWas) +
                         " " + launch_error_reason(error_number));
}

// An empty line, as Enter alone gives it.
std::string AnswerQuestions::answer_zip_write_error(std::size_t) { return {}; }

void AnswerQuestions::engine_answer(const std::string& answer) {
    // Typed text would show on a terminal by itself; here the answer is written out, so that the
    // output holds it after its question. An empty answer leaves just the line end.
    write_transfer_text(answer + "\n");
}

void AnswerQuestions::announce_transfer(const std::string& title) {
    unattended_note(title);
    const std::string disk = disk_in_drive_text();
    // The disk goes to standard error, apart from the transfer's own text, and is left out when
    // there is nothing to say about it.
    if (!disk.empty()) unattended_complaint("wrenfold: " + disk);
}

// Nothing is added or trimmed, since the engine's text may come in pieces that end in the middle
// of a line.
void AnswerQuestions::write_transfer_text(const std::string& text) { write_text(stdout, text); }

// On standard error, only where someone watches it: never in a pipe or a file, nor in the
// log. The figure stands after whatever the terminal's line holds (the member's line of
// standard output, when both go there), each replacing the one before, and is taken away when
// the piece is whole.
void AnswerQuestions::show_transfer_progress(int percent) {
    if (!standard_error_is_terminal()) return;
    // Five backspaces match the five characters of " %3d%%": 7 is shown as three blanks and 7%, 42
    // as two blanks and 42%. A wider figure would leave characters behind.
    constexpr const char* kBack = "\b\b\b\b\b";
    if (figure_shown_) std::fputs(kBack, stderr);
    // A negative percent or 100 removes the figure: after the backspaces, five blanks cover it and
    // five more backspaces return to where it began. If no figure is up, nothing is printed, so
    // the line of the terminal stays as it was.
    if (percent < 0 || percent == 100) {
        if (figure_shown_) std::fprintf(stderr, "     %s", kBack);
        figure_shown_ = false;
    } else {
        std::fprintf(stderr, " %3d%%", percent);
        figure_shown_ = true;
    }
    std::fflush(stderr);
}

// Nobody is there to read them.
void AnswerQuestions::show_view_file(const std::string&) {}

// The window's lines go to standard error.
void AnswerQuestions::show_fatal_error(const FatalError& error, const std::string& system_error) {
    // The report is written before terminate_program, which does not come back; the exit status
    // follows from the error's code.
    for (const std::string& text : fatal_error_report(error, system_error))
        unattended_complaint(text);
    if (!error.host_detail.empty()) write_host_line(stderr, error.host_detail);
    terminate_program(status_of(error.code));
}

}  // namespace wf
