/*
 * Keeps a stack of text windows in memory and shows it by composing everything afresh: the base
 * grid, then each window's own cells in stacking order, then its shadow. Output calls write into a
 * window's cells and call refresh_screen, which marks a frame pending and writes it only if the
 * frame interval has passed; get_key and flush_screen push out what is left. All state sits in one
 * Kit, which either init function replaces whole, so nothing set earlier survives. Stacking order
 * and activation are separate lists: the active window takes the output even when others cover it.
 */
#include "ui/window.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"
#include "ui/window_state.h"

namespace wf {

namespace window_internal {

// Old cells are dropped, so pointers got from at() or interior_cell before a reset must not be
// used after it.
void CellGrid::reset(int new_rows, int new_columns, ScreenCell fill) {
    // Negative sizes become an empty grid. Both factors are widened before the multiplication
    // below, so the cell count is not computed in int.
    rows = std::max(new_rows, 0);
    columns = std::max(new_columns, 0);
    cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), fill);
}

// Shifts interior coordinates by the border, so in a bordered window (0, 0) is frame cell (1, 1).
// Callers use the nullptr result to clip text.
ScreenCell* Window::interior_cell(int row, int col) {
    if (row < 0 || col < 0 || row >= interior_rows() || col >= interior_columns()) return nullptr;
    return &frame.at(row + inset(), col + inset());
}

// Built on the first call and shared by all window code. The init functions assign over this
// instance, so references to it stay good while pointers to its windows do not.
Kit& kit() {
    static Kit instance;
    return instance;
}

// Returning -1 lets callers write "return fail(code)". Successful calls leave the old code in
// place, so last_error means something only after a failure.
int fail(int code) {
    kit().error = code;
    return -1;
}

Window* find_window(int handle) {
    // Blank layers from clear_screen carry handle 0, so this test keeps them from being found,
    // activated or closed through a handle.
    if (handle <= 0) return nullptr;
    for (auto& window : kit().windows)
        if (window->handle == handle) return window.get();
    return nullptr;
}

Window* active_window() {
    return kit().activation.empty() ? nullptr : find_window(kit().activation.back());
}

namespace {

// Clips cell by cell, so a window may hang over any edge of the screen. The shadow changes only
// what has been composed so far; windows drawn later cover it.
void draw_window(CellGrid& screen, const Window& window) {
    for (int row = 0; row < window.frame.rows; ++row)
        for (int col = 0; col < window.frame.columns; ++col)
            if (screen.contains(window.top + row, window.left + col))
                screen.at(window.top + row, window.left + col) = window.frame.at(row, col);
    if (!window.shadow) return;
    auto shade = [&](int row, int col) {
        if (!screen.contains(row, col)) return;
        screen.at(row, col).attribute = window.shadow_attribute;
        screen.at(row, col).selected = false;
    };
    // The shadow is an L that shades no cell twice. For a window at rows 2 to 4, columns 5 to 10,
    // this strip takes rows 3 to 5 of columns 11 and 12, and the next loop takes row 5 of columns
    // 7 to 10.
    for (int row = window.top + 1; row <= window.bottom + 1; ++row)
        for (int col = window.right + 1; col <= window.right + 2; ++col) shade(row, col);
    for (int col = window.left + 2; col <= window.right; ++col) shade(window.bottom + 1, col);
}

}  // namespace

// Starting from a copy of the base means that a closed or changed window needs no repair of what
// lay beneath. The windows must be drawn in vector order, since later ones overwrite earlier ones.
void compose_into(CellGrid& screen, const Window* extra) {
    screen = kit().base;
    for (const auto& window : kit().windows) draw_window(screen, *window);
    if (extra != nullptr) draw_window(screen, *extra);
}

CellGrid compose(const Window* extra) {
    CellGrid screen;
    compose_into(screen, extra);
    return screen;
}

