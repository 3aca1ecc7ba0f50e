/*
 * Shows the installer's messages and questions as boxes that open a window, print catalogue texts,
 * wait for a key or run a choice menu, and close the window before returning. The exception is
 * open_waiting_note, whose window stays open for the caller to close. Where Escape can end the
 * installation, it leads through confirm_escape to abort_installation, which does not return.
 * ask_system_file is the longest path: its question may lead to a location window, whose search
 * calls back here to ask for a path and to report a missing file.
 */
#include "ui/prompts.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "dos/dos_path.h"
#include "dos/files.h"
#include "journal/journal.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/catalogue.h"
#include "script/question_steps.h"
#include "ui/dialog_box.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace wf {

namespace {

constexpr uint8_t kClearedScreen = 0x07;

// Catalogue indexes.

// A notice box that waits for any key.
void show_notice(int rows, int columns, uint8_t attribute, int message, int key_row) {
    open_box(rows, columns, attribute);
    print_wrapped_from(0, message_text(message));
    print_centered(key_row, attribute, message_text(kMsgPressKey));
    // The key is dropped, so Escape only dismisses a notice and does not lead to confirm_escape.
    get_key();
    close_window();
}

}  // namespace

void note_installation_cancelled() { journal_note_cancelled(); }

[[noreturn]] void abort_installation() {
    // Must come first, because terminate_program does not return.
    note_installation_cancelled();
    clear_screen(kClearedScreen);
    terminate_program(6);
}

bool confirm_escape() {
    const uint8_t color = color_scheme.alert_color;
    open_box(7, 61, color);
    print_wrapped_from(0, message_text(kMsgEscapePressed));
    print_centered(4, color, message_text(kMsgPressKey));
    const int key = get_key();
    close_window();
    // Only a second Escape confirms; any other key takes the first one back.
    return key == kKeyEscape;
}

int wait_key_or_abort() {
    const int key = get_key();
    if (key != kKeyEscape) return key;
    if (confirm_escape()) abort_installation();
    // The declined Escape itself is not passed on, so a caller sees 0 instead of a key.
    return 0;
}

void show_distribution_drive() {
    // The borders take two of the 9 rows, leaving interior rows 0 to 6; the key line goes on the
    // last. The 8-row box below uses row 5 for the same reason.
    show_notice(9, 61, color_scheme.alert_color, kMsgDistributionDrive, 6);
}

void show_no_such_drive() { show_notice(8, 61, color_scheme.alert_color, kMsgNoSuchDrive, 5); }

void show_reboot_reminder() {
    const uint8_t color = color_scheme.window_color;
    open_box(7, 61, color);
    print_centered(0, color, message_text(kMsgReminder));
    print_wrapped_from(2, message_text(kMsgRebootDetail));
    // The last interior row: a row 5 would fall on the bottom border of this 7-row box.
    print_centered(4, color, message_text(kMsgPressKey));
    get_key();
    close_window();
}

void show_wrong_disk() {
    const uint8_t color = color_scheme.alert_color;
    open_box(9, 56, color);
    print_centered(0, color, message_text(kMsgIncorrectDisk));
    print_wrapped_from(2, message_text(kMsgInsertCorrectDisk));
    wait_key_or_abort();
    close_window();
}

std::string launch_error_reason(int error_number) {
    std::string reason = error_text(error_number);
    // DOS texts end in a line feed; a host text may not, and keeps its last letter.
    if (!reason.empty() && reason.back() == '\n') reason.pop_back();
    return reason;
}

void show_launch_failure(int error_number) {
    const uint8_t color = color_scheme.alert_color;
    const std::string reason = launch_error_reason(error_number);
    open_box(11, 61, color);
    print_at(0, 1, color, message_text(kMsgLaunchFailed));
    print_at(1, 1, color, message_text(kMsgLaunchErrorWas));
    // The system's text has no fixed length, so it is cut if it is too wide for the box.
    print_centered_or_cut(3, color, reason);
    print_centered(5, color, message_text(kMsgAttemptContinue));
    print_centered(7, color, message_text(kMsgKeyOrEscape));
    wait_key_or_abort();
    close_window();
}

