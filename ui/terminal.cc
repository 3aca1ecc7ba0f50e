// The curses side of the window services: starting and restoring the terminal, showing the
// screen model with PC attributes in code page 437, and reading keys as PC key codes.
#include <curses.h>
#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

#include "dos/programs.h"
#include "platform/code_page.h"
#include "platform/machine_probes.h"
#include "platform/process.h"
#include "platform/system.h"
#include "ui/window.h"
#include "ui/window_state.h"

namespace wf {

namespace window_internal {

namespace {

constexpr int kMinimumRows = 25;
constexpr int kMinimumColumns = 80;

// Keys that terminals send as sequences curses does not know by name. Their codes lie well
// above those curses gives the extended keys of a terminfo entry (KEY_MAX + 1 on, one per key
// such as kcbt2), which they must not meet.
constexpr int kCursesCtrlEnter = KEY_MAX + 0x1000;
// The numeric keypad in application mode sends ESC O and a letter for each key; these give
// the characters the keys are labelled with.
constexpr std::string_view kKeypadLetters = "pqrstuvwxynkmjo";
constexpr std::string_view kKeypadCharacters = "0123456789.+-*/";
constexpr int kCursesKeypadBase = kCursesCtrlEnter + 1;
// How long an Escape waits for the rest of a key sequence, in curses and after it.
constexpr int kEscapeDelayMs = 25;
constexpr int kKeyWaitPieceMs = 500;

struct Terminal {
    SCREEN* screen = nullptr;
    bool active = false;  // curses owns the terminal (not ended nor suspended)
    bool utf8 = false;
    bool colour = false;
    bool full_colour = false;  // 16 colours and a pair for each of the 256 attributes
    bool pairs_made[256] = {};
    CellGrid shown;  // what the terminal shows, to send only the changes
};

Terminal& terminal() {
    static Terminal instance;
    return instance;
}

// PC colour order to curses colour numbers.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

attr_t curses_attributes(ScreenCell cell, short& pair) {
    Terminal& t = terminal();
    const uint8_t attribute = cell.attribute;
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    pair = 0;
    if (!t.colour) {
        // Light backgrounds show reversed, bright foregrounds bold; the selection is always
        // reversed, as a script's colours for it may differ from the window's only in hue.
        attr_t result = A_NORMAL;
        if ((background & 7) == 7 || cell.selected) result |= A_REVERSE;
        if ((foreground & 8) != 0) result |= A_BOLD;
        return result;
    }
    // All 16 x 16 attributes each get a pair where the terminal has 16 colours and the pairs
    // for them; otherwise the eight-colour form, bright foregrounds bold, with grey on black
    // as pair 0.
    attr_t result = A_NORMAL;
    short curses_foreground = kPcToCurses[foreground & 7];
    short curses_background = kPcToCurses[background & 7];
    int index = 0;
    if (t.full_colour) {
        if ((foreground & 8) != 0) curses_foreground = static_cast<short>(curses_foreground + 8);
        if ((background & 8) != 0) curses_background = static_cast<short>(curses_background + 8);
        index = attribute + 1;
    } else {
        if ((foreground & 8) != 0) result |= A_BOLD;
        index = (background & 7) * 8 + (7 - (foreground & 7));
    }
    if (index > 0 && index < COLOR_PAIRS && !t.pairs_made[index - 1]) {
        init_pair(static_cast<short>(index), curses_foreground, curses_background);
        t.pairs_made[index - 1] = true;
    }
    if (index >= COLOR_PAIRS) index = 0;
    pair = static_cast<short>(index);
    return result;
}

// Line drawing and shades through the alternate character set, for terminals without UTF-8:
// the code page 437 characters that each alternate-set character stands for.
struct AlternateGlyph {
    std::string_view characters;
    char alternate;  // the letter of the alternate set, as NCURSES_ACS takes it
};
constexpr AlternateGlyph kAlternateGlyphs[] = {
    {"\xC4\xCD", 'q'},
    {"\xB3\xBA", 'x'},
    {"\xDA\xC9\xD5\xD6", 'l'},
    {"\xBF\xBB\xB7\xB8", 'k'},
    {"\xC0\xC8\xD3\xD4", 'm'},
    {"\xD9\xBC\xBD\xBE", 'j'},
    {"\xC3\xC6\xC7\xCC", 't'},
    {"\xB4\xB5\xB6\xB9", 'u'},
    {"\xC2\xCB\xD1\xD2", 'w'},
    {"\xC1\xCA\xCF\xD0", 'v'},
    {"\xC5\xCE\xD7\xD8", 'n'},
    {"\xB0\xB1", 'a'},
    {"\xB2\xDB", '0'},
    {"\x07\xF9\xFA", '~'},
    {"\x18\x1E", '-'},
    {"\x19\x1F", '.'},
    {"\x1A\x10", '+'},
    {"\x1B\x11", ','},
    {"\xF8", 'f'},
    {"\xF1", 'g'},
};

chtype ascii_glyph(uint8_t character) {
    for (const AlternateGlyph& glyph : kAlternateGlyphs)
        if (glyph.characters.find(static_cast<char>(character)) != std::string_view::npos)
            return NCURSES_ACS(glyph.alternate);
    if (character == 0) return ' ';
    return character >= 0x20 && character < 0x7F ? character : '?';
}

void draw_cell(int row, int col, ScreenCell cell) {
    Terminal& t = terminal();
    short pair = 0;
    attr_t attributes = curses_attributes(cell, pair);
    if (t.utf8) {
        wchar_t glyph[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.character)), 0};
        cchar_t wide;
        setcchar(&wide, glyph, attributes, pair, nullptr);
        mvadd_wch(row, col, &wide);
    } else {
        mvaddch(row, col, ascii_glyph(cell.character) | attributes | COLOR_PAIR(pair));
    }
}

bool same_cell(const ScreenCell& a, const ScreenCell& b) {
    return a.character == b.character && a.attribute == b.attribute && a.selected == b.selected;
}

// What a second signal writes before the program ends at once: the terminal's exit from its
// full-screen mode, the cursor shown, the attributes off, a line end.
std::string leave_sequence() {
    std::string sequence;
    for (const char* name : {"rmcup", "cnorm", "sgr0"}) {
        const char* text = tigetstr(name);
        if (text != nullptr && reinterpret_cast<std::intptr_t>(text) != -1) sequence += text;
    }
    return sequence + "\r\n";
}

void restore_terminal() {
    Terminal& t = terminal();
    if (!t.active) return;
    // Whoever looks at the screen when the program leaves or runs another sees its last state.
    show_pending_frame();
    curs_set(1);
    endwin();
    t.active = false;
}

void take_terminal_back() {
    Terminal& t = terminal();
    if (t.screen == nullptr || t.active) return;
    reset_prog_mode();
    refresh();
    t.active = true;
    // The other program may have written anywhere: draw everything again.
    t.shown = CellGrid{};
    clearok(stdscr, TRUE);
    refresh_screen();
    show_pending_frame();
}

// A terminal made smaller than the screen during the run shows one line asking for the room
// instead of a clipped screen, until a resize gives the room back and the screen is drawn
// again. A larger one shows the screen at its top left, as a DOS screen in a larger window.
bool show_size_notice() {
    if (LINES >= kMinimumRows && COLS >= kMinimumColumns) return false;
    erase();
    curs_set(0);
    mvaddnstr(0, 0, "enlarge the terminal to 80 x 25", COLS);
    refresh();
    return true;
}

}  // namespace

