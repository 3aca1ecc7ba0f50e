// The fatal-error window of the screen: the heading, the lines that name the error, the advice
// and the key prompt, in the alert colour.
#pragma once

#include <string>

#include "script/fatal_error.h"

namespace wf {

// Opens the window for the error with everything written into it; returns false when no window
// could be opened. The caller waits for a key and closes it.
bool draw_fatal_error_window(const FatalError& error, const std::string& system_error);

}  // namespace wf
