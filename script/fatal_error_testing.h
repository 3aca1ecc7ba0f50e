// Test support: turns fatal_error into an exception that a test can catch and inspect.
#pragma once

#include "script/fatal_error.h"

namespace wf {

struct FatalErrorThrown {
    int code;
    FatalError error;
};

// While alive, fatal_error(code) throws FatalErrorThrown{code} instead of ending the program.
class ScopedFatalErrorThrow {
  public:
    ScopedFatalErrorThrow() : previous_(set_fatal_error_handler(&throw_code)) {}
    ~ScopedFatalErrorThrow() { set_fatal_error_handler(previous_); }
    ScopedFatalErrorThrow(const ScopedFatalErrorThrow&) = delete;
    ScopedFatalErrorThrow& operator=(const ScopedFatalErrorThrow&) = delete;

  private:
    static void throw_code(const FatalError& error) {
        throw FatalErrorThrown{status_of(error.code), error};
    }
    FatalErrorHandler previous_;
};

// The fatal error that running f ends with (its code, subject, target and line); code 0 when
// it returns normally.
template <typename F>
FatalError fatal_error_of(F&& f) {
    ScopedFatalErrorThrow guard;
    try {
        f();
    } catch (const FatalErrorThrown& thrown) {
        return thrown.error;
    }
    return {.code = static_cast<FatalCode>(0)};
}

// The fatal code that running f ends with, or 0 when it returns normally.
template <typename F>
int fatal_code_of(F&& f) {
    return status_of(fatal_error_of(std::forward<F>(f)).code);
}

}  // namespace wf
