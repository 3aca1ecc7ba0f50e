// The installation log (--log FILE): the transfer window's lines and the installer's decisions,
// each appended to the file with a time stamp. Every call does nothing while no log is open.
#pragma once

#include <string>

#include "script/events.h"

namespace wf {

// Opens the log at a host path for appending; 0, or the system's error number.
int open_install_log(const std::string& host_path);

// "Installation started": the version, the disk directories and the host directory of C:.
void log_installation_start();

// The image in drive A: beside its volume label ("Disk in drive A: /x/DISK2.IMG (volume
// GAME_D2)"), for the log and the unattended run's standard error; "" when the disk is a
// directory.
std::string disk_in_drive_text();
// Writes disk_in_drive_text to the log, when there is one to write.
void log_disk_in_drive();
// The disks of the run as the user gave them (an image by its file's name), separated by blanks.
std::string disk_list_text();

// One decision: an overwrite question answered, an archive extracted, a program run, a system
// file changed, a fatal error. The platform notes the chaining and the end with its status.
void log_decision(const std::string& text);

// The transfer log as the log records it, from the run's events: one log line per line of
// the transfer window's text (the files, the archive engine's lines and the answers typed in
// it); blank lines only space the window out.
class TransferLogEvents final : public IgnoredEvents {
  public:
    ~TransferLogEvents() override;
    void transfer_ended(const std::string& disk_label) override;
    void file_transferred(TransferAction action, const std::string& source,
                          const std::string& target, const std::string& line) override;
    void copy_failed(int code, const std::string& source, const std::string& target,
                     const std::string& line) override;
    void archive_began(const std::string& archive, const std::string& line) override;
    void engine_text(const std::string& text, const std::string& member) override;
    void engine_answer(const std::string& answer) override;

  private:
    void capture(const std::string& text);
    void write_pending();

    std::string pending_;  // the window line written so far
};

}  // namespace wf
