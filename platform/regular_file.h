// Host files opened by a path the user or the state directory gives (the log, a journal, a
// configuration): regular files only, refused at once when the path names a FIFO, a device or
// a socket, which an open or a read would otherwise wait on for ever.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace wf {

// A path that names a FIFO, a device or a socket where a file is read or written; error_text
// (platform/system.h) gives "not a regular file". Beyond every errno value, as that layer's own.
constexpr int kErrorNotRegularFile = 4100;

// Opens `host_path` with `flags` (O_CLOEXEC is added): without waiting, then checked to be a
// regular file, then blocking again for the reads and writes that follow. Returns 0, or the
// system's error number (EISDIR for a directory), or kErrorNotRegularFile for anything else that
// is not a regular file.
int open_regular_file(const std::string& host_path, int flags, UniqueFd& fd, int mode = 0600);

}  // namespace wf
