#include "script/fatal_error.h"

#include <cstdlib>

namespace wf {

namespace {
FatalErrorHandler fatal_handler = nullptr;
}

FatalErrorHandler set_fatal_error_handler(FatalErrorHandler handler) {
    FatalErrorHandler previous = fatal_handler;
    fatal_handler = handler;
    return previous;
}

void fatal_error(int code) {
    if (fatal_handler) fatal_handler(code);
    std::exit(code);
}

}  // namespace wf
