// The unattended installation: no screen, every question answered from the command line or by
// a default. Its front end answers the questions in place of the keyboard, through the same
// rules as the dialogs (script/choices.h), so that the logic behind each question stays the same
// as in an interactive run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/text_events.h"
#include "script/entries.h"
#include "script/questions.h"

namespace wf {

// Exit statuses of the unattended mode's own, apart from the installer's.
inline constexpr int kStatusDiskNotListed = 40;  // a module's disk is in no disk directory
inline constexpr int kStatusAnswerRefused = 41;  // an answer the dialog would not take
inline constexpr int kStatusDriveBusy = 42;      // another installation is writing a drive
inline constexpr int kStatusOutputFailed = 43;   // standard output cannot be written
inline constexpr int kStatusProgramNotRun = 44;  // a RUN or PRERUN program did not run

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

// Adds one option (its name without the leading "--", and its value) to the answers. Returns 0, or
// 1 with `error` naming what is wrong.
int parse_unattended_option(const std::string& name, const std::string& value,
                            UnattendedAnswers& answers, std::string& error);

// The options that give a chained run the same answers ("--unattended" first).
std::vector<std::string> unattended_option_words(const UnattendedAnswers& answers);

// The front end of --unattended: the window services run on an in-memory screen (curses is
// never started) and send the transfer log and the engine's lines to standard output; notes go
// to standard output, complaints and fatal errors to standard error, code page 437 text as
// UTF-8. An answer the dialog would refuse ends the run with kStatusAnswerRefused, a disk in
// none of the disk directories with kStatusDiskNotListed, a drive another installation is
// writing with kStatusDriveBusy (nobody is there to see a wait), and a write error on standard
// output (a closed pipe too) with kStatusOutputFailed after a line on standard error.
class AnswerQuestions final : public TextEvents<Questions> {
  public:
    explicit AnswerQuestions(UnattendedAnswers answers) : answers_(std::move(answers)) {}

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
    bool take_back_changed_file(const std::string&, bool) override { return false; }
    void engine_answer(const std::string& answer) override;

  private:
    void announce_transfer(const std::string& title) override;
    void write_transfer_text(const std::string& text) override;

    UnattendedAnswers answers_;
    std::string awaited_disk_;   // the label of the disk the run looks for
    bool figure_shown_ = false;  // a progress figure stands on standard error
};

}  // namespace wf
