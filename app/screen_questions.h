// The full-screen front end: every question as its window on the terminal, answered with keys.
#pragma once

#include "script/questions.h"
#include "ui/options.h"

namespace wf {

class ScreenQuestions final : public Questions {
  public:
    // run_programs: false under --no-run, when every program is shown as not run instead.
    explicit ScreenQuestions(bool run_programs = true) : run_programs_(run_programs) {}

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
    void show_drive_busy(char drive_letter, bool waiting) override;
    void show_reboot_reminder() override;
    void prompt_insert_disk(const std::string& label) override;
    void show_wrong_disk() override;
    bool ask_next_module(const std::string& program_path) override;
    bool confirm_program_run(const std::string& command_line) override;
    void show_launch_failure(int error_number) override;
    std::string answer_zip_write_error(std::size_t capacity) override;
    void show_transfer_progress(int percent) override;
    void show_view_file(const std::string& file) override;
    [[noreturn]] void show_fatal_error(const FatalError& error,
                                       const std::string& system_error) override;
    bool take_back_changed_file(const std::string& host_path, bool created) override;

    // The events as the screen shows them: the transfer's windows and log lines, the screen
    // handed to the programs.
    void transfer_began(const std::string& disk_label, const std::string& title) override;
    void transfer_ended(const std::string& disk_label) override;
    void file_transferred(TransferAction action, const std::string& source,
                          const std::string& target, const std::string& line) override;
    void copy_failed(int code, const std::string& source, const std::string& target,
                     const std::string& line) override;
    void archive_began(const std::string& archive, const std::string& line) override;
    void archive_ended(const std::string&, int) override {}
    void engine_text(const std::string& text, const std::string& member) override;
    void engine_answer(const std::string&) override {}  // shown as it was typed
    void transfer_busy() override;
    void programs_began() override;
    void program_began(const std::string& command) override;
    void program_ended(const std::string&, const ProgramOutcome&) override {}
    void programs_ended() override;
    void system_file_updated(const std::string&, bool) override {}

  private:
    bool run_programs_;
    bool programs_running_ = false;
    OptionMarks option_marks_;  // the check list's marks, from one showing to the next
};

}  // namespace wf
