// Text window services: overlapping windows with borders and shadows, text output, bar menus,
// data-entry forms and key input, over curses.
//
// Coordinates count from 0; inside a window from its interior's top-left cell. Attributes are
// PC text attribute bytes (background * 16 + foreground). All text is code page 437 bytes.
// Operations return 0, or -1 with last_error() set; opening a window returns its handle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/text.h"
#include "ui/keys.h"
#include "ui/screen_cells.h"

namespace wf {

// Codes of last_error().
inline constexpr int kWindowErrorEscape = 1;       // the user pressed Escape
inline constexpr int kWindowErrorNoWindow = 2;     // no such window, or no window is active
inline constexpr int kWindowErrorBadArgument = 3;  // bad bounds or row, no menu/form begun...
inline constexpr int kWindowErrorNotStarted = 4;   // init_text_windows has not run

int last_error();

// Centre bits of open_window_centered.
inline constexpr int kCenterHorizontal = 1;
inline constexpr int kCenterVertical = 2;
inline constexpr int kCenterBoth = 3;

// Starts curses on the terminal, once, before any other window operation. A terminal smaller
// than 80 x 25 (or no terminal at all) ends the program here with a message on standard error
// and exit status 1. The terminal is restored at every exit, fatal errors and signals included,
// and around the programs the installer runs.
int init_text_windows();

// Starts the window services without a terminal, on an in-memory screen of the given size:
// for tests. get_key then reads the keys given to feed_keys and aborts when none is left.
int init_text_windows_headless(int rows, int columns);
void feed_keys(const std::vector<int>& keys);

// Gives the terminal back (curses ended, cursor shown); idempotent. Runs at exit by itself.
void shutdown_text_windows();
// Hands the terminal to another program and takes it back, redrawing everything.
void suspend_text_windows();
void resume_text_windows();

int screen_rows();
int screen_columns();

// True when the terminal shows no colours (it has none, or NO_COLOR is set); the display then
// counts as monochrome (video mode 7) unless the machine settings name a video kind.
bool terminal_is_monochrome();

// Opens a window with the outer bounds given (inclusive, border included), saves what lies
// beneath and makes it the active window. Returns its handle (1, 2, ...) or -1. A window that
// reaches beyond the screen shows the part on the screen.
int open_window(int top, int left, int bottom, int right, int style, uint8_t border_attribute,
                uint8_t text_attribute);
// As open_window; bit kCenterVertical moves the window to top = (rows - (bottom - top) - 1) / 2,
// bit kCenterHorizontal to left = (columns - (right - left) - 1) / 2, keeping its size.
int open_window_centered(int center_bits, int top, int left, int bottom, int right, int style,
                         uint8_t border_attribute, uint8_t text_attribute);
// Closes the active window and its shadow, restoring what lay beneath; the window that was
// active before it becomes active again.
int close_window();
int activate_window(int handle);

// A shadow two columns to the right and one row below the active window: the characters
// beneath stay, their attribute becomes the shadow's.
int set_window_shadow(bool on, uint8_t attribute);
int set_border_style(int style);
// Writes text into the top (edge 0) or bottom (edge 1) border of the active window at the
// given column of the frame, between the corners; an empty text redraws the border plain.
int set_border_title(const std::string& text, int edge, int column, uint8_t attribute);

struct WindowInfo {
    int handle = 0;
    // Interior bounds in screen cells, inclusive.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};
// The active window; handle 0 when there is none.
WindowInfo active_window_info();

// Text output into the active window's interior. print_at writes at (row, col), cut at the
// right edge. print_centered starts at column width / 2 - length / 2 and writes nothing when the
// text is wider than the interior.
int print_at(int row, int col, uint8_t attribute, const std::string& text);
int print_centered(int row, uint8_t attribute, const std::string& text);
// The window's cursor, where the following three write in its text attribute.
int move_cursor(int row, int col);
// Centred on the cursor row; output that follows starts on the next row.
int print_centered_line(const std::string& text);
// From the cursor on, breaking lines at blanks (a line feed breaks too; a word longer than the
// width is broken at the edge) and scrolling the interior up at its bottom.
int print_wrapped(const std::string& text);
// printf-style into a text of at most 259 characters, then written as print_wrapped does.
int print_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A horizontal line on an interior row, from col over length cells, style 0 single, 1 double.
// Where it meets a side border of the window the border gets a tee, so the line joins it.
int draw_separator(int row, int col, int length, int style, uint8_t attribute);

// Whole-screen output, outside any window: clear_screen blanks the whole screen in the
// attribute (windows opened later lie on the blank screen; those open stay open beneath it);
// print_on_screen writes over whatever is visible at (row, col).
int clear_screen(uint8_t attribute);
int print_on_screen(int row, int col, uint8_t attribute, const std::string& text);
// A stack of screen copies: restore_screen puts back what the latest save_screen saw, lifting
// the clear_screen blanks since and giving every window still open its cells of then. Windows
// opened since stay on top as they are.
int save_screen();
int restore_screen();

// The cell at a place of the screen as it is shown (windows, shadows and all): for tests and for
// code that must read the screen back.
ScreenCell screen_cell(int row, int col);

// Bar menus in the active window. Menu kinds: 1 one row (Left and Right move the bar), 0 one
// column (Up and Down move it); the bar wraps around at either end. Enter or an item's quick
// character (either case) returns its tag; Escape returns 0 with last_error kWindowErrorEscape.
inline constexpr int kMenuVertical = 0;
inline constexpr int kMenuHorizontal = 1;
int begin_menu(int count);
int add_menu_item(int row, int col, const std::string& text, char quick_character, int tag);
// initial_tag selects the item the bar starts on. An item's quick character is shown in
// quick_attribute; unselectable_attribute serves items with tag 0, which the bar skips.
int end_menu(int initial_tag, int kind, uint8_t text_attribute, uint8_t quick_attribute,
             uint8_t unselectable_attribute, uint8_t bar_attribute);
int run_menu();

// Forms in the active window. Field flags:
inline constexpr unsigned kFieldRequired = 1;     // may not be left blank when the form ends
inline constexpr unsigned kFieldProtected = 2;    // shown, skipped by the cursor
inline constexpr unsigned kFieldTrimmed = 4;      // trailing blanks removed when stored
inline constexpr unsigned kFieldUpperCase = 8;    // letters typed become capitals
inline constexpr unsigned kFieldKeepInside = 16;  // Left/Right never leave the field

// A validator returns 0 to accept the text, nonzero to keep the cursor at the field's start.
using FieldValidator = std::function<int(const std::string& text)>;
using FieldHook = std::function<void()>;
// Reads the next key for the form (get_key by default); it may translate keys.
using FormKeyReader = std::function<int()>;

int begin_form(uint8_t field_attribute, uint8_t edit_attribute, int count);
// picture: "A" one letter; n times "F" n file-name characters (printable, not blank nor
// * ? ; , = + < > | / [ ] "); "<...>" one of the characters between the angle brackets. The
// field is as wide as the picture allows characters. The buffer must outlive read_form, which
// stores the edited text into it only when the form is completed.
int add_field(int row, int col, std::string& buffer, const std::string& picture, unsigned flags,
              int tag, FieldValidator validator);
// Hooks of the field added last, run when the cursor enters and leaves it.
int set_field_hooks(FieldHook on_enter, FieldHook on_leave);
// The key reader of the form (empty: get_key); when last_key is given, every key the form read
// is stored there (the key that ended the reading is the last one).
int set_form_key_hooks(FormKeyReader reader, int* last_key);
// Edits the fields from the field at index start (0 is the first added). Enter, Tab, Down go to
// the next field, Shift-Tab, Up back. Enter on the last field or Ctrl-Enter validates every
// changed or marked field and checks required ones (the cursor goes to the first that fails),
// stores all texts and returns the tag of the current field. Escape puts every field back as
// it was and returns -1 with last_error kWindowErrorEscape. Left/Right move within the text,
// Home/End to its ends, Insert toggles insert mode (overtyping is the default), Delete and
// Backspace remove characters.
int read_form(int start);
// For hooks and key readers while read_form runs: the current field's tag (0 when no form is
// being read) and its text as edited so far; mark_current_field makes it count as changed.
int current_field_tag();
std::string current_field_text();
void mark_current_field();

// The terminal is written at most once a frame interval (20 ms) while the screen changes faster
// than that; what it does not show yet goes out before every key read, pause and hand-over of
// the terminal, and at exit. flush_screen writes it now: before a wait of the caller's own.
void flush_screen();
// For long work without screen calls (per buffer of a copy, per block of extracted data): writes
// what the terminal does not show yet once its frame interval has passed. Cheap otherwise.
void update_screen_if_due();

// Waits for a key and returns its PC code (see ui/keys.h). A change of the terminal's size is
// no key: the screen is redrawn and the wait goes on.
int get_key();
int hide_cursor();
int show_cursor();

}  // namespace wf