namespace {

// A log that scrolls a line per file would otherwise cost a screen rewrite per file, and the
// program would go at the terminal's pace.
constexpr std::chrono::milliseconds kFrameInterval{20};

// Uses the steady clock, so setting the system time neither stalls the display nor floods it with
// frames.
bool frame_interval_passed() {
    return std::chrono::steady_clock::now() - kit().last_frame >= kFrameInterval;
}

void write_frame(const Window* extra) {
    Kit& k = kit();
    int cursor_row = 0;
    int cursor_col = 0;
    if (Window* window = active_window()) {
        cursor_row = window->top + window->inset() + window->cursor_row;
        // After a full row cursor_col equals the interior width, one past the last cell. The clamp
        // shows it on the last cell: with 10 columns, 10 becomes 9. The inner max keeps an
        // interior without columns from giving -1.
        cursor_col = window->left + window->inset() +
                     std::min(window->cursor_col, std::max(window->interior_columns() - 1, 0));
    }
    k.writing_frame = true;
    k.frame_pending = false;
    compose_into(k.composed, extra);
    terminal_show(k.composed, cursor_row, cursor_col, !k.cursor_hidden);
    // Counted from the end of the write: a slow terminal still leaves the program its interval.
    k.last_frame = std::chrono::steady_clock::now();
    k.writing_frame = false;
}

}  // namespace

void refresh_screen(const Window* extra) {
    Kit& k = kit();
    if (!k.started || k.headless) return;
    // Marked before the interval is tested, so a change that comes too early is remembered and
    // goes out with a later frame.
    k.frame_pending = true;
    // An extra window skips the interval because it is in no list: a later frame would be composed
    // without it.
    if (extra != nullptr || frame_interval_passed()) write_frame(extra);
}

void show_pending_frame() {
    Kit& k = kit();
    // The writing_frame test stops a second frame from starting inside an unfinished one, which
    // would compose into the same grid that is being shown.
    if (k.started && !k.headless && k.frame_pending && !k.writing_frame) write_frame(nullptr);
}

}  // namespace window_internal

using namespace window_internal;

namespace {

// Frame characters: corners top-left, top-right, bottom-left, bottom-right, horizontal,
// vertical.
struct BorderGlyphs {
    uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr BorderGlyphs kSingle = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr BorderGlyphs kDouble = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// Redraws the whole border ring, wiping any title or separator tees on it. A style of kBorderNone
// writes blanks instead of glyphs, so the ring keeps its place and the interior does not shift.
void draw_border(Window& window, int style) {
    CellGrid& frame = window.frame;
    if (!window.bordered || frame.rows < 1) return;
    int last_row = frame.rows - 1;
    int last_col = frame.columns - 1;
    auto put = [&](int row, int col, uint8_t glyph) {
        frame.at(row, col) = {style == kBorderNone ? uint8_t(' ') : glyph, window.border_attribute};
    };
    // Any style other than kBorderDouble takes the single glyphs; for kBorderNone the choice does
    // not matter, since put replaces them with blanks.
    const BorderGlyphs& g = style == kBorderDouble ? kDouble : kSingle;
    for (int col = 1; col < last_col; ++col) {
        put(0, col, g.horizontal);
        put(last_row, col, g.horizontal);
    }
    for (int row = 1; row < last_row; ++row) {
        put(row, 0, g.vertical);
        put(row, last_col, g.vertical);
    }
    put(0, 0, g.top_left);
    put(0, last_col, g.top_right);
    put(last_row, 0, g.bottom_left);
    put(last_row, last_col, g.bottom_right);
}

// Rebuilds the frame from the outer bounds, so it erases all text and must run after the bounds,
// attributes and style are set. The bounds are inclusive, hence the + 1. The cursor is not moved.
void fill_interior(Window& window) {
    window.frame.reset(window.bottom - window.top + 1, window.right - window.left + 1,
                       {' ', window.text_attribute});
    draw_border(window, window.style);
}

// Writes text into the active window's interior row from col on, cut at the edges.
int write_interior(int row, int col, uint8_t attribute, const std::string& text,
                   bool selected = false) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    if (row < 0 || row >= window->interior_rows()) return fail(kWindowErrorBadArgument);
    // Characters off either side are skipped, not an error: "ABCD" at column -2 leaves C and D in
    // columns 0 and 1. Only a bad row fails. The window's cursor stays where it was.
    for (size_t i = 0; i < text.size(); ++i)
        if (ScreenCell* cell = window->interior_cell(row, col + static_cast<int>(i)))
            *cell = {static_cast<uint8_t>(text[i]), attribute, selected};
    refresh_screen();
    return 0;
}

// The window kit's "new line" at the cursor: the next row, scrolling the interior at its end.
void cursor_new_line(Window& window) {
    window.cursor_col = 0;
    if (window.interior_rows() <= 0) return;
    if (window.cursor_row + 1 < window.interior_rows()) {
        ++window.cursor_row;
        return;
    }
    // Rows are copied from the top down so that each is read before it is overwritten. With 3
    // rows, row 1 goes to 0, row 2 to 1, and row 2 is then blanked; the cursor stays on that last
    // row.
    for (int row = 0; row + 1 < window.interior_rows(); ++row)
        for (int col = 0; col < window.interior_columns(); ++col)
            *window.interior_cell(row, col) = *window.interior_cell(row + 1, col);
    for (int col = 0; col < window.interior_columns(); ++col)
        *window.interior_cell(window.interior_rows() - 1, col) = {' ', window.text_attribute};
}

// The growing frame: boxes from the centre out to the window's size, 20 ms apart.
void grow_frame(const Window& window) {
    constexpr int kSteps = 5;
    int height = window.bottom - window.top + 1;
    int width = window.right - window.left + 1;
    int middle_row = window.top + height / 2;
    int middle_col = window.left + width / 2;
    // Stops one step short: the full size appears when open_window has added the real window. For
    // 10 rows by 40 columns, step 1 has half sizes 1 and 4, a box of 3 by 9, and step 4 has 4 and
    // 16, a box of 9 by 33.
    for (int step = 1; step < kSteps; ++step) {
        // Works on a copy, so the real window's bounds and cells are untouched. fill_interior then
        // sizes the copy's frame to its new bounds.
        Window frame = window;
        int half_rows = std::max(1, height * step / kSteps / 2);
        int half_cols = std::max(1, width * step / kSteps / 2);
        frame.top = middle_row - half_rows;
        frame.bottom = middle_row + half_rows;
        frame.left = middle_col - half_cols;
        frame.right = middle_col + half_cols;
        frame.shadow = false;
        frame.bordered = true;
        // A borderless window grows as a single-line box, since a border style of none would draw
        // only blanks here.
        frame.style = window.style == kBorderNone ? kBorderSingle : window.style;
        fill_interior(frame);
        refresh_screen(&frame);
        pause_ms(20);
    }
}

}  // namespace

