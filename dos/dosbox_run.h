// Starting DOSBox: one run with a configuration and a batch file of the caller's, headless when
// there is no display, bounded by a time limit, and always ended with the installer.
//
// The run gets a private directory (under $XDG_RUNTIME_DIR/wrenfold, else the state directory,
// so that a sandboxed DOSBox that cannot see /tmp still reads it) holding the configuration,
// the batch file, DOSBox's own output and whatever the batch writes back. DOSBox is started
// with that configuration only (so it writes no ~/.dosbox), with the private directory mounted
// on a drive of its own and the batch file run from there. Its output never reaches the
// terminal; the caller gets it to log. The child is registered for the clean-ups, so that a
// signal or a fatal error that ends the installer also ends DOSBox and removes the directory.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace wf {

struct DosBoxCall {
    std::vector<std::string> command;         // the emulator and its own leading words ("dosbox")
    std::vector<std::string> configurations;  // read before ours (the user's --dosbox-conf)
    std::string configuration;                // our configuration's text (no [autoexec])
    std::string batch;                        // run at start from the private drive
    char private_drive = 'Y';                 // where the private directory is mounted
    int time_limit = 0;                       // seconds; 0 for none
    std::vector<std::string> results;  // names of files the batch writes, read back afterwards
};

enum class DosBoxEnd {
    Finished,    // DOSBox ran the batch and ended
    NotStarted,  // no DOSBox, or it ended before the batch began (SDL, its configuration)
    TimedOut,    // still running at the time limit: ended by the installer
};

struct DosBoxOutcome {
    DosBoxEnd end = DosBoxEnd::NotStarted;
    int host_status = -1;  // DOSBox's own exit status (128 + signal); -1 when it never ran
    std::string reason;    // for NotStarted: DOSBox's own words, or the system's
    std::string output;    // what DOSBox wrote on its standard output and error
    std::map<std::string, std::string> results;  // the files of `results` that exist
};

// The name of the file the batch must write first, on the private drive: its presence tells
// that DOSBox started and ran the batch.
inline constexpr const char* kDosBoxStartedFile = "WFBEGAN.TXT";

// Runs `call` and waits. Returns 0 when the outcome is filled in, or an error number for a
// private directory that could not be made (nothing was started then).
int run_dosbox(const DosBoxCall& call, DosBoxOutcome& outcome);

// Whether SDL would find a display (DISPLAY or WAYLAND_DISPLAY); without one the run uses SDL's
// dummy video and audio drivers unless SDL_VIDEODRIVER chooses another.
bool has_display();

// Splits a command as a POSIX shell splits words, without running one: blanks separate,
// single quotes keep everything, double quotes keep all but \" \\ \$ and \`, a backslash
// outside quotes keeps the next character. False (words untouched) for an unclosed quote or a
// command without words.
bool split_command_words(const std::string& text, std::vector<std::string>& words);

}  // namespace wf
