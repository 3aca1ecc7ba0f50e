// How the window services show code page 437 text and PC attributes on different terminals.
#include <gtest/gtest.h>

#include "tests/term/term_harness.h"
#include "ui/window.h"

namespace wf {
namespace {

// A window with line drawing, shades, the bullet, arrows, accented letters and a bar.
int glyph_program() {
    init_text_windows();
    // The border takes row 2 and column 2, so interior cell (0, 0) is screen cell (3, 3), where
    // the tests below look; interior row 4 is screen row 7.
    open_window(2, 2, 8, 30, kBorderSingle | kBorderGrow, 0x17, 0x17);
    print_at(0, 0, 0x17, "(\x07) \x18\x19\x1A\x1B \xB0\xB1\xB2 \x82\xE1 x");
    print_at(1, 0, 0x70, " Yes ");
    print_at(2, 0, 0x1E, "bright");
    print_at(3, 0, 0xE1, "bright back");
    draw_separator(4, 0, 27, 0, 0x17);
    // Writes out what the frame interval held back, then keeps the window on the screen until a
    // test sends Enter.
    get_key();
    return 0;
}

// The text waited for ends only the first printed row; the rows after it can arrive in a later
// frame, hence the settling before a test reads cells.
term::Terminal& started(term::Terminal& t) {
    EXPECT_TRUE(t.start_function(glyph_program));
    EXPECT_TRUE(t.wait_for_text(" x")) << t.screen_text();
    t.settle();
    return t;
}

TEST(TerminalDisplay, CodePage437ThroughUnicode) {
    term::Terminal t;
    started(t);
    EXPECT_EQ(t.column_of(3, "(•) ↑↓→← ░▒▓ éß x"), 3) << t.screen_text();
    EXPECT_EQ(t.column_of(2, "┌───"), 2);
    EXPECT_EQ(t.column_of(7, "├───"), 2);
    // The separator fills the 27 interior columns, 3 to 29, so its last dash stands at 29 and the
    // tee replaces the border at 30.
    EXPECT_EQ(t.column_of(7, "─┤"), 29);
    EXPECT_EQ(t.column_of(8, "└───"), 2);
    EXPECT_EQ(t.attribute(3, 3), 0x17);
    EXPECT_EQ(t.attribute(4, 3), 0x70);
    EXPECT_EQ(t.attribute(5, 3), 0x1E);
    EXPECT_EQ(t.attribute(6, 3), 0xE1);
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(TerminalDisplay, LineDrawingWithoutUtf8) {
    term::Terminal t(term::Options{25, 80, {}, {{"LANG", "C"}, {"LC_ALL", "C"}}});
    started(t);
    EXPECT_EQ(t.column_of(2, "┌───"), 2) << t.screen_text();
    EXPECT_EQ(t.column_of(7, "├───"), 2);
    // Shades and the bullet come from the alternate set; what it lacks falls back to ASCII.
    EXPECT_EQ(t.column_of(3, "(·) ^v>< ▒▒"), 3) << t.row_text(3);
    // The x is character 16 of the row, so it stays at 3 + 16 = 19 only if each replacement before
    // it takes exactly one cell.
    EXPECT_EQ(t.column_of(3, "x"), 19);
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(TerminalDisplay, EightColoursShowBrightForegroundsBold) {
    term::Terminal t(term::Options{25, 80, {}, {{"TERM", "xterm"}}});
    started(t);
    EXPECT_TRUE(t.cell(5, 3).bold);
    EXPECT_EQ(t.attribute(5, 3), 0x1E);
    // 0xE1 without its top bit, 0x80, is 0x61.
    EXPECT_EQ(t.attribute(6, 3), 0x61);  // no bright backgrounds here
    EXPECT_EQ(t.attribute(4, 3), 0x70);
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(TerminalDisplay, NoColorShowsLightBackgroundsReversed) {
    term::Terminal t(term::Options{25, 80, {}, {{"NO_COLOR", "1"}}});
    started(t);
    // The blue background of 0x17 is dropped, which leaves 7 on 0.
    EXPECT_EQ(t.cell(3, 3).foreground, 7);
    EXPECT_EQ(t.cell(3, 3).background, 0);
    EXPECT_EQ(t.attribute(3, 3), 0x07);
    EXPECT_TRUE(t.cell(4, 3).reverse);
    EXPECT_EQ(t.attribute(4, 3), 0x70);
    EXPECT_TRUE(t.cell(5, 3).bold);
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(TerminalDisplay, ShrinkingTheTerminalKeepsItRunning) {
    term::Terminal t;
    started(t);
    // Fewer rows and columns than the start accepts; a program already running has to outlast it
    // and show the row again at the old size.
    t.resize(20, 60);
    t.settle();
    t.resize(25, 80);
    EXPECT_TRUE(t.wait_for_text_at(3, "éß x")) << t.screen_text();
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace wf
