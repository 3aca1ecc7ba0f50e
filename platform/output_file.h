// A host file appended to a whole text at a time (the --events stream): a reader that follows
// the file sees only whole lines, and the lines of a chained run follow those of its first.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace wf {

class OutputFile {
  public:
    // Opens the file at a host path for appending, created when missing; a FIFO nobody reads
    // fails at once rather than wait. Returns 0 or the system's error number.
    int open(const std::string& host_path);
    bool is_open() const { return fd_.get() >= 0; }
    // Writes the whole text; 0, or the system's error number (the file stays open).
    int write(const std::string& text);

  private:
    UniqueFd fd_;
};

}  // namespace wf
