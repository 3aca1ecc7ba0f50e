// The unattended installation: no screen, every question answered from the command line or by
// a default. The dialogs consult these answers in place of the keyboard; the logic behind each
// question stays the same as in an interactive run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "script/entries.h"

namespace wf {

// Exit statuses of the unattended mode's own, apart from the installer's.
inline constexpr int kStatusDiskNotListed = 40;  // a module's disk is in no disk directory
inline constexpr int kStatusAnswerRefused = 41;  // an answer the dialog would not take

enum class OverwriteAnswer { MenuDefault, Yes, No };

struct UnattendedAnswers {
    std::vector<std::string> selected;                              // --select labels
    std::vector<std::pair<std::string, std::string>> destinations;  // --dest LABEL=PATH
    OverwriteAnswer overwrite = OverwriteAnswer::MenuDefault;       // --overwrite
    bool update_system_files = false;                               // --sysfiles
    bool continue_at_requirement = false;                           // --on-requirement
    bool continue_at_space = false;                                 // --on-space
    bool run_programs = true;                                       // --no-run
};

// The answers of the running unattended installation; nullptr while a user answers.
const UnattendedAnswers* unattended_answers();
// Stores a copy of the answers (nullptr: back to an interactive run).
void set_unattended_answers(const UnattendedAnswers* answers);

// The option names of the mode without their leading "--" (unattended, select, dest, overwrite,
// sysfiles, on-requirement, on-space, no-run) and whether each takes a value.
struct UnattendedOption {
    const char* name;
    bool takes_value;
};
const std::vector<UnattendedOption>& unattended_options();

// Adds one option (its name as listed above, and its value) to the answers. Returns 0, or 1
// with `error` naming what is wrong.
int parse_unattended_option(const std::string& name, const std::string& value,
                            UnattendedAnswers& answers, std::string& error);

// The options that give a chained run the same answers ("--unattended" first).
std::vector<std::string> unattended_option_words(const UnattendedAnswers& answers);

// Starts the window services on an in-memory screen (curses is never started) and sends the
// transfer log and the engine's lines to standard output.
void start_unattended_screen();

// Lines for the user: notes on standard output, complaints on standard error; code page 437
// text is written as UTF-8. end_unattended complains and ends the run with the status.
void unattended_note(const std::string& text);
void unattended_complaint(const std::string& text);
[[noreturn]] void end_unattended(int status, const std::string& text);

// The check list's marks: whether --select chose the optional entry. Labels that name no
// optional entry of the list draw a warning.
bool option_selected(const UnattendedAnswers& answers, const DestinationEntry& entry);
void warn_unknown_selections(const UnattendedAnswers& answers,
                             const EntryList<DestinationEntry>& entries);

// The destination dialog's two fields of a shown entry, as the user would have left them:
// --dest typed into the directory field (a drive prefix goes to the drive field), checked by
// the dialog's validators. An answer the dialog would refuse ends the run (status 41).
void answer_destination_fields(const UnattendedAnswers& answers, const DestinationEntry& entry,
                               std::string& drive, std::string& directory);
void warn_unknown_destinations(const UnattendedAnswers& answers,
                               const EntryList<DestinationEntry>& entries);

// "Do you want to overwrite this file?": 1 for Yes, 0 for No; the menu preselects No.
int overwrite_answer(const UnattendedAnswers& answers, const std::string& name);

}  // namespace wf
