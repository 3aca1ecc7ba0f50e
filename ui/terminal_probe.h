// What the terminal can do, looked up before the window services start.
#pragma once

namespace wf {

// Whether the terminal that TERM names can place the cursor anywhere, as the windows need:
// false for an unset TERM, one terminfo does not know, and one without cursor addressing
// (TERM=dumb, a serial console's). Looks the entry up only; curses is not started.
bool terminal_places_cursor();

}  // namespace wf