bool terminal_start(int& rows, int& columns) {
    Terminal& t = terminal();
    // Only the character type: message texts and number formats stay those of the C locale.
    std::setlocale(LC_CTYPE, "");
    if (!standard_input_is_terminal() || !standard_output_is_terminal()) {
        std::fputs(
            "wrenfold: needs a terminal for its screens (standard input and output); "
            "without one, answer in plain lines with --plain or install with "
            "--unattended\n",
            stderr);
        return false;
    }
    std::optional<std::string> type = environment_variable("TERM");
    keep_terminal_for_emergency("");
    t.screen = type && !type->empty() ? newterm(nullptr, stdout, stdin) : nullptr;
    if (t.screen != nullptr) keep_terminal_for_emergency(leave_sequence());
    if (t.screen == nullptr) {
        std::fputs("wrenfold: cannot use this terminal (check TERM)\n", stderr);
        return false;
    }
    set_term(t.screen);
    t.active = true;
    // Windows need a terminal that can place the cursor anywhere ("dumb" ones cannot); -1 is
    // curses' answer for a name that is no string capability.
    const char* cursor_address = tigetstr("cup");
    if (cursor_address == nullptr || reinterpret_cast<std::intptr_t>(cursor_address) == -1) {
        restore_terminal();
        std::fputs("wrenfold: this terminal cannot place the cursor (check TERM)\n", stderr);
        return false;
    }
    if (LINES < kMinimumRows || COLS < kMinimumColumns) {
        int found_rows = LINES;
        int found_columns = COLS;
        restore_terminal();
        std::fprintf(stderr,
                     "wrenfold: the terminal must be at least %d columns by %d rows (it has %d "
                     "by %d)\n",
                     kMinimumColumns, kMinimumRows, found_columns, found_rows);
        return false;
    }
    t.utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(kEscapeDelayMs);
    define_key("\033[27;5;13~", kCursesCtrlEnter);
    define_key("\033[13;5u", kCursesCtrlEnter);
    for (size_t i = 0; i < kKeypadLetters.size(); ++i) {
        char sequence[] = {'\033', 'O', kKeypadLetters[i], '\0'};
        define_key(sequence, kCursesKeypadBase + static_cast<int>(i));
    }
    // NO_COLOR counts when it is set and not empty, as its convention says.
    std::optional<std::string> no_color = environment_variable("NO_COLOR");
    t.colour = has_colors() && (!no_color || no_color->empty());
    if (t.colour) {
        start_color();
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        t.full_colour = COLORS >= 16 && COLOR_PAIRS > 256;
    } else {
        prefer_monochrome_display();
    }
    rows = LINES;
    columns = COLS;
    std::atexit(restore_terminal);
    register_cleanup(restore_terminal);  // signals end the program without atexit
    set_program_run_hooks(suspend_text_windows, resume_text_windows);
    return true;
}

