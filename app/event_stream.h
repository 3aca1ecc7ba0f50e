// The --events stream: every event of the run as one JSON object a line (docs/events.md has the
// schema), beside whichever front end renders them, for tools that follow an installation.
#pragma once

#include <string>

#include "platform/output_file.h"
#include "script/events.h"

namespace wf {

class EventStream final : public InstallEvents {
  public:
    // Opens the stream at a host path and writes the "run_started" object; 0, or the system's
    // error number. The run's end writes "run_ended" with the exit status.
    int open(const std::string& host_path, const std::string& product_disks);
    ~EventStream() override;
    EventStream() = default;
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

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
    void transfer_busy() override {}  // no fact, only time passing
    void programs_began() override {}
    void program_began(const std::string& command) override;
    void program_ended(const std::string& command, const ProgramOutcome& outcome) override;
    void programs_ended() override {}
    void system_file_updated(const std::string& path, bool written) override;

    // The run ends with `status` (the process's exit path).
    void run_ended(int status);

  private:
    // Whole lines of the engine's output, as the log has them.
    void engine_line(const std::string& line);

    OutputFile file_;
    std::string engine_pending_;
};

}  // namespace wf
