// The plain-text front end: every question of the installer as lines on standard output,
// answered by lines on standard input (--plain, and a terminal that cannot place the cursor).
// The dialogues themselves are plain/'s; this class puts them behind the question interface.
#pragma once

#include <string>

#include "app/text_events.h"
#include "plain/console.h"
#include "script/questions.h"

namespace wf {

class PlainQuestions final : public TextEvents<Questions> {
  public:
    // notice: a line for standard error when the run starts (why this front end was chosen),
    // empty for none. run_programs: false under --no-run, when every program is shown as not
    // run instead.
    explicit PlainQuestions(std::string notice = {}, bool run_programs = true);
    PlainQuestions(const PlainQuestions&) = delete;
    PlainQuestions& operator=(const PlainQuestions&) = delete;

    void start() override;
    void show_welcome(const std::string& banner, EntryList<TextLine>& hello) override;
    void show_text_pages(EntryList<TextLine>& lines, int top) override;
    std::vector<bool> choose_options(const EntryList<DestinationEntry>& entries,
                                     const std::vector<const DestinationEntry*>& optional) override;
    void edit_destinations(const EntryList<DestinationEntry>& entries,
                           std::vector<DestinationField>& fields) override;
    void show_requirement_failure(const std::string& message) override;
    bool continue_without_space(char drive_letter, int32_t free_bytes, int64_t needed) override;
    int ask_overwrite(int kind, const std::string& name) override;
    int ask_system_file(bool file_found, int kind, std::string& path_to_use) override;
    void show_status_note(const std::string& text) override;
    void show_reboot_reminder() override;
    void prompt_insert_disk(const std::string& label) override;
    void show_wrong_disk() override;
    bool ask_next_module(const std::string& program_path) override;
    bool confirm_program_run(const std::string& command_line) override;
    void show_launch_failure(int error_number) override;
    std::string answer_zip_write_error(std::size_t capacity) override;
    void show_view_file(const std::string& file) override;
    void show_drive_busy(char drive_letter, bool waiting) override;
    [[noreturn]] void show_fatal_error(const FatalError& error,
                                       const std::string& system_error) override;
    bool take_back_changed_file(const std::string& host_path, bool created) override;

  private:
    void announce_transfer(const std::string& title) override;
    void write_transfer_text(const std::string& text) override;

    std::string notice_;
    bool run_programs_;
    PlainConsole console_;
};

}  // namespace wf
