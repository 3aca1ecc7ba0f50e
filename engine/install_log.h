// The installation log (--log FILE): the transfer window's lines and the installer's decisions,
// each appended to the file with a time stamp. Every call does nothing while no log is open.
#pragma once

#include <string>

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

// One decision: an overwrite question answered, an archive extracted, a program run, a system
// file changed, a fatal error. The platform notes the chaining and the end with its status.
void log_decision(const std::string& text);

// While alive, every text written into the windows with print_formatted goes into the log, one
// log line per line of text (the transfer window, with the archive engine's lines in it).
class TransferLogCapture {
  public:
    TransferLogCapture();
    ~TransferLogCapture();
    TransferLogCapture(const TransferLogCapture&) = delete;
    TransferLogCapture& operator=(const TransferLogCapture&) = delete;
};

}  // namespace wf
