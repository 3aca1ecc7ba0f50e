// Runs a program in a pseudo-terminal and reads its screen back as a user sees it: the output
// goes through libvterm, the test sends keys and looks at the cells.
//
//     wf::term::Terminal t;                         // 80 x 25
//     ASSERT_TRUE(t.start({"--drive", "C=" + dir, disk}));   // runs WF_BINARY
//     ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
//     EXPECT_EQ(t.attribute(2, 30), 0x17);          // PC attribute of a cell
//     t.send_key("Enter");
//     EXPECT_EQ(t.wait_exit(), 0);
//
// The child gets TERM=xterm-256color and the C.UTF-8 locale; LINES, COLUMNS and NO_COLOR are
// removed from its environment unless the test sets them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace wf::term {

inline constexpr int kDefaultTimeoutMs = 10000;

struct Cell {
    char32_t character = ' ';  // Unicode; ' ' for an empty cell
    int cp437 = ' ';           // the code page 437 byte that shows it, -1 when none
    int foreground = 7;        // colour index 0-255 (ANSI order); 7 for the default
    int background = 0;        // colour index 0-255 (ANSI order); 0 for the default
    bool bold = false;
    bool reverse = false;
};

struct Options {
    int rows = 25;
    int columns = 80;
    std::string working_directory;  // empty: the test's own
    // NAME=VALUE pairs set in the child after the defaults (may override TERM, LANG, ...).
    std::vector<std::pair<std::string, std::string>> environment;
};

class Terminal {
  public:
    explicit Terminal(Options options = {});
    Terminal(int rows, int columns) : Terminal(Options{rows, columns, {}, {}}) {}
    ~Terminal();  // kills and reaps a child that still runs
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Runs the wrenfold program (WF_BINARY) with the arguments.
    bool start(const std::vector<std::string>& arguments);
    // Runs any program (path searched in PATH when it has no slash).
    bool start_program(const std::string& program, const std::vector<std::string>& arguments);
    // Runs body in a forked child of the test process on the terminal; its return value is
    // the exit status. For driving the window services directly.
    bool start_function(const std::function<int()>& body);

    // Input. Text is sent as UTF-8 as typed. Key names: Enter, Escape, Tab, ShiftTab,
    // Backspace, Space, Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete, F1-F10,
    // CtrlEnter.
    void send_text(std::string_view text);
    void send_key(std::string_view name);

    // Reads output until the text appears anywhere on the screen (or at the row), the
    // child ends, or the time is up. The text is UTF-8 as the screen shows it. Once it is
    // there, the rest of the frame that brought it is read too (output pauses for 30 ms).
    bool wait_for_text(std::string_view text, int timeout_ms = kDefaultTimeoutMs);
    bool wait_for_text_at(int row, std::string_view text, int timeout_ms = kDefaultTimeoutMs);
    // Waits until the text is gone from the screen.
    bool wait_for_text_gone(std::string_view text, int timeout_ms = kDefaultTimeoutMs);
    // Reads output until none has come for quiet_ms (bounded by timeout_ms).
    void settle(int quiet_ms = 150, int timeout_ms = kDefaultTimeoutMs);

    // The screen as rendered so far.
    Cell cell(int row, int col) const;
    std::string row_text(int row) const;   // UTF-8, trailing blanks kept
    std::string row_cp437(int row) const;  // code page 437 bytes ('?' for unknown glyphs)
    std::string screen_text() const;       // all rows, one per line: for failure messages
    // The column at which the UTF-8 text starts in the row (from column from on), or -1.
    int column_of(int row, std::string_view text, int from = 0) const;
    // The first row that shows the UTF-8 text, or -1.
    int row_of(std::string_view text) const;
    // The PC attribute (background * 16 + foreground) the cell's colours stand for; the
    // bright colours (indexes 8-15, or bold with an index below 8) give 8-15.
    int attribute(int row, int col) const;
    bool cursor_visible() const { return cursor_visible_; }
    // Whether the program shows the alternate screen (a full-screen program that has not left).
    bool alternate_screen() const { return alternate_screen_; }
    std::pair<int, int> cursor() const { return {cursor_row_, cursor_col_}; }

    // Sends a signal to the child.
    void send_signal(int signal_number);
    // The device name of the terminal's slave side ("/dev/pts/N"), for `stty -F`; it stays
    // open for as long as this object lives. Empty before start.
    std::string device_name() const;
    // Changes the terminal size, as a user resizing the window (SIGWINCH to the child).
    void resize(int rows, int columns);

    // Waits for the child to end; its exit status, 128 + signal when a signal ended it, or
    // -1 when the time ran out.
    int wait_exit(int timeout_ms = kDefaultTimeoutMs);
    bool running();
    // The child's process id (-1 before start).
    pid_t pid() const { return child_; }
    // Everything the child wrote, for tests of output outside the screen.
    const std::string& output() const { return output_; }

    int rows() const { return options_.rows; }
    int columns() const { return options_.columns; }

  private:
    bool launch(const std::function<void()>& child);
    bool pump(int timeout_ms);  // feeds output that comes within timeout_ms; false at EOF
    template <typename Pred>
    bool wait_until(Pred pred, int timeout_ms);
    void write_input(std::string_view bytes);
    friend struct VtermCallbacks;

    Options options_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t child_ = -1;
    int exit_status_ = -1;
    bool eof_ = false;
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    std::string output_;
};

}  // namespace wf::term
