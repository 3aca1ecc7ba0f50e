// The two Continue/Abort boxes of an installation: the space box for a drive that lacks room,
// and the box for a requirement the machine misses.
#pragma once

#include <cstdint>
#include <string>

namespace wf {

// The space box: true for Continue, false for Abort; Escape asks again.
bool ask_insufficient_space(char drive_letter, int32_t free_bytes, int64_t needed);

// The requirement box: Continue returns, Abort clears the screen and ends the program with
// status 6, Escape shows the box again.
void show_requirement_dialog(const std::string& message);

}  // namespace wf
