/*
 * Supplies the answers of a run without a user. Options are parsed one at a time into
 * UnattendedAnswers, a copy of which is stored for the dialogs to consult, and the same answers
 * can be turned back into option words for a chained run. The functions that take an entry or a
 * file name turn the answers into what a dialog would have returned. A label that fits nothing
 * only draws a complaint, whereas a refused destination ends the process through end_unattended.
 */
#include "script/unattended.h"

#include <cstdio>
#include <optional>

#include "platform/process.h"
#include "script/catalogue.h"
#include "ui/cp437.h"
#include "ui/destinations.h"
#include "ui/text.h"
#include "ui/window.h"

namespace wf {

namespace {

// The in-memory screen: the layouts assume the smallest screen the installer runs on.
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
// The destination dialog's directory field holds 40 characters.
constexpr size_t kDirectoryFieldLength = 40;
constexpr int kMsgDistributionDrive = 83;
constexpr int kMsgNoSuchDrive = 84;

// An empty optional stands for an interactive run. The function-local static is constructed at the
// first call, so it does not depend on the initialization order of other files.
std::optional<UnattendedAnswers>& stored_answers() {
    static std::optional<UnattendedAnswers> answers;
    return answers;
}

// Bytes below 0x80 are the same in UTF-8 and pass unchanged; each higher byte is converted on its
// own. The flush sends the text out at once, even when the stream is redirected and would
// otherwise be buffered.
void write_text(std::FILE* stream, const std::string& text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x80)
            out += c;
        else
            out += cp437_to_utf8(std::string(1, c));
    }
    std::fputs(out.c_str(), stream);
    std::fflush(stream);
}

// Adds a line end only where the text has none, so text that already ends in one does not get a
// blank line after it.
void write_line(std::FILE* stream, const std::string& text) {
    write_text(stream, !text.empty() && text.back() == '\n' ? text : text + "\n");
}

void echo_log_text(const std::string& text) { write_text(stdout, text); }

// The result points into answers.destinations and holds only while that vector is unchanged;
// nullptr means that no --dest names the entry.
const std::string* given_destination(const UnattendedAnswers& answers,
                                     const DestinationEntry& entry) {
    const std::string* found = nullptr;
    // The last --dest for a label counts, as a later option overrides an earlier one.
    for (const auto& [label, path] : answers.destinations)
        if (label_matches(label, entry)) found = &path;
    return found;
}

// Never returns, so callers go on after it without a return or break of their own.
[[noreturn]] void refuse_destination(const DestinationEntry& entry, const std::string& why) {
    end_unattended(kStatusAnswerRefused, "wrenfold: destination of " + entry.label + ": " + why);
}

