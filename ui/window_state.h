// Inside the window services: the screen model that windows are drawn into, and the terminal
// that shows it. Not for use outside ui/window*.cc, ui/menu.cc, ui/form.cc, ui/terminal.cc,
// ui/view_screen.cc.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "ui/screen_cells.h"

namespace wf::window_internal {

// The place of a cell in a rectangle of cells kept row by row, `columns` wide.
inline size_t cell_index(int row, int col, int columns) {
    return static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(col);
}

// A rectangle of cells, row by row.
struct CellGrid {
    int rows = 0;
    int columns = 0;
    std::vector<ScreenCell> cells;

    void reset(int new_rows, int new_columns, ScreenCell fill);
    bool contains(int row, int col) const {
        return row >= 0 && col >= 0 && row < rows && col < columns;
    }
    ScreenCell& at(int row, int col) { return cells[cell_index(row, col, columns)]; }
    const ScreenCell& at(int row, int col) const { return cells[cell_index(row, col, columns)]; }
};

// A window, or a blank full-screen layer that clear_screen lays over everything shown (handle 0:
// no operation reaches it but print_on_screen and restore_screen).
struct Window {
    int handle = 0;
    int layer = 0;  // unique among all layers ever made
    // Outer bounds on the screen, inclusive, border included.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int style = kBorderSingle;
    bool bordered = true;  // fixed when opened: the interior never moves
    uint8_t border_attribute = 0x07;
    uint8_t text_attribute = 0x07;
    bool shadow = false;
    uint8_t shadow_attribute = 0x08;
    int cursor_row = 0;
    int cursor_col = 0;
    CellGrid frame;  // the whole window, border included

    int inset() const { return bordered ? 1 : 0; }
    int interior_rows() const { return bottom - top + 1 - 2 * inset(); }
    int interior_columns() const { return right - left + 1 - 2 * inset(); }
    // A cell of the interior, or nullptr off the interior.
    ScreenCell* interior_cell(int row, int col);
};

// What save_screen keeps: every layer's cells as they were.
struct ScreenSave {
    CellGrid base;
    std::vector<Window> layers;
};

struct Kit {
    bool started = false;
    bool headless = false;
    int rows = 25;
    int columns = 80;
    int error = 0;
    CellGrid base;                                 // the screen beneath every window
    std::vector<std::unique_ptr<Window>> windows;  // in stacking order, the last on top
    std::vector<int> activation;                   // handles, the active window last
    int next_handle = 1;
    int next_layer = 1;
    std::vector<ScreenSave> saved_screens;
    bool cursor_hidden = false;
    std::deque<int> fed_keys;  // headless key input
    // Terminal pacing: the model changed since the terminal was last written, when that was,
    // and whether a frame is being written (a signal's cleanup must not write into it).
    bool frame_pending = false;
    std::chrono::steady_clock::time_point last_frame{};
    bool writing_frame = false;
    CellGrid composed;  // the frame being shown, kept so that composing allocates nothing
};

Kit& kit();

// Sets last_error and returns -1.
int fail(int code);

Window* find_window(int handle);
Window* active_window();
// The cell that shows (row, col): in the topmost window that covers it, else in the base;
// nullptr off the screen.
ScreenCell* visible_cell(int row, int col);

// print_at for the menu bar and the field being edited: the cells are marked as selected.
int print_selection(int row, int col, uint8_t attribute, const std::string& text);

// The screen as shown: the base, each window in stacking order, shadows over what lies beneath.
// An extra window (the growing frame) is drawn on top when given.
CellGrid compose(const Window* extra = nullptr);
void compose_into(CellGrid& screen, const Window* extra = nullptr);

// Tells the terminal that the screen model changed (nothing when headless). The terminal is
// written at once after a quiet spell; while changes come faster than one frame interval,
// they wait for the interval to pass, for the next change after it, or for
// show_pending_frame. A frame with an extra window is written at once. The cursor goes to the
// active window's cursor unless hidden.
void refresh_screen(const Window* extra = nullptr);
// Writes what the terminal does not show yet: before the program waits, sleeps, hands the
// terminal over or leaves. Safe in the cleanup after a signal: it allocates nothing once the
// first frame is out, and does nothing while a frame is being written.
void show_pending_frame();
void pause_ms(int milliseconds);

// The terminal device.
bool terminal_start(int& rows, int& columns);
void terminal_show(const CellGrid& screen, int cursor_row, int cursor_col, bool cursor_visible);
int terminal_read_key();
void terminal_beep();

}  // namespace wf::window_internal
