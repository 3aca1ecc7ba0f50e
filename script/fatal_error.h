// The one way out of an unrecoverable condition: a window naming the error, then exit.
#pragma once

namespace wf {

// Shows the fatal-error window for the code, waits for a key, ends with the code as status.
[[noreturn]] void fatal_error(int code);

// Replaces what fatal_error does after the message is known. A handler must not return
// (it exits, throws or jumps); tests, fuzzers and the script checker install one.
using FatalErrorHandler = void (*)(int code);
FatalErrorHandler set_fatal_error_handler(FatalErrorHandler handler);

}  // namespace wf
