// The installer's boxes as plain text: each box's lines in the order the screen shows them,
// then its key wait or its menu as a question. The texts are the catalogue's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plain/console.h"

namespace wf {

// The two rejections of the destination drive (messages 83 and 84). The drive is asked again
// right after them, so they wait for nothing.
void plain_show_distribution_drive(PlainConsole& console);
void plain_show_no_such_drive(PlainConsole& console);

// "Incorrect disk or file not found." and the request for the correct disk.
void plain_show_wrong_disk(PlainConsole& console);

// A program could not be started; reason is the system's text for the error.
void plain_show_launch_failure(PlainConsole& console, const std::string& reason);

// "Please insert <label> and press Enter..."
void plain_prompt_insert_disk(PlainConsole& console, const std::string& label);

// "Do you want to overwrite this file?" with the title of the kind (0 none, 1 newer file, 2
// file exists): 1 for Yes, 0 for No, No by default.
int plain_ask_overwrite(PlainConsole& console, int kind, const std::string& name);

// "Do you want to install another module?": true for Yes (the default).
bool plain_ask_next_module(PlainConsole& console);

// The system-file question of the kind (1 Config.sys, 2 Autoexec.bat PATH, 3 Autoexec.bat
// SET): true for Yes (the default).
bool plain_ask_system_file_update(PlainConsole& console, int kind);

// The location window's question: the directory typed (upper case, at most 30 characters), or
// nullopt after Escape.
std::optional<std::string> plain_ask_system_file_location(PlainConsole& console, int kind);

// The not-found box after a located directory that lacks the file. When the directory exists
// it offers Create or Try Again and returns true for Create; otherwise it waits for a line to
// retry and returns false.
bool plain_report_missing_system_file(PlainConsole& console, int kind, bool directory_exists);

// "<< Reminder >>" that the machine needs a reboot.
void plain_show_reboot_reminder(PlainConsole& console);

// A short note; nothing waits.
void plain_show_status_note(PlainConsole& console, const std::string& text);

// Tags of the requirement and space questions.
inline constexpr int kPlainContinue = 1;
inline constexpr int kPlainAbort = 2;

// An unmet requirement: the message and "What do you want to do?" with Continue (the
// default) or Abort.
int plain_requirement_failure(PlainConsole& console, const std::string& message);

// "<< Insufficient Disk Space? >>" for the drive: Continue (the default) or Abort.
int plain_insufficient_space(PlainConsole& console, char drive_letter, int32_t free_bytes,
                             int64_t needed);

// The fatal-error window's lines (the heading, the error's one or two lines, the ONERROR
// advice), then "Press a key to terminate...".
void plain_show_fatal_error(PlainConsole& console, const std::string& first,
                            const std::string& second);

// The ZIP engine's write-error answer: a line of at most capacity characters.
std::string plain_read_answer(PlainConsole& console, std::size_t capacity);

}  // namespace wf
