// Every question the installer asks and every page it shows a user, behind one interface: the
// front end. The steps (engine, machine, system files, viewer) call these operations and never
// ask how the answer is found; one implementation per front end answers them (the screen of
// windows, the answers of --unattended, the script checker's own). A new front end implements
// this class and is chosen in app/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/entries.h"
#include "script/events.h"
#include "script/fatal_codes.h"

namespace wf {

// Kinds of ask_overwrite: the box's title, or no box at all.
inline constexpr int kOverwriteNoTitle = 0;
inline constexpr int kOverwriteNewerFile = 1;
inline constexpr int kOverwriteFileExists = 2;
inline constexpr int kOverwriteNever = 3;

// Kinds of ask_system_file.
inline constexpr int kSystemFileConfig = 1;        // Config.sys, the FILES= update
inline constexpr int kSystemFileAutoexecPath = 2;  // Autoexec.bat, the PATH update
inline constexpr int kSystemFileAutoexecSet = 3;   // Autoexec.bat, SET lines

// One entry of the destination dialog: its drive field (one letter) and directory field (the
// path after "X:\"), as the dialog starts with them and as the user leaves them.
struct DestinationField {
    const DestinationEntry* entry = nullptr;
    std::string drive;
    std::string directory;
};

class Questions : public InstallEvents {
  public:
    virtual ~Questions() = default;

    // Before the script runs: the window services on the terminal or on an in-memory screen.
    virtual void start() = 0;

    // The BANNER window with the pages of the HELLO list; pages of text (GOODBYE) below row top.
    virtual void show_welcome(const std::string& banner, EntryList<TextLine>& hello) = 0;
    virtual void show_text_pages(EntryList<TextLine>& lines, int top) = 0;

    // The option list over the entries whose mode is not Install (`optional`, in list order,
    // possibly none): whether each is chosen.
    virtual std::vector<bool> choose_options(
        const EntryList<DestinationEntry>& entries,
        const std::vector<const DestinationEntry*>& optional) = 0;

    // The destination dialog over the fields of the entries in mode Install (possibly none):
    // the fields as the user confirmed them. Rules for them: script/choices.h.
    virtual void edit_destinations(const EntryList<DestinationEntry>& entries,
                                   std::vector<DestinationField>& fields) = 0;

    // The requirement box for an unmet requirement: returns to continue, ends the run (status 6)
    // to abort.
    virtual void show_requirement_failure(const std::string& message) = 0;

    // The space box for a drive that lacks room: true to continue, false to abort.
    virtual bool continue_without_space(char drive_letter, int32_t free_bytes, int64_t needed) = 0;

    // "Do you want to overwrite this file?" of a kind above: 1 for Yes, 0 for No (kOverwriteNever:
    // 0 without asking).
    virtual int ask_overwrite(int kind, const std::string& name) = 0;

    // The system-file question of a kind above; when the file was not found, the location of
    // the directory that holds it. 1 to go ahead, 0 not to; path_to_use comes in as the
    // caller's default path and is replaced by the located file's path.
    virtual int ask_system_file(bool file_found, int kind, std::string& path_to_use) = 0;

    // A short note that needs no answer ("Updating Config.sys...").
    virtual void show_status_note(const std::string& text) = 0;

    // "<< Reminder >>" that the machine needs a reboot.
    virtual void show_reboot_reminder() = 0;

    // "Please insert <label>...", and "Incorrect disk or file not found." after a disk check
    // failed; the interpreter asks again until the disk is there.
    virtual void prompt_insert_disk(const std::string& label) = 0;
    virtual void show_wrong_disk() = 0;

    // CHAIN: whether to install another module; true once its disk is the distribution drive.
    virtual bool ask_next_module(const std::string& program_path) = 0;

    // Whether to run a RUN or PRERUN program (its command line after the markers).
    virtual bool confirm_program_run(const std::string& command_line) = 0;

    // A program could not be started (error_number is the system's error), or failed.
    virtual void show_launch_failure(int error_number) = 0;

    // The answer to the ZIP engine's write-error question, of at most `capacity` characters,
    // shown in the transfer log as it is typed; ended by Enter.
    virtual std::string answer_zip_write_error(std::size_t capacity) = 0;

    // How far the long file or member being transferred has come, 0 to 100 (at most ten times
    // a second, see engine/transfer_progress.h); -1 when the figure is to go. Nothing by
    // default.
    virtual void show_transfer_progress(int percent) { (void)percent; }

    // A VIEW file (a DOS path) for the user to read, until Escape.
    virtual void show_view_file(const std::string& file) = 0;

    // A drive the run must write is in use by another installation: told before the run waits
    // for it (waiting) and again once it is free. A front end that cannot wait ends the run
    // instead; by default the run waits without a word.
    virtual void show_drive_busy(char /*drive_letter*/, bool /*waiting*/) {}

    // The fatal window for the error (system_error: the platform's text of the last failed file
    // operation), then the end of the run with the code as its status.
    [[noreturn]] virtual void show_fatal_error(const FatalError& error,
                                               const std::string& system_error) = 0;

    // The undo of a run (--undo, --uninstall, outside the installer's screen) meets a file that
    // changed since the run left it: whether to take it back anyway (`created`: remove the file
    // the run made; else put back the one it replaced). False keeps it, and the undo says so.
    virtual bool take_back_changed_file(const std::string& host_path, bool created) = 0;
};

// A front end that shows nothing: each question gets the answer its dialog preselects, a disk
// that is not there ends the run (status 2), as nobody could insert it. Tools and tests that
// need a front end but ask nobody use it; a small front end may start from it.
class SilentQuestions : public IgnoringEvents<Questions> {
  public:
    void start() override {}
    void show_welcome(const std::string&, EntryList<TextLine>&) override {}
    void show_text_pages(EntryList<TextLine>&, int) override {}
    std::vector<bool> choose_options(
        const EntryList<DestinationEntry>&,
        const std::vector<const DestinationEntry*>& optional) override {
        return std::vector<bool>(optional.size(), false);
    }
    void edit_destinations(const EntryList<DestinationEntry>&,
                           std::vector<DestinationField>&) override {}
    void show_requirement_failure(const std::string&) override {}
    bool continue_without_space(char, int32_t, int64_t) override { return true; }
    int ask_overwrite(int, const std::string&) override { return 0; }
    int ask_system_file(bool file_found, int, std::string&) override { return file_found ? 1 : 0; }
    void show_status_note(const std::string&) override {}
    void show_reboot_reminder() override {}
    void prompt_insert_disk(const std::string&) override {}
    void show_wrong_disk() override;
    bool ask_next_module(const std::string&) override { return false; }
    bool confirm_program_run(const std::string&) override { return true; }
    void show_launch_failure(int) override {}
    std::string answer_zip_write_error(std::size_t) override { return {}; }
    void show_view_file(const std::string&) override {}
    [[noreturn]] void show_fatal_error(const FatalError& error, const std::string&) override;
    bool take_back_changed_file(const std::string&, bool) override { return false; }
};

}  // namespace wf
