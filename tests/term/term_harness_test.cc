// The harness itself, on a small screen program run in the pseudo-terminal: text, cells,
// attributes, keys, resizing and the exit status.
#include "tests/term/term_harness.h"

#include <gtest/gtest.h>

#include "ui/window.h"

namespace wf::term {
namespace {

// Opens a framed window, echoes the codes of the keys it gets until Escape.
int key_echo_program() {
    init_text_windows();
    clear_screen(0x07);
    open_window(2, 10, 8, 60, kBorderSingle, 0x1E, 0x17);
    // Positions count from inside the border: row 2 + 1 + 0 and column 10 + 1 + 1 put the word at
    // screen row 3, column 12, where the tests look for it.
    print_at(0, 1, 0x17, "Ready");
    // The number grows with each key, so a test can tell a new key from the line the one before it
    // left.
    for (int count = 0;; ++count) {
        int key = get_key();
        char text[32];
        std::snprintf(text, sizeof text, "key %04X #%d", key, count);
        print_at(2, 1, 0x4F, text);
        // Tested after the printing, so Escape is echoed too. The 3 comes back through wait_exit
        // and differs from the 1 of a refused terminal.
        if (key == kKeyEscape) return 3;
    }
}

TEST(TermHarness, ShowsTextCellsAndAttributes) {
    Terminal t;
    ASSERT_TRUE(t.start_function(key_echo_program));
    ASSERT_TRUE(t.wait_for_text("Ready")) << t.screen_text();
    EXPECT_TRUE(t.wait_for_text_at(3, "Ready"));
    EXPECT_EQ(t.row_of("Ready"), 3);
    EXPECT_EQ(t.row_of("Absent"), -1);
    EXPECT_EQ(t.column_of(2, "┌──"), 10);
    EXPECT_EQ(t.column_of(3, "Ready"), 12);
    EXPECT_EQ(t.column_of(3, "Ready", 13), -1);
    // One byte stands for one cell, so index 10 is column 10. The cast keeps 0xDA from comparing
    // as a negative number where char is signed.
    EXPECT_EQ(static_cast<uint8_t>(t.row_cp437(2)[10]), 0xDA);
    EXPECT_EQ(t.attribute(3, 12), 0x17);
    EXPECT_EQ(t.attribute(2, 10), 0x1E);  // bright yellow border on blue
    EXPECT_EQ(t.attribute(0, 0), 0x07);
    EXPECT_EQ(t.cell(3, 13).character, U'e');
}

TEST(TermHarness, SendsNamedKeysAsPcCodes) {
    struct Case {
        const char* key;
        const char* shown;
    };
    // The high byte is the scan code and the low byte the character: Tab (0F09) and ShiftTab
    // (0F00) are the same key, the second without a character.
    const Case cases[] = {
        {"Enter", "key 1C0D"},     {"Tab", "key 0F09"},       {"ShiftTab", "key 0F00"},
        {"Up", "key 48E0"},        {"Down", "key 50E0"},      {"Left", "key 4BE0"},
        {"Right", "key 4DE0"},     {"Home", "key 47E0"},      {"End", "key 4FE0"},
        {"PgUp", "key 49E0"},      {"PgDn", "key 51E0"},      {"Insert", "key 52E0"},
        {"Delete", "key 53E0"},    {"Backspace", "key 0E08"}, {"Space", "key 3920"},
        {"CtrlEnter", "key 1C0A"}, {"F1", "key 3B00"},        {"F10", "key 4400"},
        {"a", "key 1E61"},         {"Y", "key 1559"},         {"7", "key 0837"},
    };
    Terminal t;
    ASSERT_TRUE(t.start_function(key_echo_program));
    ASSERT_TRUE(t.wait_for_text("Ready"));
    int count = 0;
    for (const Case& c : cases) {
        t.send_key(c.key);
        // Runs in step with the child's own count from 0, so a lost or doubled key also upsets the
        // cases after it.
        std::string expected = std::string(c.shown) + " #" + std::to_string(count++);
        EXPECT_TRUE(t.wait_for_text(expected, 3000)) << c.key << "\n" << t.screen_text();
    }
    t.send_text("é");  // a character of code page 437 typed as UTF-8: no scan code
    // The 21 cases used #0 to #20, so this key must be #21.
    EXPECT_TRUE(t.wait_for_text("key 0082 #" + std::to_string(count++), 3000)) << t.screen_text();
    t.send_key("Escape");
    EXPECT_EQ(t.wait_exit(), 3);
}

TEST(TermHarness, SurvivesResizeAndReportsExitStatus) {
    Terminal t;
    ASSERT_TRUE(t.start_function(key_echo_program));
    ASSERT_TRUE(t.wait_for_text("Ready"));
    t.resize(30, 100);
    t.send_key("Enter");
    // Still #0: the resize must not reach the program as a key of its own.
    ASSERT_TRUE(t.wait_for_text("key 1C0D #0")) << t.screen_text();
    EXPECT_TRUE(t.wait_for_text_at(3, "Ready"));
    t.send_key("Escape");
    EXPECT_EQ(t.wait_exit(), 3);
}

TEST(TermHarness, RefusesTerminalsThatCannotShowTheScreens) {
    struct Case {
        Options options;
        const char* message;
    };
    // The two sizes each miss the minimum by one, in rows and then in columns. Options takes rows
    // first while the message names columns first, so {24, 80} reads "80 by 24".
    const Case cases[] = {
        {{24, 80, {}, {}}, "the terminal must be at least 80 columns by 25 rows (it has 80 by 24)"},
        {{25, 79, {}, {}}, "at least 80 columns by 25 rows (it has 79 by 25)"},
        {{25, 80, {}, {{"TERM", "dumb"}}}, "this terminal cannot place the cursor"},
        {{25, 80, {}, {{"TERM", ""}}}, "cannot use this terminal (check TERM)"},
    };
    for (const Case& c : cases) {
        Terminal t(c.options);
        // The start itself succeeds, since the refusal happens in the child; it shows only in the
        // exit status and the output.
        ASSERT_TRUE(t.start_function(key_echo_program));
        EXPECT_EQ(t.wait_exit(), 1) << c.message;
        EXPECT_NE(t.output().find(c.message), std::string::npos) << t.output();
    }
}

}  // namespace
}  // namespace wf::term
