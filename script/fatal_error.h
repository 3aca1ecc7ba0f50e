// The one way out of an unrecoverable condition: a window naming the error, then exit.
#pragma once

#include <string>
#include <vector>

namespace wf {

// More USER entries than the selection and destination dialogs can show (14).
inline constexpr int kFatalTooManyEntries = 31;

// Logs the error and has the front end show it (the screen: the fatal-error window until a key
// is pressed), then ends with the code as status.
[[noreturn]] void fatal_error(int code);

// Replaces what fatal_error does after the message is known. A handler must not return
// (it exits, throws or jumps); tests, fuzzers and the script checker install one.
using FatalErrorHandler = void (*)(int code);
FatalErrorHandler set_fatal_error_handler(FatalErrorHandler handler);

// The lines that name the error: the first always, the second empty when the code has none.
// system_error is the platform's text for the last failed file operation (codes 5 and 7).
struct FatalErrorLines {
    std::string first;
    std::string second;
};
FatalErrorLines fatal_error_lines(int code, const std::string& system_error);

// The window's text as lines, without the key prompt: the heading, the lines above (the second
// only when there is one) and the advice on what to do.
std::vector<std::string> fatal_error_report(int code, const std::string& system_error);

}  // namespace wf
