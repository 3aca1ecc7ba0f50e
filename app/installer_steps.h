// The real installer's steps table: the interpreter's calls wired to the windows, the engine,
// the system files and the platform, for one run started from its command line.
#pragma once

#include <string>

#include "app/command_line.h"
#include "script/interpreter.h"

namespace wf {

// Module n of the script and the language file, opened for reading in text mode from the
// program's drive and directory; an empty reader when the file cannot be opened.
LineReader open_script_module(const std::string& program_path, const std::string& base_name,
                              int number);
LineReader open_language_file(const std::string& program_path);

// The steps of the real installer for the run: its front end asks, its program path and
// script name find the modules. A CHAIN passes `command_line`'s options on to the fresh run;
// both records must outlive the steps.
ScriptSteps installer_steps(const CommandLine& command_line, RunState& run);

// Runs the script of the distribution with the real installer's steps.
void interpret_script(const CommandLine& command_line, RunState& run);

}  // namespace wf