void prompt_insert_disk(const std::string& label) {
    const uint8_t color = color_scheme.window_color;
    const std::string text = format_message(message_text(kMsgInsertDisk), {label});
    const int length = static_cast<int>(text.size());
    // The width is always odd before the screen limit applies: a 39-character text gives 2 * 19 +
    // 7 = 45 columns, and one of 40 gives 47.
    const int columns = std::min(2 * (length / 2) + 7, screen_columns());
    open_box(3, columns, color);
    print_centered_or_cut(0, color, text);
    wait_key_or_abort();
    close_window();
}

int ask_overwrite(int kind, const std::string& name) {
    if (kind == kOverwriteNever) return 0;
    const uint8_t color = color_scheme.alert_color;
    open_box(9, 49, color);
    // Any other kind that gets this far shows the file name without a title.
    if (kind == kOverwriteFileExists) print_centered(0, color, message_text(kMsgFileExists));
    if (kind == kOverwriteNewerFile) print_centered(0, color, message_text(kMsgNewerFile));
    print_centered_or_cut(2, color, name);
    print_centered(4, color, message_text(kMsgOverwriteQuestion));
    draw_box_separator(5, color);
    // Tag 0, which Escape gives, repeats the question inside the same box. The menu starts on tag
    // 1, No, so a bare Enter never overwrites.
    int tag = 0;
    while (tag == 0) tag = run_choice_menu(6, {{kMsgNo, 17, 1}, {kMsgYes, 26, 2}}, 1, color);
    close_window();
    return tag == 2 ? 1 : 0;
}

bool ask_another_module() {
    const uint8_t color = color_scheme.window_color;
    int tag = 0;
    while (tag != 1) {
        // The box is opened anew in each round because it is closed before confirm_escape shows
        // its own. A declined Escape comes back here.
        open_box(7, 42, color);
        print_centered(1, color, message_text(kMsgAnotherModule));
        draw_box_separator(3, color);
        tag = run_choice_menu(4, {{kMsgYes, 15, 1}, {kMsgNo, 21, 2}}, 1, color);
        close_window();
        if (tag == 2) return false;
        if (tag == 0 && confirm_escape()) abort_installation();
    }
    return true;
}

bool ask_create_or_retry() {
    const uint8_t color = color_scheme.alert_color;
    // Placed below the middle, under the not-found box that stays open: on a 25-row screen the top
    // is 12 + 6 = 18 and the bottom row 20.
    const int top = screen_rows() / 2 + 6;
    open_window_centered(kCenterHorizontal, top, 0, top + 2, 49, kBorderSingle, color, color);
    add_box_shadow();
    const int tag = run_choice_menu(0, {{kMsgCreate, 15, 1}, {kMsgTryAgain, 25, 2}}, 1, color);
    close_window();
    return tag == 1;
}

