// Running programs: a program file, a command through the command interpreter, and the
// hand-over to a fresh installer run (exec).
#pragma once

#include <string>
#include <vector>

namespace wf {

// Called before a program gets the terminal and after it gave it back (the ui suspends and
// resumes curses). Either may be null.
void set_program_run_hooks(void (*before_run)(), void (*after_run)());
// Told the command of each program just before it runs (the install journal notes it, since
// undo cannot take back what a program does). May be null.
void set_program_run_recorder(void (*recorder)(const std::string& command));

// Runs the host file that a DOS program path maps to (looked for as named, relative to the
// current DOS directory, then along the host PATH when the name has no directory) with
// `arguments`, in the host directory of the current DOS directory, and waits. Returns its
// exit status (128 + signal when a signal ended it), or -1 when it did not start (the last
// error says why).
int run_program(const std::string& dos_program, const std::vector<std::string>& arguments);

// Runs a command through the command interpreter ($COMSPEC, else /bin/sh) with "-c", in the
// host directory of the current DOS directory; the first word is replaced by its host path
// when it is a DOS path of an existing file. Returns 0 when the interpreter ran, -1 when it
// did not start; `exit_status`, when given, gets the interpreter's exit status (128 + signal).
int run_command(const std::string& command, int* exit_status = nullptr);

// The disk directory that holds `dos_program_path`'s directory (usually "A:\WRENFOLD.EXE" after
// switch_distribution_disk). Returns 0, or -1 with the last error set.
int program_disk_directory(const std::string& dos_program_path, std::string& disk_directory);

// Replaces the running installer by a fresh run of itself with `arguments` (after the program
// name), telling it the name of the disk to start from (`disk_name`, as disk sources name it:
// the fresh run may be given a whole set again). The caller notes the chain and settles the
// run's records first. Returns only on failure, with -1 and the last error set.
int replace_program(const std::vector<std::string>& arguments, const std::string& disk_name = "");
// In a chained run, the name of the disk the run that chained to it named; "" else.
std::string chained_disk_name();

// How many times in a row the installer has replaced itself to reach this run (0 for a run the
// user started); replace_program hands the next count to the fresh run.
int chain_round();
// The most chained runs in a row: a module that chains back to itself, under answers that say
// Yes each time, is ended there rather than looping for ever.
inline constexpr int kMaxChainRounds = 32;

}  // namespace wf
