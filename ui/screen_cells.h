// The screen model's values: a cell, as the window services draw it and the terminal shows
// it, and the border styles of a window.
#pragma once

#include <cstdint>

namespace wf {

// One cell of the screen as it is shown (windows, shadows and all): for tests and for code that
// must read the screen back.
struct ScreenCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    // Part of the menu bar or of the field being edited: a terminal without colours shows it
    // reversed whatever its attribute, so that the selection never disappears there.
    bool selected = false;
};

// Border styles. Style 0 is a single line, 1 a double line, 5 no border at all (the interior is
// then the whole window). Adding kBorderGrow to open_window's style grows the frame from the
// centre.
inline constexpr int kBorderSingle = 0;
inline constexpr int kBorderDouble = 1;
inline constexpr int kBorderNone = 5;
inline constexpr int kBorderGrow = 0x80;

}  // namespace wf
