// What a terminal can do, looked up before the window services start.
#pragma once

#include <string>

namespace wf {

// Whether the terminal type (the TERM value) can place the cursor anywhere, as the windows
// need: false for an empty type, one terminfo does not know, and one without cursor addressing
// ("dumb", a serial console's). Looks the entry up only; curses is not started.
bool terminal_places_cursor(const std::string& type);

// Whether terminfo knows the type at all (false for an empty one).
bool terminal_type_known(const std::string& type);

}  // namespace wf