int last_error() { return kit().error; }

int init_text_windows_headless(int rows, int columns) {
    Kit& k = kit();
    // Drops windows, saved screens and fed keys, and handles start from 1 again. Tests must
    // therefore call feed_keys after this, not before.
    k = Kit{};
    k.started = true;
    k.headless = true;
    k.rows = rows;
    k.columns = columns;
    k.base.reset(rows, columns, {' ', 0x07});
    return 0;
}

void feed_keys(const std::vector<int>& keys) {
    kit().fed_keys.insert(kit().fed_keys.end(), keys.begin(), keys.end());
}

int init_text_windows() {
    Kit& k = kit();
    // A repeated call must not reach the reset below, which would discard the open windows. A
    // headless kit is replaced by a terminal one.
    if (k.started && !k.headless) return 0;
    k = Kit{};
    int rows = 0;
    int columns = 0;
    if (!terminal_start(rows, columns)) terminate_program(1);
    // Set only once the terminal is up; until then refresh_screen and show_pending_frame do
    // nothing.
    k.started = true;
    k.rows = rows;
    k.columns = columns;
    k.base.reset(rows, columns, {' ', 0x07});
    refresh_screen();
    return 0;
}

int screen_rows() { return kit().rows; }
int screen_columns() { return kit().columns; }

int open_window(int top, int left, int bottom, int right, int style, uint8_t border_attribute,
                uint8_t text_attribute) {
    Kit& k = kit();
    if (!k.started) return fail(kWindowErrorNotStarted);
    // The grow bit only asks for the animation. It is stripped so that the stored style can be
    // compared directly with the border styles.
    int base_style = style & ~kBorderGrow;
    bool bordered = base_style != kBorderNone;
    // A border needs at least 2 rows and 2 columns, which leaves an empty interior; a borderless
    // window may be a single cell. The check comes before a handle is taken, so a refused call
    // uses up no number.
    if (bottom < top || right < left || (bordered && (bottom - top < 1 || right - left < 1)))
        return fail(kWindowErrorBadArgument);
    auto window = std::make_unique<Window>();
    window->handle = k.next_handle++;
    window->layer = k.next_layer++;
    window->top = top;
    window->left = left;
    window->bottom = bottom;
    window->right = right;
    window->style = base_style;
    window->bordered = bordered;
    window->border_attribute = border_attribute;
    window->text_attribute = text_attribute;
    fill_interior(*window);
    // Runs before the window joins the list; otherwise the full-size window would already show
    // beneath the growing box.
    if ((style & kBorderGrow) != 0 && !k.headless) grow_frame(*window);
    int handle = window->handle;
    k.windows.push_back(std::move(window));
    k.activation.push_back(handle);
    refresh_screen();
    return handle;
}