namespace {

// The not-found box after a located directory that lacks the file; true when the user wants
// an empty file made there.
bool report_missing_system_file(int kind, bool directory_exists) {
    // These colours are fixed and do not follow color_scheme.
    constexpr uint8_t kFixedAlert = 0x47;
    constexpr uint8_t kFixedShadow = 0x08;
    open_window_centered(kCenterBoth, 0, 0, 7, 49, kBorderSingle, kFixedAlert, kFixedAlert);
    set_window_shadow(true, kFixedShadow);
    const int title = kind == kSystemFileConfig ? kMsgConfigNotFound : kMsgAutoexecNotFound;
    print_centered(0, kFixedAlert, message_text(title));
    print_wrapped_from(2, message_text(kMsgNotFoundDetail));
    bool create = false;
    // A file can only be created in a directory that exists. Otherwise any key leads back to the
    // path question, since create stays false.
    if (directory_exists) {
        create = ask_create_or_retry();
    } else {
        print_centered(5, kFixedAlert, message_text(kMsgPressKeyRetry));
        get_key();
    }
    close_window();
    return create;
}

// The location window: 1 once the file is found (or made), 0 when the user gave up.
int locate_system_file(int kind, std::string& path_to_use) {
    const uint8_t color = color_scheme.window_color;
    constexpr uint8_t kFieldColor = 0x17;
    const std::string picture(30, 'F');
    const int window = open_box(10, 60, color);
    // The wf:: prefix is needed: unqualified, the name would find the enclosing two-argument
    // function and the call would not compile.
    const int result = wf::locate_system_file(
        kind, path_to_use,
        [&]() -> std::optional<std::string> {
            // A new string for each round, so a retry starts with an empty field.
            std::string answer;
            // The not-found boxes have been on top since the last round; output must go to this
            // window again, from its first row.
            activate_window(window);
            move_cursor(0, 0);
            print_wrapped(message_text(kind == kSystemFileConfig ? kMsgConfigLocation
                                                                 : kMsgAutoexecLocation));
            print_at(4, 1, color, message_text(kMsgPath));
            begin_form(kFieldColor, color_scheme.highlight_color, 1);
            add_field(4, 7, answer, picture, kFieldUpperCase | kFieldRequired | kFieldTrimmed, 1,
                      nullptr);
            // Having no path tells the search that the user gave up, and the result is then 0.
            if (read_form(0) < 0) return std::nullopt;
            trim_trailing_blanks(answer);
            return answer;
        },
        [kind](const std::string&, bool directory_exists) {
            return report_missing_system_file(kind, directory_exists);
        });
    // close_window takes no handle, so the location window has to be the active one first.
    activate_window(window);
    close_window();
    return result;
}

}  // namespace

int ask_system_file(bool file_found, int kind, std::string& path_to_use) {
    const uint8_t color = color_scheme.alert_color;
    const int title =
        kind == kSystemFileConfig ? kMsgConfigMayNeedUpdate : kMsgAutoexecMayNeedUpdate;
    // Both Autoexec kinds share a title but ask different questions, one about the path and one
    // about the settings.
    const int question = kind == kSystemFileConfig         ? kMsgConfigQuestion
                         : kind == kSystemFileAutoexecPath ? kMsgPathQuestion
                                                           : kMsgSetQuestion;
    open_box(10, 74, color);
    print_centered(0, color, message_text(title));
    print_wrapped_from(2, message_text(question));
    draw_box_separator(6, color);
    int tag = 0;
    while (tag == 0) tag = run_choice_menu(7, {{kMsgYes, 29, 1}, {kMsgNo, 40, 2}}, 1, color);
    close_window();
    // No ends it before any location is asked for. path_to_use can change only when the answer is
    // Yes and the file was not found.
    if (tag == 2) return 0;
    if (file_found) return 1;
    return locate_system_file(kind, path_to_use);
}

void show_status_note(const std::string& text) {
    const uint8_t color = color_scheme.window_color;
    open_box(5, 46, color);
    print_centered(1, color, text);
    // The box has to reach the screen before the thread sleeps, or the note could go unseen.
    flush_screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    close_window();
}

void open_waiting_note(const std::string& first, const std::string& second) {
    const uint8_t color = color_scheme.window_color;
    open_box(6, 50, color);
    print_centered(1, color, first);
    print_centered(2, color, second);
    flush_screen();
}

std::string read_typed_answer(std::size_t capacity) {
    std::string answer;
    for (;;) {
        const int key = get_key();
        // Escape ends the line just as Enter does and keeps what was typed.
        if (key == kKeyEnter || key == kKeyEscape) break;
        const char c = static_cast<char>(key & 0xFF);
        // Once the answer is full, further characters are neither stored nor shown, but the loop
        // still waits for Enter or Escape: with capacity 3, "abcd" gives "abc". Backspace, 0x08,
        // is below the range, so nothing typed can be taken back.
        if (c >= 0x20 && c < 0x7F && answer.size() < capacity) {
            answer += c;
            print_formatted("%c", c);
        }
    }
    print_formatted("\n");
    return answer;
}

}  // namespace wf
