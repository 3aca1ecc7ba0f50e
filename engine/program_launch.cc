/*
 * Takes a list of programs through three passes: markers are replaced in every pending item, the
 * user is asked about each one that is left, and only then is the first one started. Names with an
 * EXE or COM extension start directly and the rest go to the command interpreter, each way with
 * its own length limit. How a start went is passed on to the log, the events, the list of troubles
 * and, on failure, a box. An item's `done` flag keeps a later call from handling it again.
 */
#include "engine/program_launch.h"

#include <cerrno>
#include <cstring>

#include "dos/dos_path.h"
#include "dos/programs.h"
#include "engine/install_log.h"
#include "platform/system.h"
#include "script/events.h"
#include "script/interpreter.h"
#include "script/markers.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "script/text.h"
#include "script/tokenizer.h"

namespace wf {

namespace {

// What step 1 of a run learnt about one item: whether its texts fit their fields after the
// substitution, and whether what went into its command is safe for the shell.
struct PreparedItem {
    ProgramItem* item;
    int refused_error;  // 0, or why the item is refused without being started
    bool shell_safe;
};

// How a started item ended: the exit status of the program, or of the command interpreter that
// ran it, which is logged but never reported.
struct LaunchOutcome {
    int status = 0;
    bool through_interpreter = false;
};

// 0 when the item ran (how it ended in `outcome`), -1 when it did not start.
int launch(const PreparedItem& prepared, LaunchOutcome& outcome) {
    const ProgramItem& item = *prepared.item;
    // An item refused during preparation still gets this far, so that it fails like any other
    // start and reaches the log and the failure box.
    if (prepared.refused_error != 0) {
        set_last_error(prepared.refused_error);
        return -1;
    }
    std::string program_name;
    uint16_t position = 0;
    next_token(program_name, kProgramNameLimit + 1, item.command_line, position);
    if (starts_directly(program_name)) {
        std::vector<std::string> fields;
        // Split before the directory change, so a refused command leaves the current directory
        // alone. Success also guarantees the fields[0] used below.
        if (!split_direct_command(item.command_line, fields)) {
            set_last_error(E2BIG);
            return -1;
        }
        if (!item.working_directory.empty()) change_to_directory(item.working_directory);
        std::vector<std::string> arguments(fields.begin() + 1, fields.end());
        outcome.status = run_program(fields[0], arguments);
        return outcome.status < 0 ? -1 : 0;
    }
    if (!item.working_directory.empty()) change_to_directory(item.working_directory);
    if (item.command_line.size() > kInterpreterCommandLimit) {
        set_last_error(E2BIG);
        return -1;
    }
    // The flag counts only on this path, where the interpreter would read a character such as & in
    // a substituted directory as syntax.
    if (!prepared.shell_safe) {
        set_last_error(EINVAL);
        return -1;
    }
    outcome.through_interpreter = true;
    return run_command(item.command_line, &outcome.status) < 0 ? -1 : 0;
}

// Built on first use and never emptied here, so the entries of several run_programs calls add up
// in one list.
std::vector<ProgramTrouble>& troubles() {
    static std::vector<ProgramTrouble> list;
    return list;
}

// The error's one line (a DOS text ends in a line feed).
std::string reason_of(int error) {
    std::string text = error_text(error);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Keeps nothing for status 0 or for an exit status that came through the interpreter. A direct
// program ending with 3 is stored as "exit status 3" with not_run false.
void note_trouble(const ProgramItem& item, int started, const LaunchOutcome& outcome, int error) {
    if (started < 0) {
        troubles().push_back({item.command_line, item.working_directory, reason_of(error), true});
    } else if (!outcome.through_interpreter && outcome.status > 0) {
        troubles().push_back({item.command_line, item.working_directory,
                              "exit status " + std::to_string(outcome.status), false});
    }
}

void log_launch(const ProgramItem& item, int started, const LaunchOutcome& outcome) {
    if (started < 0) {
        log_decision("Could not run " + item.command_line + ": " + error_text(last_error_number()));
        return;
    }
    log_decision("Ran " + item.command_line +
                 (outcome.through_interpreter ? " through the command interpreter" : "") +
                 ": exit status " + std::to_string(outcome.status));
}

}  // namespace

// Compares just the three characters after the last point, which must belong to the file name: in
// C:\V1.0\SETUP it comes before the last backslash, so the answer is false.
bool starts_directly(const std::string& program_name) {
    std::size_t point = program_name.rfind('.');
    std::size_t slash = program_name.rfind('\\');
    if (point == std::string::npos) return false;
    if (slash != std::string::npos && point < slash) return false;
    std::string extension = program_name.substr(point + 1, 3);
    if (extension.size() != 3) return false;
    return find_text_nocase(extension, "EXE") == 0 || find_text_nocase(extension, "COM") == 0;
}

int change_to_directory(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        char letter = upper_case_char(path[0]);
        if (letter < 'A' || letter > 'Z') return -1;
        // The current drive is read back after the switch, so a selection that did not take effect
        // also fails. For c:\X the number is 'C' - 'A' = 2.
        if (select_drive(letter - 'A') != 0 || current_drive() != letter - 'A') return -1;
    }
    return change_directory(path);
}

void run_programs(EntryList<ProgramItem>& programs, EntryList<DestinationEntry>& destinations,
                  const RunState& run) {
    const std::string& program_path = run.program_path();
    std::vector<PreparedItem> prepared;
    for (ProgramItem& item : programs) {
        if (item.done) continue;
        PreparedItem entry{&item, 0, true};
        // Both texts are rewritten in place. A result of 1 stands for a destination that was not
        // chosen, a negative one for a text too long.
        int command = substitute_path_markers(destinations, item.command_line, program_path,
                                              kCommandLineLimit, entry.shell_safe);
        int directory = substitute_path_markers(destinations, item.working_directory, program_path,
                                                kPathFieldLimit);
        if (command == 1 || directory == 1) {
            log_decision("Not run (its destination was not chosen): " + item.command_line);
            item.done = 1;
            continue;
        }
        if (command < 0) entry.refused_error = E2BIG;
        // When both texts are too long, this later assignment wins and the directory's error is
        // the one reported.
        if (directory < 0) entry.refused_error = ENAMETOOLONG;
        prepared.push_back(entry);
    }
    std::vector<PreparedItem> confirmed;
    for (PreparedItem& entry : prepared) {
        if (run.questions.confirm_program_run(entry.item->command_line)) {
            confirmed.push_back(entry);
        } else {
            log_decision("Not run: " + entry.item->command_line);
            entry.item->done = 1;
        }
    }
    // Leaves before programs_began, so the receiver gets that event and programs_ended as a pair
    // or not at all.
    if (confirmed.empty()) return;
    prepared = std::move(confirmed);

    run.events.programs_began();
    for (PreparedItem& entry : prepared) {
        const std::string& command = entry.item->command_line;
        run.events.program_began(command);
        LaunchOutcome outcome;
        const int started = launch(entry, outcome);
        // Saved at once, because logging and the event handlers may change the last error; it is
        // put back before the box is shown.
        const int error = last_error_number();
        log_launch(*entry.item, started, outcome);
        run.events.program_ended(command, {.started = started >= 0,
                                           .through_interpreter = outcome.through_interpreter,
                                           .status = outcome.status,
                                           .error_number = started < 0 ? error : 0});
        note_trouble(*entry.item, started, outcome, error);
        const bool reported_status = !outcome.through_interpreter && outcome.status > 0;
        if (started < 0 || (reported_status && run.report_run_errors)) {
            set_last_error(error);
            run.questions.show_launch_failure(error);
        }
        entry.item->done = 1;
    }
    run.events.programs_ended();
}

const std::vector<ProgramTrouble>& program_troubles() { return troubles(); }

// Gathers fields until there are nine, or the tokenizer fails or yields an empty one. Only
// arguments count towards the tail, each with one blank: /Q adds 3. `fields` stays filled on a
// false result.
bool split_direct_command(const std::string& command_line, std::vector<std::string>& fields) {
    fields.clear();
    uint16_t position = 0;
    std::size_t tail = 0;
    std::string field;
    while (static_cast<int>(fields.size()) < kMaxProgramFields &&
           next_token(field, kArgumentLimit + 1, command_line, position) == 0 && !field.empty()) {
        if (!fields.empty()) tail += field.size() + 1;
        fields.push_back(field);
    }
    return !fields.empty() && tail <= kArgumentTailLimit;
}

}  // namespace wf