int open_window_centered(int center_bits, int top, int left, int bottom, int right, int style,
                         uint8_t border_attribute, uint8_t text_attribute) {
    if ((center_bits & kCenterVertical) != 0) {
        // This is one less than the number of rows, as the bounds are inclusive. On 25 rows,
        // bounds 0 to 9 give height 9, top (25 - 9 - 1) / 2 = 7 and bottom 16, still 10 rows.
        int height = bottom - top;
        top = (screen_rows() - height - 1) / 2;
        bottom = top + height;
    }
    if ((center_bits & kCenterHorizontal) != 0) {
        int width = right - left;
        left = (screen_columns() - width - 1) / 2;
        right = left + width;
    }
    return open_window(top, left, bottom, right, style, border_attribute, text_attribute);
}

int close_window() {
    Kit& k = kit();
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    // Copied out because erasing the window below frees it, while the predicate still needs the
    // handle.
    int handle = window->handle;
    k.activation.pop_back();
    std::erase_if(k.windows, [&](const auto& w) { return w->handle == handle; });
    refresh_screen();
    return 0;
}

// Moves only the focus: the window keeps its place in the stack and may stay covered by others.
int activate_window(int handle) {
    Kit& k = kit();
    if (find_window(handle) == nullptr) return fail(kWindowErrorNoWindow);
    // Each handle must stand in the list once. close_window pops a single entry, so a duplicate
    // would later name a window that is gone.
    std::erase(k.activation, handle);
    k.activation.push_back(handle);
    refresh_screen();
    return 0;
}

int set_window_shadow(bool on, uint8_t attribute) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    window->shadow = on;
    window->shadow_attribute = attribute;
    refresh_screen();
    return 0;
}

int set_border_style(int style) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    // A window opened without a border has no ring to draw on, and adding one would move its
    // interior, so the call succeeds without effect.
    if (!window->bordered) return 0;
    window->style = style;
    draw_border(*window, style);
    refresh_screen();
    return 0;
}

// Text is laid over what the edge already holds, so the rest of a longer earlier title remains
// unless an empty text is passed first. That redraws the whole ring, both edges included.
int set_border_title(const std::string& text, int edge, int column, uint8_t attribute) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    if (!window->bordered || (edge != 0 && edge != 1)) return fail(kWindowErrorBadArgument);
    if (text.empty()) {
        draw_border(*window, window->style);
    } else {
        int row = edge == 0 ? 0 : window->frame.rows - 1;
        // Between the corners only.
        for (size_t i = 0; i < text.size(); ++i) {
            int col = column + static_cast<int>(i);
            // In a frame 10 columns wide, "Help" at column 7 leaves only H and e in columns 7 and
            // 8; column 9 is the corner.
            if (col >= 1 && col < window->frame.columns - 1)
                window->frame.at(row, col) = {static_cast<uint8_t>(text[i]), attribute};
        }
    }
    refresh_screen();
    return 0;
}

WindowInfo active_window_info() {
    Window* window = active_window();
    if (window == nullptr) return {};
    return {window->handle, window->top + window->inset(), window->left + window->inset(),
            window->bottom - window->inset(), window->right - window->inset()};
}

int print_at(int row, int col, uint8_t attribute, const std::string& text) {
    return write_interior(row, col, attribute, text);
}

int window_internal::print_selection(int row, int col, uint8_t attribute, const std::string& text) {
    return write_interior(row, col, attribute, text, true);
}

int print_centered(int row, uint8_t attribute, const std::string& text) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    int width = window->interior_columns();
    int length = static_cast<int>(text.size());
    // Returns success before the row is looked at, so too wide a text reports no error even for a
    // bad row.
    if (length > width) return 0;
    // The halves are rounded separately: width 10 and length 3 give 5 - 1 = 4, where (10 - 3) / 2
    // would give 3.
    return write_interior(row, width / 2 - length / 2, attribute, text);
}

int move_cursor(int row, int col) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    if (row < 0 || col < 0 || row >= window->interior_rows() || col >= window->interior_columns())
        return fail(kWindowErrorBadArgument);
    window->cursor_row = row;
    window->cursor_col = col;
    refresh_screen();
    return 0;
}

