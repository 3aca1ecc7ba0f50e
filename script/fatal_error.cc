/*
 * Turns a fatal code into the lines that name it, then ends the program. fatal_error reads the
 * platform's last error, builds a FatalError with the current run's line and, for some codes, a
 * host detail, and hands it to an installed handler. Without a handler it writes the log, lets the
 * run's front end show the error and terminates with the code as status. The wording comes from
 * one table, which gives each code a message number and a layout for each of two lines. The
 * handler, the run, the note and the re-entry flag are process-wide state.
 */
#include "script/fatal_error.h"

#include <utility>

#include "platform/log_file.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/catalogue.h"
#include "script/run_state.h"

namespace wf {

namespace {

// Null means the normal ending: the log, the front end, then exit.
FatalErrorHandler fatal_handler = nullptr;
std::string fatal_note;
// Borrowed, not owned: the run must stay alive for as long as it is set here.
const RunState* fatal_run = nullptr;
bool in_fatal_error = false;

// One row of the wording table: the message number, how the first line is built around that
// message, and what the second line holds.
struct FatalErrorKind {
    FatalCode code;
    int message;
    enum Layout {
        Alone,          // the message
        AtLine,         // "message: line N"
        WithSubject,    // "message S"
        ColonSubject,   // "message: S"
        LabelAtLine,    // "message: S, line N"
        WritingTarget,  // "message: T, S"
        Decompressing,  // "Error decompressing S"
        EntryLimit,     // a fixed text: the dialogs show at most 14 USER entries
    } layout;
    enum Second {
        None,
        SystemError,   // "DOS returned: " and the platform's text
        DiskFull,      // message 45
        Reason,        // "Reason:" and the message
        CommandFound,  // message 25 with S
    } second;
};

// Each FatalCode has one row; a code added without one gets two empty lines from
// fatal_error_lines. The 0 of TooManyEntries is never shown, because EntryLimit uses a fixed text.
constexpr FatalErrorKind kKinds[] = {
    {FatalCode::OldSystem, 55, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::ModuleOpenFailed, 39, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::TokenMissing, 40, FatalErrorKind::AtLine, FatalErrorKind::None},
    {FatalCode::NoMemory, 18, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::CopyFailed, 9, FatalErrorKind::WithSubject, FatalErrorKind::SystemError},
    {FatalCode::CopyOntoItself, 56, FatalErrorKind::ColonSubject, FatalErrorKind::None},
    {FatalCode::DirectoryFailed, 41, FatalErrorKind::WithSubject, FatalErrorKind::SystemError},
    {FatalCode::UnexpectedEndOfFile, 70, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::LabelNotFound, 91, FatalErrorKind::LabelAtLine, FatalErrorKind::None},
    {FatalCode::WriteFailed, 10, FatalErrorKind::WritingTarget, FatalErrorKind::DiskFull},
    {FatalCode::BadSpaceNumber, 20, FatalErrorKind::AtLine, FatalErrorKind::None},
    {FatalCode::ZipCorrupted, 12, FatalErrorKind::Decompressing, FatalErrorKind::Reason},
    {FatalCode::ZipWriteError, 19, FatalErrorKind::Decompressing, FatalErrorKind::Reason},
    {FatalCode::ChainFailed, 23, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::NoCurrentDirectory, 59, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::ChangeDirectoryFailed, 42, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::DirectoryTooLong, 85, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::InvalidCommand, 14, FatalErrorKind::AtLine, FatalErrorKind::CommandFound},
    {FatalCode::SplitPartMissing, 44, FatalErrorKind::Alone, FatalErrorKind::None},
    {FatalCode::TooManyEntries, 0, FatalErrorKind::EntryLimit, FatalErrorKind::None},
};

constexpr size_t kNameLimit = 79;

// The codes whose failure is a host file operation's: those name the host path as well.
bool names_host_path(FatalCode code) {
    return code == FatalCode::CopyFailed || code == FatalCode::DirectoryFailed ||
           code == FatalCode::WriteFailed;
}

std::string system_error_text() {
    std::string text = error_text(last_error_number());
    // The text is joined into a single line of the window or the log, so a closing newline must
    // go.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

void set_fatal_error_note(std::string note) { fatal_note = std::move(note); }

// Returns the handler it replaces, so that a caller can put it back and scopes can nest.
FatalErrorHandler set_fatal_error_handler(FatalErrorHandler handler) {
    FatalErrorHandler previous = fatal_handler;
    fatal_handler = handler;
    return previous;
}

const RunState* set_fatal_error_run(const RunState* run) {
    const RunState* previous = fatal_run;
    fatal_run = run;
    return previous;
}

// Works only from its arguments, the table and the message catalogue, so it can be called without
// raising anything.
FatalErrorLines fatal_error_lines(const FatalError& error, const std::string& system_error) {
    const FatalErrorKind* kind = nullptr;
    for (const FatalErrorKind& k : kKinds)
        if (k.code == error.code) kind = &k;
    // A code no caller raises still ends the run; it shows the heading and the advice only.
    if (!kind) return {};

    const std::string& message = message_text(kind->message);
    const std::string line_number = std::to_string(error.line);
    // Cutting happens here, for display only; the FatalError keeps the full names.
    const std::string subject = error.subject.substr(0, kNameLimit);
    const std::string target = error.target.substr(0, kNameLimit);
    FatalErrorLines lines;
    switch (kind->layout) {
        case FatalErrorKind::Alone:
            lines.first = message;
            break;
        case FatalErrorKind::AtLine:
            lines.first = message + ": " + message_text(kMsgLine) + " " + line_number;
            break;
        case FatalErrorKind::WithSubject:
            lines.first = message + " " + subject;
            break;
        case FatalErrorKind::ColonSubject:
            lines.first = message + ": " + subject;
            break;
        case FatalErrorKind::LabelAtLine:
            lines.first = message + ": " + subject + ", line " + line_number;
            break;
        case FatalErrorKind::WritingTarget:
            // The source file completes the picture: which copy failed, into what.
            lines.first = message + ": " + target + ", " + subject;
            break;
        case FatalErrorKind::Decompressing:
            lines.first = message_text(kMsgDecompressing) + " " + subject;
            break;
        case FatalErrorKind::EntryLimit:
            lines.first = "Too many USER entries: at most 14 are allowed";
            break;
    }
    switch (kind->second) {
        case FatalErrorKind::None:
            break;
        case FatalErrorKind::SystemError:
            // No space is added: the message brings its own, as in "DOS returned: " followed by
            // the reason.
            lines.second = message_text(kMsgDosReturned) + system_error;
            break;
        case FatalErrorKind::DiskFull:
            lines.second = message_text(kMsgDiskFull);
            break;
        case FatalErrorKind::Reason:
            // The code's own message stands here because the Decompressing layout leaves it out of
            // the first line.
            lines.second = message_text(kMsgReason) + " " + message;
            break;
        case FatalErrorKind::CommandFound:
            // The message may come from a language file, so it goes through format_message and not
            // printf: a stray "%n" stays plain text.
            lines.second = format_message(message_text(kMsgCommandFound), {subject});
            break;
    }
    return lines;
}

std::vector<std::string> fatal_error_report(const FatalError& error,
                                            const std::string& system_error) {
    const FatalErrorLines lines = fatal_error_lines(error, system_error);
    std::vector<std::string> report;
    // Heading and advice frame the error's own lines. Empty texts are dropped, so a code without a
    // second line leaves no gap.
    for (const std::string& text :
         {message_text(kMsgFatalHeading), lines.first, lines.second, message_text(kMsgOnError)})
        if (!text.empty()) report.push_back(text);
    return report;
}

void fatal_error(FatalCode code, std::string subject, std::string target) {
    const int status = status_of(code);
    // A failure while the window is up (no terminal left, say) must not start a second one.
    if (in_fatal_error) terminate_program(status);
    in_fatal_error = true;
    // Read before the log and the front end do any work of their own, which could change the
    // platform's last error number.
    const std::string system_error = system_error_text();
    FatalError error{code, std::move(subject), std::move(target),
                     fatal_run ? fatal_run->line_number : 0};
    // The host path is added only for the three file codes, and only when one was recorded. The
    // note is used by ModuleOpenFailed alone, and taking it empties it, so it cannot turn up again
    // in a later error.
    if (names_host_path(code) && !last_error_host_path().empty())
        error.host_detail = "Host path " + last_error_host_path() + ": " + system_error;
    else if (code == FatalCode::ModuleOpenFailed)
        error.host_detail = std::exchange(fatal_note, {});
    if (fatal_handler) {
        // A handler leaves by a throw or a jump, and the process may go on. With the flag still
        // set, the next fatal error would terminate at once instead of reaching the handler.
        in_fatal_error = false;
        fatal_handler(error);
    }
    // The log is written before the front end is called, because show_fatal_error does not come
    // back. Only the first line goes in; the system's reason follows through host_detail.
    write_log_line("Fatal error " + std::to_string(status) + ": " +
                   fatal_error_lines(error, system_error).first);
    if (!error.host_detail.empty()) write_log_line(error.host_detail);
    if (fatal_run) fatal_run->show_fatal_error(*fatal_run, error, system_error);
    terminate_program(status);  // a front end's show_fatal_error does not return
}

}  // namespace wf
