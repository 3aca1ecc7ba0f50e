// The text viewer's side of the screen: a rectangle of screen cells whose characters are
// written without touching their attributes, scrolled by one row, cleared, saved and put back.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ui/window.h"

namespace wf {

// Screen cells (rows and columns from 0, bounds inclusive) as they show, in whatever window
// covers them. Changes reach the terminal at the next refresh (get_key refreshes before it
// waits); restore() refreshes at once.
class ScreenRectangle {
  public:
    ScreenRectangle(int top, int left, int bottom, int right, uint8_t attribute);

    int rows() const { return bottom_ - top_ + 1; }
    int columns() const { return right_ - left_ + 1; }

    // Keeps a copy of the cells; false when there is no memory for it.
    bool save();
    // Puts the saved cells back.
    void restore();
    // Blanks every cell in the attribute.
    void clear();
    // Writes characters into a row from its first column on, cut at the right edge; the
    // attributes stay.
    void write_characters(int row, std::string_view characters);
    // Moves every row up (or down) by one; the row that enters is blank in the attribute.
    void scroll_up();
    void scroll_down();

  private:
    void copy_row(int from, int to);
    void blank_row(int row);

    int top_;
    int left_;
    int bottom_;
    int right_;
    uint8_t attribute_;
    std::unique_ptr<ScreenCell[]> saved_;
};

// The cursor's shape as the viewer saves and restores it: shown or hidden.
struct CursorShape {
    bool hidden = false;
};
CursorShape cursor_shape();
void set_cursor_shape(CursorShape shape);

}  // namespace wf