void terminal_show(const CellGrid& screen, int cursor_row, int cursor_col, bool cursor_visible) {
    Terminal& t = terminal();
    if (!t.active) return;
    if (show_size_notice()) {
        t.shown = CellGrid{};  // drawn whole once there is room again
        return;
    }
    bool full = t.shown.rows != screen.rows || t.shown.columns != screen.columns;
    for (int row = 0; row < screen.rows && row < LINES; ++row)
        for (int col = 0; col < screen.columns && col < COLS; ++col) {
            const ScreenCell& cell = screen.at(row, col);
            if (full || !same_cell(cell, t.shown.at(row, col))) draw_cell(row, col, cell);
        }
    t.shown = screen;
    curs_set(cursor_visible ? 1 : 0);
    if (cursor_row < LINES && cursor_col < COLS) move(cursor_row, cursor_col);
    refresh();
}

void terminal_beep() {
    if (terminal().active) beep();
}

void pause_ms(int milliseconds) {
    show_pending_frame();
    napms(milliseconds);
}

namespace {

// The extended keys of terminfo entries that are keys of ours: Shift with a cursor or editing
// key, which the PC keyboard gives the same code as the key alone.
int key_from_extended_name(const char* name) {
    struct NamedKey {
        std::string_view name;
        int key;
    };
    static constexpr NamedKey kNamedKeys[] = {
        {"kcbt2", kKeyShiftTab}, {"kUP", kKeyUp},     {"kDN", kKeyDown},   {"kLFT", kKeyLeft},
        {"kRIT", kKeyRight},     {"kHOM", kKeyHome},  {"kEND", kKeyEnd},   {"kPRV", kKeyPgUp},
        {"kNXT", kKeyPgDn},      {"kIC", kKeyInsert}, {"kDC", kKeyDelete},
    };
    if (name == nullptr) return 0;
    for (const NamedKey& named : kNamedKeys)
        if (named.name == name) return named.key;
    return 0;
}

int key_from_curses(int code) {
    switch (code) {
        case KEY_UP:
            return kKeyUp;
        case KEY_DOWN:
            return kKeyDown;
        case KEY_LEFT:
            return kKeyLeft;
        case KEY_RIGHT:
            return kKeyRight;
        case KEY_HOME:
        case KEY_FIND:  // VT220's names for ESC [ 1 ~ and ESC [ 4 ~
            return kKeyHome;
        case KEY_END:
        case KEY_SELECT:
            return kKeyEnd;
        case KEY_PPAGE:
            return kKeyPgUp;
        case KEY_NPAGE:
            return kKeyPgDn;
        case KEY_IC:
            return kKeyInsert;
        case KEY_DC:
            return kKeyDelete;
        case KEY_BACKSPACE:
            return kKeyBackspace;
        case KEY_ENTER:
            return kKeyEnter;
        case KEY_BTAB:
            return kKeyShiftTab;
        case kCursesCtrlEnter:
            return kKeyCtrlEnter;
        default:
            break;
    }
    if (code >= KEY_F(1) && code <= KEY_F(10)) return kKeyF1 + ((code - KEY_F(1)) << 8);
    if (code > KEY_MAX && code < kCursesCtrlEnter) return key_from_extended_name(keyname(code));
    int keypad = code - kCursesKeypadBase;
    if (keypad >= 0 && keypad < static_cast<int>(kKeypadCharacters.size()))
        return key_for_char(static_cast<uint8_t>(kKeypadCharacters[static_cast<size_t>(keypad)]));
    return 0;
}

int key_from_character(wint_t character) {
    switch (character) {
        case '\r':
            return kKeyEnter;
        case '\n':
            return kKeyCtrlEnter;
        case 0x7F:
        case 0x08:
            return kKeyBackspace;
        default:
            break;
    }
    if (character < 0x80) return key_for_char(static_cast<uint8_t>(character));
    int byte = unicode_to_cp437(static_cast<char32_t>(character));
    return byte < 0 ? 0 : byte;  // characters of the PC set come without a scan code
}

// After an Escape that curses did not take as the start of a key it knows: the rest of a
// sequence that its terminfo entry does not name. What comes after the delay is not part of it.
int read_escape_sequence() {
    std::string after_escape;
    for (;;) {
        wint_t input = 0;
        timeout(kEscapeDelayMs);
        int kind = get_wch(&input);
        timeout(kKeyWaitPieceMs);
        if (kind == ERR) return after_escape.empty() ? kKeyEscape : 0;  // a lone Escape
        if (kind != OK || input >= 0x80) return 0;  // Alt with a key: no key of ours
        after_escape.push_back(static_cast<char>(input));
        EscapeDecoding decoded = decode_escape_sequence(after_escape);
        switch (decoded.kind) {
            case EscapeSequence::Partial:
                continue;
            case EscapeSequence::Key:
                return decoded.key;
            case EscapeSequence::Unknown:
                return 0;
            case EscapeSequence::NotSequence:
                unget_wch(static_cast<wchar_t>(input));
                return kKeyEscape;
        }
    }
}

void handle_resize() {
    Terminal& t = terminal();
    // The screen model keeps its size: drawn whole, or the notice while there is no room.
    t.shown = CellGrid{};
    clear();
    refresh_screen();
    show_pending_frame();
}

}  // namespace

