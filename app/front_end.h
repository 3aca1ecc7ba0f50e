// The choice of the front end that asks the installer's questions for a run.
#pragma once

#include <memory>

#include "app/command_line_record.h"
#include "script/questions.h"

namespace wf {

// The answers of --unattended; the plain lines of --plain, and of a terminal that cannot place
// the cursor (after a notice on standard error); else the full screen. A new front end is
// chosen here.
std::unique_ptr<Questions> front_end_for(const CommandLine& command_line);
// Whether front_end_for chooses the full screen.
bool uses_full_screen(const CommandLine& command_line);

}  // namespace wf
