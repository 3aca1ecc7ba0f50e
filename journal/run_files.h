// Files kept beside a run's journal besides its records: the run's launcher (a DOSBox
// configuration, app/launcher.h), and the whole-file host writes and reads it needs (the
// launcher, a desktop entry, the system files it reads back). Paths here are host paths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wf {

// The launcher of a run: dosbox.conf in its run directory.
std::string run_launcher_path(const std::string& run_id);

// Writes the file whole through a temporary name beside it, renamed over it, mode 0600; the
// directory is made (0700) when missing. Returns 0 or an error number.
int write_whole_host_file(const std::string& path, std::string_view text);

// Reads a regular file of at most `limit` bytes. Returns 0 or an error number (EFBIG when it is
// longer).
int read_host_file(const std::string& path, std::size_t limit, std::string& text);

}  // namespace wf
