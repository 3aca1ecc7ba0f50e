/*
 * Reads and writes the screen model's cells directly through visible_cell, skipping positions for
 * which it returns null. Rows given to the methods count from the rectangle's top, and scrolling
 * is built from copy_row and blank_row. A save is good for one restore, which also redraws; the
 * other changes wait for a later refresh.
 */
#include "ui/view_screen.h"

#include <new>

#include "ui/window.h"
#include "ui/window_state.h"

namespace wf {

using window_internal::cell_index;
using window_internal::visible_cell;

ScreenRectangle::ScreenRectangle(int top, int left, int bottom, int right, uint8_t attribute)
    : top_(top), left_(left), bottom_(bottom), right_(right), attribute_(attribute) {}

bool ScreenRectangle::save() {
    const std::size_t cells =
        static_cast<std::size_t>(rows()) * static_cast<std::size_t>(columns());
    // Both bounds are inclusive: rows 1 to 23 by columns 0 to 79 need 23 * 80 = 1840 cells. A
    // failed allocation also drops any earlier copy.
    saved_.reset(new (std::nothrow) ScreenCell[cells]);
    if (!saved_) return false;
    for (int row = 0; row < rows(); ++row)
        for (int col = 0; col < columns(); ++col)
            if (const ScreenCell* cell = visible_cell(top_ + row, left_ + col))
                saved_[cell_index(row, col, columns())] = *cell;
    return true;
}

// Without a saved copy this does nothing, not even a refresh, so a second call in a row is
// harmless.
void ScreenRectangle::restore() {
    if (!saved_) return;
    for (int row = 0; row < rows(); ++row)
        for (int col = 0; col < columns(); ++col)
            if (ScreenCell* cell = visible_cell(top_ + row, left_ + col))
                *cell = saved_[cell_index(row, col, columns())];
    saved_.reset();
    window_internal::refresh_screen();
}

// Assigning the whole cell also clears its selected flag.
void ScreenRectangle::blank_row(int row) {
    for (int col = left_; col <= right_; ++col)
        if (ScreenCell* cell = visible_cell(top_ + row, col)) *cell = {' ', attribute_};
}

void ScreenRectangle::clear() {
    for (int row = 0; row < rows(); ++row) blank_row(row);
}

void ScreenRectangle::write_characters(int row, std::string_view characters) {
    if (row < 0 || row >= rows()) return;
    for (int col = 0; col < columns() && col < static_cast<int>(characters.size()); ++col)
        if (ScreenCell* cell = visible_cell(top_ + row, left_ + col))
            cell->character = static_cast<uint8_t>(characters[static_cast<std::size_t>(col)]);
}

// Attributes and the selected flag move along with the characters.
void ScreenRectangle::copy_row(int from, int to) {
    for (int col = left_; col <= right_; ++col) {
        const ScreenCell* source = visible_cell(top_ + from, col);
        ScreenCell* target = visible_cell(top_ + to, col);
        if (source != nullptr && target != nullptr) *target = *source;
    }
}

// Works from the top down so that each row is read before it is overwritten.
void ScreenRectangle::scroll_up() {
    for (int row = 0; row + 1 < rows(); ++row) copy_row(row + 1, row);
    blank_row(rows() - 1);
}

// Runs from the bottom up, since the opposite order would repeat row 0 all the way down.
void ScreenRectangle::scroll_down() {
    for (int row = rows() - 1; row > 0; --row) copy_row(row - 1, row);
    blank_row(0);
}

CursorShape cursor_shape() { return {window_internal::kit().cursor_hidden}; }

void set_cursor_shape(CursorShape shape) {
    if (shape.hidden)
        hide_cursor();
    else
        show_cursor();
}

}  // namespace wf
