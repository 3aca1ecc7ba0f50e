// Text for a terminal or a file on standard output or standard error, outside the screen: the
// installer's code page 437 texts become UTF-8, each write flushed at once.
#pragma once

#include <cstdio>
#include <string>

namespace wf {

// False when the text could not be written (errno tells why).
bool write_console_text(std::FILE* stream, const std::string& text);

// The text and a line end, unless it ends in one.
bool write_console_line(std::FILE* stream, const std::string& text);

// A line of host text (host paths, the host's error texts), written as it is.
bool write_host_line(std::FILE* stream, const std::string& text);

}  // namespace wf