int terminal_read_key() {
    int failures = 0;
    before_user_wait();
    for (;;) {
        wint_t input = 0;
        // A signal ends the program here, at the key loop's safe point; the wait for a key is
        // cut into pieces so that one that came just before it is seen within the piece.
        signal_safe_point();
        const auto waited_from = std::chrono::steady_clock::now();
        timeout(kKeyWaitPieceMs);
        int kind = get_wch(&input);
        if (kind == ERR) {
            signal_safe_point();
            // Input is gone (the terminal hung up) when the read fails at once, again and
            // again: nobody can answer any more.
            const bool at_once =
                std::chrono::steady_clock::now() - waited_from < std::chrono::milliseconds(100);
            failures = at_once ? failures + 1 : 0;
            if (failures > 100) terminate_program(1);
            continue;
        }
        failures = 0;
        int key = 0;
        if (kind == KEY_CODE_YES) {
            if (input == KEY_RESIZE) {
                handle_resize();
                continue;
            }
            key = key_from_curses(static_cast<int>(input));
        } else if (input == 0x1B) {
            key = read_escape_sequence();
        } else {
            key = key_from_character(input);
        }
        if (key != 0) return key;
    }
}

}  // namespace window_internal

using namespace window_internal;

bool terminal_is_monochrome() { return !kit().headless && !terminal().colour; }

void shutdown_text_windows() { restore_terminal(); }

void suspend_text_windows() {
    if (!terminal().active) return;
    def_prog_mode();
    restore_terminal();
}

void resume_text_windows() { take_terminal_back(); }

}  // namespace wf