int print_centered_line(const std::string& text) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    // A row filled earlier is left only now, when more output really comes. The last row can thus
    // be filled without scrolling the top one away.
    if (window->cursor_col >= window->interior_columns()) cursor_new_line(*window);
    if (print_centered(window->cursor_row, window->text_attribute, text) != 0) return -1;
    // At the end of the row: the next output starts a new one (scrolling only then).
    window->cursor_col = window->interior_columns();
    refresh_screen();
    return 0;
}

int print_wrapped(const std::string& text) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    int width = window->interior_columns();
    if (width <= 0 || window->interior_rows() <= 0) return fail(kWindowErrorBadArgument);
    auto put = [&](char c) {
        // Tested before the write, not after, so a full last row does not scroll until another
        // character follows. It also keeps the cell below within the interior, so its pointer is
        // not null.
        if (window->cursor_col >= width) cursor_new_line(*window);
        *window->interior_cell(window->cursor_row, window->cursor_col) = {static_cast<uint8_t>(c),
                                                                          window->text_attribute};
        ++window->cursor_col;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            cursor_new_line(*window);
            ++i;
            continue;
        }
        if (text[i] == ' ') {
            // A blank at the end of a row is dropped: the next word starts the next row.
            if (window->cursor_col < width) put(' ');
            ++i;
            continue;
        }
        size_t end = text.find_first_of(" \n", i);
        if (end == std::string::npos) end = text.size();
        int length = static_cast<int>(end - i);
        // With width 10 and the cursor at 6, a 4-letter word ends exactly at the edge and stays,
        // while a 5-letter one moves down. At column 0 no new line is made, which would leave an
        // empty row; a word longer than the width is then split by put.
        if (window->cursor_col > 0 && window->cursor_col + length > width) cursor_new_line(*window);
        for (; i < end; ++i) put(text[i]);
    }
    refresh_screen();
    return 0;
}

int print_formatted(const char* format, ...) {
    char text[260];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Only a formatting error is negative. For a longer text vsnprintf returns the full length
    // wanted, which is accepted here, and the first 259 characters are printed.
    if (length < 0) return fail(kWindowErrorBadArgument);
    return print_wrapped(text);
}

int draw_separator(int row, int col, int length, int style, uint8_t attribute) {
    Window* window = active_window();
    if (window == nullptr) return fail(kWindowErrorNoWindow);
    if (row < 0 || row >= window->interior_rows()) return fail(kWindowErrorBadArgument);
    bool double_line = style == kBorderDouble;
    uint8_t line = double_line ? 0xCD : 0xC4;
    std::string text(static_cast<size_t>(std::max(length, 0)), static_cast<char>(line));
    write_interior(row, col, attribute, text);
    if (window->bordered && length > 0) {
        // The frame counts its top border as row 0, so interior row 0 is frame row 1.
        int frame_row = row + 1;
        if (col <= 0)
            window->frame.at(frame_row, 0) = {double_line ? uint8_t(0xC6) : uint8_t(0xC3),
                                              attribute};
        // With 20 interior columns, a line from 5 over 15 cells reaches 20 and joins the right
        // side only. The tee's shape follows the style of the line, not that of the window's
        // border.
        if (col + length >= window->interior_columns())
            window->frame.at(frame_row, window->frame.columns - 1) = {
                double_line ? uint8_t(0xB5) : uint8_t(0xB4), attribute};
    }
    // write_interior may already have sent a frame without the tees, so the change has to be
    // marked again.
    refresh_screen();
    return 0;
}

int clear_screen(uint8_t attribute) {
    Kit& k = kit();
    if (!k.started) return fail(kWindowErrorNotStarted);
    // A blank layer over everything: the windows beneath keep their cells, so that
    // restore_screen can bring them back and closing them still works.
    bool top_is_blank_layer = !k.windows.empty() && k.windows.back()->handle == 0;
    // A blank layer already on top is refilled instead of stacking another. New layers are not
    // added to the activation list, so the active window stays active beneath.
    if (!top_is_blank_layer) {
        auto layer = std::make_unique<Window>();
        layer->layer = k.next_layer++;
        layer->bottom = k.rows - 1;
        layer->right = k.columns - 1;
        layer->style = kBorderNone;
        layer->bordered = false;
        k.windows.push_back(std::move(layer));
    }
    Window& layer = *k.windows.back();
    layer.text_attribute = attribute;
    fill_interior(layer);
    refresh_screen();
    return 0;
}

