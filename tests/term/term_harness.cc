/*
 * Joins a forked child on a pseudo-terminal to a libvterm screen model. Output comes in through
 * pump, which reads the master side, keeps the raw bytes in output_ and feeds them to libvterm;
 * the cell readers then look at the model. Input goes the other way: libvterm encodes named keys
 * and its output callback ends in write_input. There is no reader thread, so new output reaches
 * the screen only while a call pumps, and a test must wait or settle before it looks. One object
 * launches one child, and exit_status_ stays -1 until that child is reaped.
 */
#include "tests/term/term_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "platform/code_page.h"

namespace wf::term {

namespace {

using Clock = std::chrono::steady_clock;

int elapsed_ms(Clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// ANSI colour order to PC colour order (and back: the mapping is its own inverse).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives a PC colour 0-15, or -1 for an RGB colour or a palette index above 15. ANSI 1 becomes 4,
// and both bold ANSI 1 and plain ANSI 9 become 12; bold adds nothing to an index that is bright
// already.
int pc_colour(const VTermColor& colour, bool is_default, int default_value, bool bold) {
    if (is_default) return default_value + (bold ? 8 : 0);
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    int index = colour.indexed.idx;
    if (index >= 16) return -1;
    int pc = kAnsiToPc[index & 7] + (index & 8);
    if (bold && index < 8) pc += 8;
    return pc;
}

// Runs in the child after the fork, so the test process keeps its own environment and directory.
void prepare_child_environment(const Options& options) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("NO_COLOR");
    // Set last, so that a test's values win over the defaults above and can bring back LINES,
    // COLUMNS or NO_COLOR.
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
        _exit(126);
}

}  // namespace

// Stands outside the unnamed namespace because Terminal's friend declaration names
// wf::term::VtermCallbacks; inside it this would be another type without access to the private
// fields.
struct VtermCallbacks {
    // Receives the bytes libvterm produces for the child: encoded keys, and replies to queries
    // found in the child's output.
    static void output(const char* bytes, size_t length, void* user) {
        static_cast<Terminal*>(user)->write_input(std::string_view(bytes, length));
    }
    static int movecursor(VTermPos pos, VTermPos, int, void* user) {
        auto* terminal = static_cast<Terminal*>(user);
        terminal->cursor_row_ = pos.row;
        terminal->cursor_col_ = pos.col;
        return 1;
    }
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE)
            static_cast<Terminal*>(user)->cursor_visible_ = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN)
            static_cast<Terminal*>(user)->alternate_screen_ = value->boolean != 0;
        return 1;
    }
};

namespace {

// The entries go by position. Damage needs no callback, since cells are read from the screen when
// a test asks.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, VtermCallbacks::movecursor, VtermCallbacks::settermprop, nullptr, nullptr,
    nullptr, nullptr,
};

}  // namespace

// libvterm keeps this pointer for its callbacks, which is why the object must not be copied or
// moved.
Terminal::Terminal(Options options) : options_(std::move(options)) {
    vterm_ = vterm_new(options_.rows, options_.columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, VtermCallbacks::output, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // Full-screen programs switch to the alternate screen and back, as in a real terminal.
    vterm_screen_enable_altscreen(screen_, 1);
    // The hard reset comes after the callbacks are set and before the first input, as libvterm
    // needs it to set up the screen.
    vterm_screen_reset(screen_, 1);
}

Terminal::~Terminal() {
    // A status of 0 or more means running() has reaped the child; its process id may belong to
    // another process by then and must not be killed.
    if (child_ > 0 && exit_status_ < 0) {
        kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vterm_);
}

// Shared by the start functions. The callback runs in the child and is not expected to return: if
// it does, as after a failed execvp, the child exits with 127. A second launch on the same object
// is refused.
bool Terminal::launch(const std::function<void()>& child) {
    if (child_ > 0) return false;
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(options_.rows);
    size.ws_col = static_cast<unsigned short>(options_.columns);
    // The size goes in with the fork, so the child finds the right one at its first query.
    pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
        prepare_child_environment(options_);
        child();
        _exit(127);
    }
    child_ = pid;
    // Non-blocking, so that pump can read until nothing is left and write_input notices a full
    // terminal instead of hanging.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool Terminal::start(const std::vector<std::string>& arguments) {
    return start_program(WF_BINARY, arguments);
}

bool Terminal::start_program(const std::string& program,
                             const std::vector<std::string>& arguments) {
    // Capturing by reference is enough: the callback runs before launch returns, in the child's
    // copy of this memory.
    return launch([&] {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
    });
}

bool Terminal::start_function(const std::function<int()>& body) {
    return launch([&] {
        int status = body();
        // _exit does not flush stdio, so buffered output of the body would be lost without this.
        fflush(nullptr);
        _exit(status);
    });
}

