// Kept apart from terminal.cc: <term.h> defines a macro for every terminfo capability (lines,
// columns, ...), which would clash with names there and in the project's headers.
#include "ui/terminal_probe.h"

#include <curses.h>
#include <term.h>

#include <cstdint>
#include <cstdio>

namespace wf {

bool terminal_places_cursor(const std::string& type) {
    if (type.empty()) return false;
    TERMINAL* before = cur_term;
    int error = 0;
    if (setupterm(type.c_str(), fileno(stdout), &error) != OK) return false;
    const char* found = tigetstr("cup");
    // -1: curses' answer for a name that is no string capability.
    const bool places = found != nullptr && reinterpret_cast<std::intptr_t>(found) != -1;
    del_curterm(set_curterm(before));
    return places;
}

bool terminal_type_known(const std::string& type) {
    if (type.empty()) return false;
    TERMINAL* before = cur_term;
    int error = 0;
    if (setupterm(type.c_str(), fileno(stdout), &error) != OK) return false;
    del_curterm(set_curterm(before));
    return true;
}

}  // namespace wf
