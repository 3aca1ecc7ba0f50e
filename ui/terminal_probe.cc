// Kept apart from terminal.cc: <term.h> defines a macro for every terminfo capability (lines,
// columns, ...), which would clash with the names there and in other headers.
#include "ui/terminal_probe.h"

#include <curses.h>
#include <term.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/system.h"

namespace wf {

bool terminal_places_cursor() {
    const std::optional<std::string> type = environment_variable("TERM");
    if (!type || type->empty()) return false;
    TERMINAL* before = cur_term;
    int error = 0;
    if (setupterm(type->c_str(), fileno(stdout), &error) != OK) return false;
    const char* found = tigetstr("cup");
    const bool places = found != nullptr && found != reinterpret_cast<char*>(-1);
    del_curterm(set_curterm(before));
    return places;
}

}  // namespace wf
