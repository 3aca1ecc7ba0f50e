/*
 * Answers the script's questions by opening windows and waiting for keys, mostly by handing each
 * call to a function of the ui code. Events of a transfer become text in its log window, between
 * transfer_began and transfer_ended. While programs run the terminal is theirs: programs_began
 * saves the screen, program_began clears it and programs_ended restores it, with programs_running_
 * telling show_launch_failure which of the two states it is in. Fatal errors are shown in a window
 * first and then repeated as plain lines after the cleanups.
 */
#include "app/screen_questions.h"

#include <cstdio>

#include "app/console_text.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/fatal_error.h"
#include "script/question_steps.h"
#include "ui/alert_boxes.h"
#include "ui/destinations.h"
#include "ui/fatal_window.h"
#include "ui/options.h"
#include "ui/prompts.h"
#include "ui/screens.h"
#include "ui/transfer_window.h"
#include "ui/window.h"
#include "viewer/text_viewer.h"

namespace wf {

void ScreenQuestions::start() { init_text_windows(); }

void ScreenQuestions::show_welcome(const std::string& banner, EntryList<TextLine>& hello) {
    // The wf:: picks the free function. Without it the name would find this member first and the
    // call would recurse without end; the same holds for the other members here that share a name
    // with the function they call.
    wf::show_welcome(banner, hello);
}

void ScreenQuestions::show_text_pages(EntryList<TextLine>& lines, int top) {
    wf::show_text_pages(lines, top);
}

std::vector<bool> ScreenQuestions::choose_options(
    const EntryList<DestinationEntry>&, const std::vector<const DestinationEntry*>& optional) {
    return run_option_list(optional, option_marks_);
}

void ScreenQuestions::edit_destinations(const EntryList<DestinationEntry>&,
                                        std::vector<DestinationField>& fields) {
    run_destination_dialog(fields);
}

void ScreenQuestions::show_requirement_failure(const std::string& message) {
    show_requirement_dialog(message);
}

bool ScreenQuestions::continue_without_space(char drive_letter, int32_t free_bytes,
                                             int64_t needed) {
    if (ask_insufficient_space(drive_letter, free_bytes, needed)) return true;
    clear_screen(0x07);  // the run ends
    return false;
}

int ScreenQuestions::ask_overwrite(int kind, const std::string& name) {
    return wf::ask_overwrite(kind, name);
}

int ScreenQuestions::ask_system_file(bool file_found, int kind, std::string& path_to_use) {
    return wf::ask_system_file(file_found, kind, path_to_use);
}

void ScreenQuestions::show_status_note(const std::string& text) { wf::show_status_note(text); }

void ScreenQuestions::show_drive_busy(char drive_letter, bool waiting) {
    // A call with waiting false takes down the note that an earlier call with waiting true put up,
    // so the calls must come in pairs, or some other window is closed.
    if (!waiting) {
        close_window();
        return;
    }
    open_waiting_note(std::string("Drive ") + drive_letter + ": is in use by another installation.",
                      "Waiting until it is free...");
}

void ScreenQuestions::show_reboot_reminder() { wf::show_reboot_reminder(); }

void ScreenQuestions::prompt_insert_disk(const std::string& label) {
    wf::prompt_insert_disk(label);
}

void ScreenQuestions::show_wrong_disk() { wf::show_wrong_disk(); }

bool ScreenQuestions::ask_next_module(const std::string& program_path) {
    if (!ask_another_module()) return false;
    // Passing itself lets the wait for the disk ask through this same front end. It starts only
    // after the user has agreed to another module.
    wait_for_next_module_disk(*this, program_path);
    return true;
}

bool ScreenQuestions::confirm_program_run(const std::string& command_line) {
    if (run_programs_) return true;
    // The return value false is what keeps the program from being started; the note only tells the
    // user which command line was passed over.
    wf::show_status_note("Not run: " + command_line);
    return false;
}

// Among the programs the screen is theirs: the box shows on the installer's screen, and the
// next program gets a clear screen again.
void ScreenQuestions::show_launch_failure(int error_number) {
    if (programs_running_) restore_screen();
    wf::show_launch_failure(error_number);
    if (!programs_running_) return;
    // Saving again after the box keeps saves and restores in balance, so that programs_ended still
    // has a saved screen to go back to.
    save_screen();
    clear_screen(0x07);
}

std::string ScreenQuestions::answer_zip_write_error(std::size_t capacity) {
    return read_typed_answer(capacity);
}

void ScreenQuestions::transfer_began(const std::string&, const std::string& title) {
    open_transfer_windows(title);
}

void ScreenQuestions::transfer_ended(const std::string&) { close_transfer_windows(); }

void ScreenQuestions::file_transferred(TransferAction, const std::string&, const std::string&,
                                       const std::string& line) {
    // A file's line comes without its line end, which is added here, while engine_text is printed
    // exactly as it comes, because its text carries its own line ends.
    print_transfer_text(line + "\n");
}

void ScreenQuestions::copy_failed(int, const std::string&, const std::string&,
                                  const std::string& line) {
    print_transfer_text(line + "\n");
}

void ScreenQuestions::archive_began(const std::string&, const std::string& line) {
    print_transfer_text("\n");
    print_transfer_text(line);
    print_transfer_text("\n");
}

void ScreenQuestions::engine_text(const std::string& text, const std::string&) {
    print_transfer_text(text);
}

void ScreenQuestions::transfer_busy() { update_screen_if_due(); }

void ScreenQuestions::programs_began() {
    programs_running_ = true;
    save_screen();
}

void ScreenQuestions::program_began(const std::string&) { clear_screen(0x07); }

void ScreenQuestions::programs_ended() {
    programs_running_ = false;
    restore_screen();
}

void ScreenQuestions::show_transfer_progress(int percent) { show_progress_figure(percent); }

void ScreenQuestions::show_view_file(const std::string& file) { show_view_window(file); }

void ScreenQuestions::show_fatal_error(const FatalError& error, const std::string& system_error) {
    // When the window could not be drawn there is nothing to wait for or close, so the key is
    // skipped and the report on standard error alone carries the message.
    if (draw_fatal_error_window(error, system_error)) {
        get_key();
        close_window();
        clear_screen(0x07);
    }
    // Once the screen is given back, the window's lines stay readable on standard error.
    run_cleanups();
    // These lines must follow run_cleanups: written earlier, they would go onto a screen that is
    // about to be given back.
    for (const std::string& text : fatal_error_report(error, system_error))
        write_console_line(stderr, text);
    if (!error.host_detail.empty()) write_host_line(stderr, error.host_detail);
    terminate_program(status_of(error.code));
}

// A question on the terminal's lines: the undo runs without the installer's windows, among the
// lines that report what it takes back.
bool ScreenQuestions::take_back_changed_file(const std::string& host_path, bool created) {
    // Nobody to answer: the file is kept, and the undo reports it with the others kept.
    if (!standard_input_is_terminal()) return false;
    return ask_yes_or_no(host_path + " changed since the installation. " +
                         (created ? "Remove it anyway?" : "Put the old file back anyway?"));
}

}  // namespace wf
