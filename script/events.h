// What the installation steps report as it happens: typed events with the facts (the disk, the
// files, the member, the program and how it ended) and, for the transfer log, the exact text
// the log shows. The steps only report; each front end renders the events its own way (the
// screen's windows, the plain lines, the unattended output) and the installation log and the
// --events stream record them. Questions derive from this interface, so every front end
// implements it; RunState::events may add listeners beside the front end (EventFanOut).
#pragma once

#include <string>
#include <vector>

namespace wf {

enum class TransferAction { Transferred, Appended, Bypassed };

// How a program of a RUN or PRERUN line ended: `started` false when it could not be started
// (`error_number` says why); `status` is its exit status, or the interpreter's.
struct ProgramOutcome {
    bool started = false;
    bool through_interpreter = false;
    int status = 0;
    int error_number = 0;
};

class InstallEvents {
  public:
    virtual ~InstallEvents() = default;

    // A disk's transfer begins under `title` (the "Installing from" line for `disk_label`),
    // and ends; every transfer text below comes between the two.
    virtual void transfer_began(const std::string& disk_label, const std::string& title) = 0;
    virtual void transfer_ended(const std::string& disk_label) = 0;
    // A file item was copied, appended or left as it was; `line` is the log's line for it.
    virtual void file_transferred(TransferAction action, const std::string& source,
                                  const std::string& target, const std::string& line) = 0;
    // A copy failed with the copy's result code; `line` is the log's line for it ("Err N").
    virtual void copy_failed(int code, const std::string& source, const std::string& target,
                             const std::string& line) = 0;
    // An archive is about to be extracted; `line` is the log's "Searching" line.
    virtual void archive_began(const std::string& archive, const std::string& line) = 0;
    // The archive's extraction ended with the engine's result code (0 for success).
    virtual void archive_ended(const std::string& archive, int result) = 0;
    // A piece of the ZIP engine's output as it writes it (a line may come in several pieces,
    // each ending where the engine stopped writing), with the member it is about when known.
    virtual void engine_text(const std::string& text, const std::string& member) = 0;
    // The answer given to the engine's write-error question (shown where it was typed).
    virtual void engine_answer(const std::string& answer) = 0;
    // Long work goes on between the events (each piece of a large copy, each block of a
    // member's data): a screen brings itself up to date when its frame is due.
    virtual void transfer_busy() = 0;

    // The programs of the RUN or PRERUN lines that the user confirmed are about to run one
    // after another; each begins and ends; then all have run.
    virtual void programs_began() = 0;
    virtual void program_began(const std::string& command) = 0;
    virtual void program_ended(const std::string& command, const ProgramOutcome& outcome) = 0;
    virtual void programs_ended() = 0;

    // A system file (Config.sys, Autoexec.bat) was rewritten at a DOS path, or could not be.
    virtual void system_file_updated(const std::string& path, bool written) = 0;
};

// Events that nobody renders, over any base that declares them (InstallEvents itself, or a
// front end's interface): for tools and tests, and a listener that takes only some of them.
template <class Base>
class IgnoringEvents : public Base {
  public:
    void transfer_began(const std::string&, const std::string&) override {}
    void transfer_ended(const std::string&) override {}
    void file_transferred(TransferAction, const std::string&, const std::string&,
                          const std::string&) override {}
    void copy_failed(int, const std::string&, const std::string&, const std::string&) override {}
    void archive_began(const std::string&, const std::string&) override {}
    void archive_ended(const std::string&, int) override {}
    void engine_text(const std::string&, const std::string&) override {}
    void engine_answer(const std::string&) override {}
    void transfer_busy() override {}
    void programs_began() override {}
    void program_began(const std::string&) override {}
    void program_ended(const std::string&, const ProgramOutcome&) override {}
    void programs_ended() override {}
    void system_file_updated(const std::string&, bool) override {}
};
using IgnoredEvents = IgnoringEvents<InstallEvents>;

// Hands every event to each listener in order (the front end first, so that what the user sees
// comes before what is recorded).
class EventFanOut final : public InstallEvents {
  public:
    void add(InstallEvents& listener) { listeners_.push_back(&listener); }

    void transfer_began(const std::string& disk_label, const std::string& title) override;
    void transfer_ended(const std::string& disk_label) override;
    void file_transferred(TransferAction action, const std::string& source,
                          const std::string& target, const std::string& line) override;
    void copy_failed(int code, const std::string& source, const std::string& target,
                     const std::string& line) override;
    void archive_began(const std::string& archive, const std::string& line) override;
    void archive_ended(const std::string& archive, int result) override;
    void engine_text(const std::string& text, const std::string& member) override;
    void engine_answer(const std::string& answer) override;
    void transfer_busy() override;
    void programs_began() override;
    void program_began(const std::string& command) override;
    void program_ended(const std::string& command, const ProgramOutcome& outcome) override;
    void programs_ended() override;
    void system_file_updated(const std::string& path, bool written) override;

  private:
    std::vector<InstallEvents*> listeners_;
};

}  // namespace wf