// Repeats until the whole text is written, as one write may take just a part. Before launch the
// text is dropped, and an error other than EINTR or EAGAIN drops the rest.
void Terminal::write_input(std::string_view bytes) {
    if (master_ < 0) return;
    while (!bytes.empty()) {
        ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return;
            // The child is not reading: take its output meanwhile so it cannot block on us.
            pump(10);
            continue;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void Terminal::send_text(std::string_view text) { write_input(text); }

// Keys go through libvterm rather than fixed strings, so that their encoding follows the modes the
// program has set, such as application cursor keys.
void Terminal::send_key(std::string_view name) {
    static const std::map<std::string_view, VTermKey> kKeys = {
        {"Enter", VTERM_KEY_ENTER}, {"Escape", VTERM_KEY_ESCAPE},
        {"Tab", VTERM_KEY_TAB},     {"Backspace", VTERM_KEY_BACKSPACE},
        {"Up", VTERM_KEY_UP},       {"Down", VTERM_KEY_DOWN},
        {"Left", VTERM_KEY_LEFT},   {"Right", VTERM_KEY_RIGHT},
        {"Home", VTERM_KEY_HOME},   {"End", VTERM_KEY_END},
        {"PgUp", VTERM_KEY_PAGEUP}, {"PgDn", VTERM_KEY_PAGEDOWN},
        {"Insert", VTERM_KEY_INS},  {"Delete", VTERM_KEY_DEL},
    };
    if (name == "Space") {
        write_input(" ");
    } else if (name == "CtrlEnter") {
        // A line feed, which the program can tell from the carriage return that Enter sends.
        write_input("\n");
    } else if (name == "ShiftTab") {
        vterm_keyboard_key(vterm_, VTERM_KEY_TAB, VTERM_MOD_SHIFT);
    } else if (name.size() >= 2 && name[0] == 'F' &&
               name.substr(1).find_first_not_of("0123456789") == std::string_view::npos) {
        // "F10" gives function key 10; a name such as "F" or "Foo" fails the digit test and is
        // typed as text.
        vterm_keyboard_key(vterm_,
                           static_cast<VTermKey>(
                               VTERM_KEY_FUNCTION(std::atoi(std::string(name.substr(1)).c_str()))),
                           VTERM_MOD_NONE);
    } else if (auto found = kKeys.find(name); found != kKeys.end()) {
        vterm_keyboard_key(vterm_, found->second, VTERM_MOD_NONE);
    } else {
        write_input(name);  // not a key name: typed as it stands
    }
    // A lone Escape is told from the start of a key sequence by a pause: keep it apart from
    // whatever the test sends next.
    if (name == "Escape") settle(60, 300);
}

// True when bytes were read. False means a quiet timeout, an interrupted poll or the end of
// output, so callers that must tell these apart look at eof_.
bool Terminal::pump(int timeout_ms) {
    if (master_ < 0 || eof_) return false;
    struct pollfd poller = {master_, POLLIN, 0};
    int ready = poll(&poller, 1, timeout_ms);
    if (ready <= 0) return false;
    bool got = false;
    char buffer[8192];
    // Drains what is there: the loop ends at EAGAIN or at the end of output, and bytes read before
    // the end still count.
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
            vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        eof_ = true;  // EIO once every holder of the slave side has gone
        break;
    }
    return got;
}

template <typename Pred>
bool Terminal::wait_until(Pred pred, int timeout_ms) {
    auto start = Clock::now();
    for (;;) {
        // Tested before any reading, so a condition that holds already needs no new output.
        if (pred()) {
            // The program writes a frame in several pieces: what it waits with is the whole
            // frame, not the piece that brought the text.
            settle(30, 1000);
            return true;
        }
        int left = timeout_ms - elapsed_ms(start);
        // The last pump may have brought the text along with the end of output, hence one more
        // look before giving up.
        if (left <= 0 || eof_ || master_ < 0) return pred();
        pump(std::min(left, 50));
    }
}

bool Terminal::wait_for_text(std::string_view text, int timeout_ms) {
    return wait_until([&] { return screen_text().find(text) != std::string::npos; }, timeout_ms);
}

bool Terminal::wait_for_text_at(int row, std::string_view text, int timeout_ms) {
    return wait_until([&] { return row_text(row).find(text) != std::string::npos; }, timeout_ms);
}

// Succeeds at once when the text is not on the screen to begin with, so wait for it to appear
// first.
bool Terminal::wait_for_text_gone(std::string_view text, int timeout_ms) {
    return wait_until([&] { return screen_text().find(text) == std::string::npos; }, timeout_ms);
}

// Each pump that brings output starts a new quiet period; the first one without output ends the
// loop.
void Terminal::settle(int quiet_ms, int timeout_ms) {
    auto start = Clock::now();
    while (elapsed_ms(start) < timeout_ms && pump(quiet_ms)) {
    }
}

// A position outside the screen gives the default blank cell, not an error.
Cell Terminal::cell(int row, int col) const {
    Cell result;
    VTermScreenCell raw;
    if (row < 0 || col < 0 || row >= options_.rows || col >= options_.columns ||
        !vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw))
        return result;
    // 0 is a cell nothing was written to and 0xFFFFFFFF the right half of a wide character; both
    // stay a blank.
    if (raw.chars[0] != 0 && raw.chars[0] != 0xFFFFFFFFu) result.character = raw.chars[0];
    result.cp437 = wf::unicode_to_cp437(result.character);
    result.bold = raw.attrs.bold;
    result.reverse = raw.attrs.reverse;
    result.foreground = VTERM_COLOR_IS_DEFAULT_FG(&raw.fg) ? 7
                        : VTERM_COLOR_IS_INDEXED(&raw.fg)  ? raw.fg.indexed.idx
                                                           : -1;
    result.background = VTERM_COLOR_IS_DEFAULT_BG(&raw.bg) ? 0
                        : VTERM_COLOR_IS_INDEXED(&raw.bg)  ? raw.bg.indexed.idx
                                                           : -1;
    return result;
}