// Lets "GAMES\" and "GAMES" compare as the same directory.
std::string without_final_backslash(std::string text) {
    if (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

// Inner line breaks become blanks so that the message fits into a one-line complaint. They are
// replaced before the trimming, so that the blank left by a final line break goes as well.
std::string catalogue_line(int message) {
    std::string text = message_text(message);
    for (char& c : text)
        if (c == '\n') c = ' ';
    trim_trailing_blanks(text);
    return text;
}

}  // namespace

// The pointer leads to the stored copy itself: a later set_unattended_answers changes or destroys
// what it points to.
const UnattendedAnswers* unattended_answers() {
    return stored_answers() ? &*stored_answers() : nullptr;
}

void set_unattended_answers(const UnattendedAnswers* answers) {
    if (answers)
        stored_answers() = *answers;
    else
        stored_answers().reset();
}

// A name listed here also needs a branch in parse_unattended_option, which otherwise reports it as
// unrecognized.
const std::vector<UnattendedOption>& unattended_options() {
    static const std::vector<UnattendedOption> options = {
        {"unattended", false}, {"select", true},         {"dest", true},     {"overwrite", true},
        {"sysfiles", true},    {"on-requirement", true}, {"on-space", true}, {"no-run", false},
    };
    return options;
}

// Repeated --select and --dest options add to their lists, while the other options overwrite the
// earlier value. On status 1 the answers may already hold part of the option: "A,,B" stores A
// before the empty label is met.
int parse_unattended_option(const std::string& name, const std::string& value,
                            UnattendedAnswers& answers, std::string& error) {
    // Writes the flag only once the value is known to be one of the two words; a wrong value
    // leaves it as it was.
    auto choice = [&](const char* yes, const char* no, bool& flag) {
        if (value != yes && value != no) {
            error = "wrenfold: --" + name + " takes " + yes + " or " + no + ", not '" + value + "'";
            return 1;
        }
        flag = value == yes;
        return 0;
    };
    // Carries no answer of its own, so it is accepted without a change.
    if (name == "unattended") return 0;
    if (name == "no-run") {
        answers.run_programs = false;
        return 0;
    }
    if (name == "select") {
        size_t start = 0;
        for (;;) {
            const size_t comma = value.find(',', start);
            // At the last label comma is npos, and the oversized count makes substr take the rest.
            // For "TOURS,fonts" the first round takes 0 to 5 and the second starts at 6. A
            // trailing comma leaves an empty label, which is refused.
            const std::string label = value.substr(start, comma - start);
            if (label.empty()) {
                error = "wrenfold: --select '" + value + "' holds an empty label";
                return 1;
            }
            answers.selected.push_back(label);
            if (comma == std::string::npos) return 0;
            start = comma + 1;
        }
    }
    if (name == "dest") {
        // The first '=' divides label and path, so a path may itself contain one. Both sides must
        // be non-empty: in "MAIN=" the sign is at 4 and the size is 5, which is refused.
        const size_t equals = value.find('=');
        if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) {
            error = "wrenfold: bad --dest value '" + value + "' (expected LABEL=PATH)";
            return 1;
        }
        answers.destinations.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        return 0;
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

// Must give words that parse_unattended_option reads back into equal answers. MenuDefault is left
// out because it is the initial value. Destinations keep their order, since the last one for a
// label wins.
std::vector<std::string> unattended_option_words(const UnattendedAnswers& answers) {
    std::vector<std::string> words{"--unattended"};
    for (const std::string& label : answers.selected) words.push_back("--select=" + label);
    for (const auto& [label, path] : answers.destinations)
        words.push_back("--dest=" + label + "=" + path);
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

void start_unattended_screen() {
    init_text_windows_headless(kScreenRows, kScreenColumns);
    set_text_echo(echo_log_text);
}

void unattended_note(const std::string& text) {
    std::string line = text;
    trim_trailing_blanks(line);
    write_line(stdout, line);
}

void unattended_complaint(const std::string& text) { write_line(stderr, text); }

void end_unattended(int status, const std::string& text) {
    unattended_complaint(text);
    terminate_program(status);
}

bool option_selected(const UnattendedAnswers& answers, const DestinationEntry& entry) {
    for (const std::string& label : answers.selected)
        if (label_matches(label, entry)) return true;
    return false;
}

// An entry in Install mode is not optional, so a label that matches only such an entry is reported
// too.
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

// With --dest "d:\games\stars" the drive becomes "D" and the directory "GAMES\STARS"; with "tours"
// the drive stays and the directory becomes "TOURS". Without a --dest for the entry both fields
// stay as they are, but the drive is still checked.
void answer_destination_fields(const UnattendedAnswers& answers, const DestinationEntry& entry,
                               std::string& drive, std::string& directory) {
    std::string prefix_drive;
    if (const std::string* given = given_destination(answers, entry)) {
        std::string text;
        for (char c : *given) text += upper_case_char(c);
        // The length is taken before the drive prefix is split off, so "D:\" counts towards the 40
        // characters.
        if (text.size() > kDirectoryFieldLength)
            refuse_destination(entry, text + " is longer than the directory field's " +
                                          std::to_string(kDirectoryFieldLength) + " characters");
        if (entry.modifiable != 0 && check_destination_path(text) != 0)
            refuse_destination(entry, text + " is not a valid DOS directory");
        // Removes three characters: the letter, the colon and the one after it. Shorter text such
        // as "D:" is not split.
        if (text.size() >= 3 && text[1] == ':') {
            prefix_drive = text.substr(0, 1);
            text.erase(0, 3);
        }
        // A NOMOD entry's directory field cannot be typed into: only its drive may change.
        if (entry.modifiable == 0 && !equals_nocase(without_final_backslash(text),
                                                    without_final_backslash(directory)))
            refuse_destination(entry, "its directory " + without_final_backslash(directory) +
                                          " is fixed by the script");
        directory = text;
    }
    // The drive from --dest takes precedence over the one in the field. An empty field is
    // classified as a blank, because there is no first character to read.
    const std::string& checked = prefix_drive.empty() ? drive : prefix_drive;
    switch (classify_destination_drive(checked.empty() ? ' ' : checked[0])) {
        case DriveCheck::NoSuchDrive:
            refuse_destination(entry, catalogue_line(kMsgNoSuchDrive));
        case DriveCheck::DistributionDrive:
            refuse_destination(entry, catalogue_line(kMsgDistributionDrive));
        case DriveCheck::Accepted:
            break;
    }
    if (!prefix_drive.empty()) drive = prefix_drive;
}

// Only the first entry that matches a label is considered. Neither case ends the run, as the
// option then merely has no effect.
void warn_unknown_destinations(const UnattendedAnswers& answers,
                               const EntryList<DestinationEntry>& entries) {
    for (const auto& [label, path] : answers.destinations) {
        const DestinationEntry* found = nullptr;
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

// MenuDefault gives 0 just as No does; only an explicit Yes overwrites. The note records the
// choice for each file, as no dialog shows it.
int overwrite_answer(const UnattendedAnswers& answers, const std::string& name) {
    const int answer = answers.overwrite == OverwriteAnswer::Yes ? 1 : 0;
    unattended_note(name + ": " + (answer ? "overwritten" : "kept"));
    return answer;
}

}  // namespace wf
