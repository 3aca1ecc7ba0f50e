/*
 * Shows the installer's boxes as lines on a console and turns the user's answer into a plain
 * result. The usual path is say_box for the lines, then either a key wait or plain_choose, whose
 * tag is compared or returned as it is. No state is kept between calls; what a function needs
 * comes in as arguments. What Escape does is settled question by question through the PlainEscape
 * value, so a new question has to pick one deliberately.
 */
#include "plain/prompts.h"

#include "plain/choices.h"
#include "script/catalogue.h"
#include "script/text.h"

namespace wf {

namespace {

constexpr int kSystemFileConfig = 1;
constexpr int kSystemFileAutoexecPath = 2;
// The location field holds 30 file-name characters.
constexpr std::size_t kLocationLength = 30;

// Callers compare the answer with tag 1 for Yes. The overwrite question cannot share this list,
// because there No comes first and has tag 1.
const std::vector<PlainChoiceItem> kYesFirst = {{kMsgYes, 1}, {kMsgNo, 2}};

// A box's lines: each catalogue text as a paragraph, a blank line before the box.
void say_box(PlainConsole& console, std::initializer_list<std::string> texts) {
    console.blank_line();
    // A text that comes out empty prints no line, so a caller can pass an optional one, such as
    // the second line of a fatal error, without testing it.
    for (const std::string& text : texts)
        if (!plain_line_of(text).empty()) console.say(plain_line_of(text));
}

}  // namespace

void plain_show_distribution_drive(PlainConsole& console) {
    say_box(console, {message_text(kMsgDistributionDrive)});
}

void plain_show_no_such_drive(PlainConsole& console) {
    say_box(console, {message_text(kMsgNoSuchDrive)});
}

void plain_show_wrong_disk(PlainConsole& console) {
    say_box(console, {message_text(kMsgIncorrectDisk)});
    plain_wait_or_abort(console, message_text(kMsgInsertCorrectDisk));
}

void plain_show_launch_failure(PlainConsole& console, const std::string& reason) {
    say_box(console, {message_text(kMsgLaunchFailed), message_text(kMsgLaunchErrorWas), reason,
                      message_text(kMsgAttemptContinue)});
    plain_wait_or_abort(console, message_text(kMsgKeyOrEscape));
}

void plain_prompt_insert_disk(PlainConsole& console, const std::string& label) {
    console.blank_line();
    plain_wait_or_abort(console, format_message(message_text(kMsgInsertDisk), {label}));
}

int plain_ask_overwrite(PlainConsole& console, int kind, const std::string& name) {
    // Only kinds 2 and 1 have a title of their own; any other kind looks up number -1 in its
    // place.
    const int title = kind == 2 ? kMsgFileExists : kind == 1 ? kMsgNewerFile : -1;
    say_box(console, {message_text(title), name});
    // The tags run the other way round from kYesFirst: Yes is 2 here. Tag 2 therefore returns 1
    // and tag 1 returns 0, and comparing with 1 as the other questions do would overwrite on No.
    const int tag = plain_choose(console, message_text(kMsgOverwriteQuestion),
                                 {{kMsgNo, 1}, {kMsgYes, 2}}, 1, PlainEscape::AskAgain);
    return tag == 2 ? 1 : 0;
}

bool plain_ask_next_module(PlainConsole& console) {
    console.blank_line();
    // The one question here that passes Confirm, so Escape is neither a No nor simply asked again.
    return plain_choose(console, message_text(kMsgAnotherModule), kYesFirst, 1,
                        PlainEscape::Confirm) == 1;
}

bool plain_ask_system_file_update(PlainConsole& console, int kind) {
    // The title knows two cases and the question three: kind 2 gives the Autoexec title with the
    // PATH question, kind 3 the same title with the SET question.
    const int title =
        kind == kSystemFileConfig ? kMsgConfigMayNeedUpdate : kMsgAutoexecMayNeedUpdate;
    const int question = kind == kSystemFileConfig         ? kMsgConfigQuestion
                         : kind == kSystemFileAutoexecPath ? kMsgPathQuestion
                                                           : kMsgSetQuestion;
    say_box(console, {message_text(title)});
    return plain_choose(console, message_text(question), kYesFirst, 1, PlainEscape::AskAgain) == 1;
}

std::optional<std::string> plain_ask_system_file_location(PlainConsole& console, int kind) {
    // The box is inside the loop, so a refused answer shows the whole question again and not just
    // the prompt.
    for (;;) {
        say_box(console, {message_text(kind == kSystemFileConfig ? kMsgConfigLocation
                                                                 : kMsgAutoexecLocation)});
        const PlainReply reply = console.ask(plain_line_of(message_text(kMsgPath)));
        // Escape is tested before the text. An Escape that came with an empty text would otherwise
        // count as a missing answer, and the user could not leave the loop.
        if (reply.escape) return std::nullopt;
        // The field is required and holds 30 characters: anything else is asked again.
        if (reply.text.empty() || reply.text.size() > kLocationLength) continue;
        // What gets here has 1 to 30 characters. Nothing else about the path is checked; whether
        // the directory exists is for the caller to find out.
        std::string directory;
        for (char c : reply.text) directory += upper_case_char(c);
        return directory;
    }
}

bool plain_report_missing_system_file(PlainConsole& console, int kind, bool directory_exists) {
    say_box(console,
            {message_text(kind == kSystemFileConfig ? kMsgConfigNotFound : kMsgAutoexecNotFound),
             message_text(kMsgNotFoundDetail)});
    // Without the directory there is nowhere to create the file, so Create is not offered and the
    // result is the same false that Try Again gives.
    if (!directory_exists) {
        plain_wait(console, message_text(kMsgPressKeyRetry));
        return false;
    }
    // Escape counts as Try Again.
    return plain_choose(console, "", {{kMsgCreate, 1}, {kMsgTryAgain, 2}}, 1,
                        PlainEscape::Answer) == 1;
}

void plain_show_reboot_reminder(PlainConsole& console) {
    say_box(console, {message_text(kMsgReminder), message_text(kMsgRebootDetail)});
    plain_wait(console, message_text(kMsgPressKey));
}

// Unlike the boxes, a note gets no blank line before it, and an empty text is still passed on to
// the console.
void plain_show_status_note(PlainConsole& console, const std::string& text) {
    console.say(plain_line_of(text));
}

int plain_requirement_failure(PlainConsole& console, const std::string& message) {
    say_box(console, {message});
    // The tags are the public constants, so the answer is returned without translation; callers
    // compare it with kPlainContinue and kPlainAbort.
    return plain_choose(console, message_text(kMsgWhatToDo),
                        {{kMsgContinue, kPlainContinue}, {kMsgAbort, kPlainAbort}}, kPlainContinue,
                        PlainEscape::AskAgain);
}

int plain_insufficient_space(PlainConsole& console, char drive_letter, int32_t free_bytes,
                             int64_t needed) {
    // The drive goes in as its character code, 68 for 'D', so the catalogue text has to format it
    // as a character. The braces refuse narrowing: long{needed} compiles only where long is as
    // wide as int64_t.
    say_box(console,
            {message_text(kMsgNoSpaceTitle),
             format_message(message_text(kMsgDriveFree), {long{drive_letter}, long{free_bytes}}),
             format_message(message_text(kMsgSpaceNeeded), {long{needed}}),
             message_text(kMsgSpaceDetail)});
    return plain_choose(console, message_text(kMsgWhatToDo),
                        {{kMsgContinue, kPlainContinue}, {kMsgAbort, kPlainAbort}}, kPlainContinue,
                        PlainEscape::AskAgain);
}

void plain_show_fatal_error(PlainConsole& console, const std::string& first,
                            const std::string& second) {
    say_box(console, {message_text(kMsgFatalHeading), first, second, message_text(kMsgOnError)});
    plain_wait(console, message_text(kMsgPressKeyTerminate));
}

std::string plain_read_answer(PlainConsole& console, std::size_t capacity) {
    const PlainReply reply = console.ask("");
    // Escape, as on the screen, ends the answer where it stands: nothing typed.
    if (reply.escape) return "";
    // A longer line is cut and not asked again: with a capacity of 1, "yes" becomes "y". An empty
    // line and Escape both give the empty string, so the caller cannot tell them apart.
    return reply.text.substr(0, capacity);
}

}  // namespace wf
