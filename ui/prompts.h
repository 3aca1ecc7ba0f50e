// The installer's small centred boxes on the screen: notices that wait for a key, yes/no
// questions, the disk prompts, the system-file questions with their location dialog, and the
// confirmation that follows every Escape. The kinds of question are those of script/questions.h.
#pragma once

#include <string>

#include "script/questions.h"

namespace wf {

// Waits for a key. Escape asks confirm_escape; a confirmed Escape ends the installation.
// Returns the key, or 0 after a declined Escape.
int wait_key_or_abort();

// "You have pressed the Escape key..." box: true when the key pressed there is Escape.
bool confirm_escape();

// The end after a confirmed Escape: the screen cleared to 0x07, exit status 6.
[[noreturn]] void abort_installation();
// Notes that the user left the installation (the journal's "cancelled"), for the front ends
// that end it themselves.
void note_installation_cancelled();

// The two rejections of the destination drive field; each waits for any key.
void show_distribution_drive();
void show_no_such_drive();

// "Incorrect disk or file not found." after a failed disk check.
void show_wrong_disk();

// A program could not be started; error_number is the system's error for it.
void show_launch_failure(int error_number);
// The system's text for that error, as the box shows it (without a final line end).
std::string launch_error_reason(int error_number);

// "Please insert <label> and press Enter..."; any key goes on.
void prompt_insert_disk(const std::string& label);

// "Do you want to overwrite this file?": 1 for Yes, 0 for No (kind 3: 0 without a box).
int ask_overwrite(int kind, const std::string& name);

// CHAIN: "Do you want to install another module?": true for Yes, false for No (Escape asks
// whether to abort). The disk comes after Yes (wait_for_next_module_disk, script/question_steps.h).
bool ask_another_module();

// Asks whether to update the system file; when it was not found, lets the user name the
// directory that holds it. Returns 1 to go ahead, 0 not to. path_to_use comes in as the
// caller's default path and is replaced by the located file's path.
int ask_system_file(bool file_found, int kind, std::string& path_to_use);

// " Create " or " Try Again " below the not-found box: true for Create (Escape: Try Again).
bool ask_create_or_retry();

// "<< Reminder >>" that the machine needs a reboot; waits for any key.
void show_reboot_reminder();

// A short note that stays 1.5 seconds without waiting for a key.
void show_status_note(const std::string& text);
// A note of two lines that stays on the screen for a wait of unknown length, until
// close_window.
void open_waiting_note(const std::string& first, const std::string& second);

// A line typed into the active window (the transfer log), shown as it is typed, up to Enter or
// Escape: printable ASCII only, at most `capacity` characters.
std::string read_typed_answer(std::size_t capacity);

}  // namespace wf