// Searches from the top down by outer bounds, borders included. Shadows are ignored: a cell under
// one belongs to the layer beneath and is recoloured again when composed. The pointer lasts only
// until that layer is refilled or removed.
ScreenCell* window_internal::visible_cell(int row, int col) {
    Kit& k = kit();
    for (auto it = k.windows.rbegin(); it != k.windows.rend(); ++it) {
        Window& window = **it;
        if (row >= window.top && row <= window.bottom && col >= window.left && col <= window.right)
            return &window.frame.at(row - window.top, col - window.left);
    }
    return k.base.contains(row, col) ? &k.base.at(row, col) : nullptr;
}

int print_on_screen(int row, int col, uint8_t attribute, const std::string& text) {
    if (!kit().started) return fail(kWindowErrorNotStarted);
    // The layer is looked up for each character, so text crossing a window's edge is split between
    // the window and what lies beside it. The part in a window vanishes when that window closes.
    for (size_t i = 0; i < text.size(); ++i)
        if (ScreenCell* cell = visible_cell(row, col + static_cast<int>(i)))
            *cell = {static_cast<uint8_t>(text[i]), attribute};
    refresh_screen();
    return 0;
}

int save_screen() {
    Kit& k = kit();
    if (!k.started) return fail(kWindowErrorNotStarted);
    ScreenSave save{k.base, {}};
    // Copies whole windows, so closing or changing one later does not touch the save. The
    // activation list and the hidden-cursor flag are not kept.
    for (const auto& window : k.windows) save.layers.push_back(*window);
    k.saved_screens.push_back(std::move(save));
    return 0;
}

int restore_screen() {
    Kit& k = kit();
    if (k.saved_screens.empty()) return fail(kWindowErrorBadArgument);
    ScreenSave save = std::move(k.saved_screens.back());
    k.saved_screens.pop_back();
    k.base = std::move(save.base);
    // Matches by layer number because blank layers all share handle 0. If layers 1 and 2 were
    // saved, then a blank 3 and a window 4 added, the restore removes 3, resets 1 and 2 and leaves
    // 4 alone.
    auto saved_layer = [&](int layer) -> const Window* {
        for (const Window& window : save.layers)
            if (window.layer == layer) return &window;
        return nullptr;
    };
    // Blank layers laid since are lifted; windows kept put back their cells. Windows opened
    // since stay as they are, those closed since stay closed.
    std::erase_if(k.windows, [&](const auto& window) {
        return window->handle == 0 && saved_layer(window->layer) == nullptr;
    });
    // The assignment brings back the window's cursor, shadow, style and title along with its text.
    // Stacking order and activation stay as they are now.
    for (auto& window : k.windows)
        if (const Window* saved = saved_layer(window->layer)) *window = *saved;
    refresh_screen();
    return 0;
}

ScreenCell screen_cell(int row, int col) {
    // Composes the entire screen for one cell, so a caller reading many cells does better to call
    // compose once. Places off the screen give a default cell.
    CellGrid screen = compose();
    return screen.contains(row, col) ? screen.at(row, col) : ScreenCell{};
}

int hide_cursor() {
    // Works before the services are started, but the init functions replace the Kit and with it
    // this flag.
    kit().cursor_hidden = true;
    refresh_screen();
    return 0;
}

int show_cursor() {
    kit().cursor_hidden = false;
    refresh_screen();
    return 0;
}

int get_key() {
    Kit& k = kit();
    if (!k.started) return fail(kWindowErrorNotStarted);
    if (k.headless) {
        // No key can arrive later in a headless run, so the test is stopped here rather than left
        // waiting.
        if (k.fed_keys.empty()) {
            std::fputs("get_key: no key left in a headless test\n", stderr);
            std::abort();
        }
        int key = k.fed_keys.front();
        k.fed_keys.pop_front();
        return key;
    }
    // Marks a frame pending even if nothing changed, and the next call writes it if the interval
    // held it back. The screen is thus current before the wait for a key begins.
    refresh_screen();
    show_pending_frame();
    return terminal_read_key();
}

void flush_screen() { show_pending_frame(); }

void update_screen_if_due() {
    Kit& k = kit();
    // The pending flag is tested first, so calls in a tight loop do not even read the clock while
    // nothing has changed.
    if (k.frame_pending && frame_interval_passed()) show_pending_frame();
}

}  // namespace wf
