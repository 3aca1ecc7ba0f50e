// An append-only text file on the host, one time-stamped line per entry (the installation log).
#pragma once

#include <string>
#include <string_view>

namespace wf {

// Opens (creating it when needed) the file at a host path for appending; a log already open is
// closed first. Only a regular file is taken: a FIFO or a device is refused at once. Returns 0,
// or the system's error number (kErrorNotRegularFile, platform/regular_file.h, for those).
int open_log_file(const std::string& host_path);
bool log_file_is_open();
// Appends "YYYY-MM-DD HH:MM:SS text" and a line end, the local time of the call, in one write so
// that lines of concurrent runs do not interleave. Does nothing while no log is open.
void write_log_line(std::string_view text);
void close_log_file();

}  // namespace wf