// Bold ANSI 1 on ANSI 4 gives 12 on 1, so 1 * 16 + 12 = 0x1C. Returns -1 outside the screen or for
// a colour without a PC equivalent.
int Terminal::attribute(int row, int col) const {
    VTermScreenCell raw;
    if (row < 0 || col < 0 || row >= options_.rows || col >= options_.columns ||
        !vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw))
        return -1;
    int foreground = pc_colour(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg), 7, raw.attrs.bold);
    int background = pc_colour(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg), 0, false);
    if (foreground < 0 || background < 0) return -1;
    // Swapped after the defaults are filled in: a reversed default cell turns from 0x07 into 0x70.
    if (raw.attrs.reverse) std::swap(foreground, background);
    return background * 16 + foreground;
}

std::string Terminal::row_text(int row) const {
    std::string text;
    for (int col = 0; col < options_.columns; ++col) append_utf8(text, cell(row, col).character);
    return text;
}

// One byte per cell, so an index into the result is a column, which does not hold for row_text
// once a character takes several UTF-8 bytes.
std::string Terminal::row_cp437(int row) const {
    std::string text;
    for (int col = 0; col < options_.columns; ++col) {
        int byte = cell(row, col).cp437;
        text += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return text;
}

// Rebuilds the text cell by cell from each start column, so that the result counts cells and not
// UTF-8 bytes.
int Terminal::column_of(int row, std::string_view text, int from) const {
    for (int col = std::max(from, 0); col < options_.columns; ++col) {
        std::string rest;
        for (int c = col; c < options_.columns && rest.size() < text.size(); ++c)
            append_utf8(rest, cell(row, c).character);
        if (rest.compare(0, text.size(), text) == 0) return col;
    }
    return -1;
}

int Terminal::row_of(std::string_view text) const {
    for (int row = 0; row < options_.rows; ++row)
        if (row_text(row).find(text) != std::string::npos) return row;
    return -1;
}

std::string Terminal::screen_text() const {
    std::string text;
    for (int row = 0; row < options_.rows; ++row) {
        text += row_text(row);
        text += '\n';
    }
    return text;
}

// The stored size, the libvterm grid and the kernel's size must agree. The first two change before
// the ioctl, so the child's redraw meets a screen of the new size.
void Terminal::resize(int rows, int columns) {
    options_.rows = rows;
    options_.columns = columns;
    vterm_set_size(vterm_, rows, columns);
    if (master_ >= 0) {
        struct winsize size = {};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the child
    }
}

void Terminal::send_signal(int signal_number) {
    if (child_ > 0 && exit_status_ < 0) kill(child_, signal_number);
}

std::string Terminal::device_name() const {
    const char* name = master_ >= 0 ? ptsname(master_) : nullptr;
    return name ? name : "";
}

// Also reaps: the call that finds the child ended stores its status, and later calls answer from
// it. A child ended by SIGKILL (9) gives 137.
bool Terminal::running() {
    if (child_ <= 0 || exit_status_ >= 0) return false;
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) != child_) return true;
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

// Keeps pumping while it waits, since a child blocked on a full terminal would not end.
int Terminal::wait_exit(int timeout_ms) {
    auto start = Clock::now();
    while (running()) {
        if (elapsed_ms(start) >= timeout_ms) return -1;
        // After the end of output pump returns at once; the sleep keeps the loop from spinning
        // until the child can be reaped.
        if (!pump(20) && eof_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    settle(20, 500);  // what it wrote last
    return exit_status_;
}

}  // namespace wf::term
