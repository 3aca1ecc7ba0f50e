/*
 * Checks colour parsing and scheme choice by direct calls, then the installer screen and the
 * welcome and goodbye pages as drawn in a terminal. The colour tests write the global
 * color_scheme, and one also changes the machine settings, so each puts back what it changed
 * before it ends. A terminal test hands start_function() a function that draws and then blocks on
 * a key. Meanwhile the test waits for a text, reads characters and attributes by screen row and
 * column, and sends the key that lets the function go on. Exit code 0 at the end shows that the
 * function ran to its return.
 */
#include "ui/screens.h"

#include <gtest/gtest.h>

#include "platform/machine_probes.h"
#include "tests/term/term_harness.h"
#include "ui/window.h"

namespace wf {
namespace {

struct SchemeCase {
    const char* line;
    uint16_t position;
    // The members stand in the order of ColorScheme, not of the COLORS line, where bottom line
    // comes before shadow. So the digits 67 and 89 of "0123456789" are expected as 0x98, 0x76
    // here.
    ColorScheme expected;  // window, alert, highlight, shadow, bottom line
};

TEST(ParseColors, DigitsFillTheRolesFromTheirDefaults) {
    // The first digit of a pair is the low half of the attribute: 1E gives 0xE1. A lone digit
    // changes only the foreground, so the last 4 of 7F4 turns alert 0x47 into 0x44. Blanks between
    // digits are skipped, but another character ends the line: "12,34" sets the window to 0x21 and
    // leaves alert at its default. Digits after the tenth are ignored, and a position past the end
    // of the line gives the defaults.
    const SchemeCase cases[] = {
        {"COLORS", 6, {0x17, 0x47, 0x70, 0x08, 0x79}},
        {"COLORS 1E4F", 6, {0xE1, 0xF4, 0x70, 0x08, 0x79}},
        {"COLORS 7F4", 6, {0xF7, 0x44, 0x70, 0x08, 0x79}},
        {"COLORS   1 e 4 f", 6, {0xE1, 0xF4, 0x70, 0x08, 0x79}},
        {"COLORS 0123456789", 6, {0x10, 0x32, 0x54, 0x98, 0x76}},
        {"COLORS 0123456789ABCD", 6, {0x10, 0x32, 0x54, 0x98, 0x76}},
        {"COLORS 12,34", 6, {0x21, 0x47, 0x70, 0x08, 0x79}},
        {"COLORS 1G", 6, {0x11, 0x47, 0x70, 0x08, 0x79}},
        {"COLORS", 40, {0x17, 0x47, 0x70, 0x08, 0x79}},
    };
    for (const SchemeCase& c : cases) {
        // Starting from zeros proves that parse_colors() itself puts in the defaults for the roles
        // without digits.
        color_scheme = ColorScheme{0, 0, 0, 0, 0};
        parse_colors(c.line, c.position);
        EXPECT_EQ(color_scheme.window_color, c.expected.window_color) << c.line;
        EXPECT_EQ(color_scheme.alert_color, c.expected.alert_color) << c.line;
        EXPECT_EQ(color_scheme.highlight_color, c.expected.highlight_color) << c.line;
        EXPECT_EQ(color_scheme.shadow_color, c.expected.shadow_color) << c.line;
        EXPECT_EQ(color_scheme.bottom_line_color, c.expected.bottom_line_color) << c.line;
    }
    color_scheme = ColorScheme{};
}

TEST(ChooseColors, MonochromeForcesAllButTheGivenHighlight) {
    init_text_windows_headless(25, 80);
    // Sets window 0xE1, alert 0xF4 and highlight 0x32, all different from the defaults, so that
    // the checks can tell a kept colour from a reset one.
    parse_colors("COLORS 1E4F23", 6);
    choose_colors(true, true);
    EXPECT_EQ(color_scheme.window_color, 0x07);
    EXPECT_EQ(color_scheme.alert_color, 0x07);
    EXPECT_EQ(color_scheme.bottom_line_color, 0x07);
    EXPECT_EQ(color_scheme.shadow_color, 0x00);
    EXPECT_EQ(color_scheme.highlight_color, 0x32);
    choose_colors(false, true);  // colours given on a colour display: kept
    // Still the 0x07 of the monochrome call: with colours given, this call neither goes back to
    // the defaults nor brings back the parsed 0xE1.
    EXPECT_EQ(color_scheme.window_color, 0x07);
    EXPECT_EQ(color_scheme.highlight_color, 0x32);
    choose_colors(false, false);
    EXPECT_EQ(color_scheme.window_color, 0x17);
    EXPECT_EQ(color_scheme.alert_color, 0x47);
    EXPECT_EQ(color_scheme.highlight_color, 0x70);
    EXPECT_EQ(color_scheme.shadow_color, 0x08);
    EXPECT_EQ(color_scheme.bottom_line_color, 0x79);
    color_scheme = ColorScheme{};
}

TEST(ChooseColors, MonochromeVideoModeKeepsOnlyAGivenHighlight) {
    init_text_windows_headless(25, 80);
    const MachineSettings before = machine_settings();
    MachineSettings mono = before;
    // Here the display kind alone asks for monochrome, as choose_colors() gets false for its own
    // flag below.
    mono.video = VideoKind::Mono;
    set_machine_settings(mono);
    parse_colors("COLORS 1E4F23", 6);
    choose_colors(false, true);
    EXPECT_EQ(color_scheme.window_color, 0x07);
    EXPECT_EQ(color_scheme.alert_color, 0x07);
    EXPECT_EQ(color_scheme.shadow_color, 0x00);
    EXPECT_EQ(color_scheme.highlight_color, 0x32);
    // With no colours given, the highlight falls back from 0x32 to its default 0x70, while the
    // window stays grey because the display is still monochrome.
    choose_colors(false, false);
    EXPECT_EQ(color_scheme.window_color, 0x07);
    EXPECT_EQ(color_scheme.highlight_color, 0x70);
    set_machine_settings(before);
    color_scheme = ColorScheme{};
}

// Screens in a real terminal.

EntryList<TextLine> text_lines(int count, const std::string& prefix = "Line ") {
    // The number 0 in a record marks an ordinary text line; 1 marks a page break, as in the test
    // of breaks below.
    EntryList<TextLine> lines;
    for (int i = 1; i <= count; ++i) lines.records.push_back({prefix + std::to_string(i), 0});
    return lines;
}

TEST(InstallerScreen, BackgroundAndBottomLine) {
    for (int columns : {80, 132}) {
        term::Terminal t(25, columns);
        ASSERT_TRUE(t.start_function([] {
            init_text_windows();
            draw_installer_screen({"A:\\WRENFOLD.EXE"}, false);
            // Keeps the screen up until the test has read it and sends Enter.
            get_key();
            return 0;
        }));
        ASSERT_TRUE(t.wait_for_text_at(24, "Wrenfold Installer 3.02")) << t.screen_text();
        t.settle();
        EXPECT_EQ(t.row_cp437(0), std::string(static_cast<size_t>(columns), '\xB1'));
        EXPECT_EQ(t.attribute(0, 0), 0x17);
        EXPECT_EQ(t.attribute(23, columns - 1), 0x17);
        std::string bottom = t.row_cp437(24);
        // Half the banner's 50 columns lie left of the middle: it starts at column 15 on 80
        // columns and at 41 on 132.
        size_t start = static_cast<size_t>(columns / 2 - 25);
        EXPECT_EQ(bottom.substr(0, start), std::string(start, ' '));
        EXPECT_EQ(bottom.substr(start, 50), kInstallerBanner);
        EXPECT_EQ(bottom.substr(start + 50), std::string(bottom.size() - start - 50, ' '));
        EXPECT_EQ(t.attribute(24, 0), 0x79);
        EXPECT_EQ(t.attribute(24, columns - 1), 0x79);
        t.send_key("Enter");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

TEST(InstallerScreen, MonochromeOptionMakesWindowsGreyOnBlack) {
    term::Terminal t;
    ASSERT_TRUE(t.start_function([] {
        init_text_windows();
        // This has to come before draw_installer_screen(), which applies the monochrome choice to
        // the parsed scheme. Four digits leave the highlight at its default 0x70, the value
        // expected for "bar".
        parse_colors("COLORS 1E4F", 6);
        draw_installer_screen({"A:\\WRENFOLD.EXE", "-Ax", "/M"}, true);
        open_window(5, 10, 9, 40, kBorderSingle, color_scheme.window_color,
                    color_scheme.window_color);
        set_window_shadow(true, color_scheme.shadow_color);
        print_at(1, 1, color_scheme.window_color, "mono");
        // Positions count from 0 inside the border: row 2, column 1 of a window with its corner at
        // 5, 10 is row 8, column 12 of the screen.
        print_at(2, 1, color_scheme.highlight_color, "bar");
        get_key();
        return 0;
    }));
    ASSERT_TRUE(t.wait_for_text("mono")) << t.screen_text();
    t.settle();
    EXPECT_EQ(t.attribute(6, 11), 0x07);
    EXPECT_EQ(t.attribute(5, 10), 0x07);
    EXPECT_EQ(t.attribute(8, 12), 0x70);
    EXPECT_EQ(t.attribute(24, 20), 0x07);
    EXPECT_EQ(t.attribute(7, 41), 0x00);  // black shadow over the shade, which stays
    EXPECT_EQ(t.cell(7, 41).cp437, 0xB1);
    EXPECT_EQ(t.attribute(0, 0), 0x17);  // the background keeps its colour whatever the scheme
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(WelcomeScreen, BannerWindowAndHelloPagesOf14) {
    term::Terminal t;
    ASSERT_TRUE(t.start_function([] {
        init_text_windows();
        draw_installer_screen({"A:\\WRENFOLD.EXE"}, false);
        // Thirty lines make pages of 14, 14 and 2.
        EntryList<TextLine> hello = text_lines(30);
        show_welcome("Acme Product 1.0", hello);
        // Appears only once show_welcome() has returned, after the key for the last page.
        print_on_screen(0, 0, 0x07, "done");
        get_key();
        return 0;
    }));
    ASSERT_TRUE(t.wait_for_text("Line 14")) << t.screen_text();
    t.settle();
    // Banner window rows 1 to 3, centred: n = 16, columns 30 to 49, with its shadow.
    EXPECT_EQ(t.row_cp437(1).substr(30, 20), "\xDA" + std::string(18, '\xC4') + "\xBF");
    EXPECT_EQ(t.row_cp437(2).substr(30, 20), "\xB3 Acme Product 1.0 \xB3");
    EXPECT_EQ(t.attribute(2, 31), 0x17);
    EXPECT_EQ(t.attribute(2, 50), 0x08);
    EXPECT_EQ(t.attribute(4, 32), 0x08);
    EXPECT_FALSE(t.cursor_visible());
    // A page of 14 lines, w = 7: rows 6 to 21, columns 34 to 45, the lines from interior
    // column 1.
    EXPECT_EQ(static_cast<uint8_t>(t.row_cp437(6)[34]), 0xDA);
    EXPECT_EQ(t.row_cp437(7).substr(36, 6), "Line 1");
    EXPECT_EQ(t.row_cp437(20).substr(36, 7), "Line 14");
    EXPECT_EQ(static_cast<uint8_t>(t.row_cp437(21)[34]), 0xC0);
    EXPECT_EQ(t.attribute(7, 36), 0x17);
    EXPECT_EQ(t.attribute(22, 36), 0x08);

    // Space, Enter and Escape each end one page in this test, so no particular key is needed.
    t.send_key("Space");
    ASSERT_TRUE(t.wait_for_text("Line 28")) << t.screen_text();
    EXPECT_TRUE(t.wait_for_text_at(7, "Line 15"));
    EXPECT_FALSE(t.wait_for_text("Line 14", 200));
    t.send_key("Enter");
    // The last page has 2 lines: rows 12 to 15.
    ASSERT_TRUE(t.wait_for_text_at(14, "Line 30")) << t.screen_text();
    EXPECT_TRUE(t.wait_for_text_at(13, "Line 29"));
    t.settle();  // the page's frame may arrive in pieces
    EXPECT_EQ(static_cast<uint8_t>(t.row_cp437(12)[34]), 0xDA);
    EXPECT_EQ(static_cast<uint8_t>(t.row_cp437(15)[34]), 0xC0);
    // Row 11 lay inside the two taller pages; the shade here shows that they were taken away and
    // the background came back.
    EXPECT_EQ(t.row_cp437(11).substr(30, 20), std::string(20, '\xB1'));
    t.send_key("Escape");
    ASSERT_TRUE(t.wait_for_text_at(0, "done")) << t.screen_text();
    t.settle();
    EXPECT_EQ(t.row_cp437(2).substr(30, 20), std::string(20, '\xB1'));  // banner closed
    EXPECT_TRUE(t.cursor_visible());
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(WelcomeScreen, BreaksAndOverWideLines) {
    term::Terminal t;
    ASSERT_TRUE(t.start_function([] {
        init_text_windows();
        draw_installer_screen({"A:\\WRENFOLD.EXE"}, false);
        EntryList<TextLine> lines;
        lines.records.push_back({"First", 0});
        lines.records.push_back({"", 1});
        lines.records.push_back({"", 1});
        lines.records.push_back({std::string(75, 'w') + "!", 0});
        show_text_pages(lines, 0);
        print_on_screen(0, 0, 0x07, "done");
        get_key();
        return 0;
    }));
    ASSERT_TRUE(t.wait_for_text("First")) << t.screen_text();
    // The next page has no text to wait for, so the test waits for the old text to go.
    t.send_key("Enter");
    // Two breaks in a row: a page of border only (goodbye pages: m = 12, rows 12 and 13).
    ASSERT_TRUE(t.wait_for_text_gone("First")) << t.screen_text();
    t.settle();
    EXPECT_EQ(t.row_cp437(12).substr(37, 6), "\xDA" + std::string(4, '\xC4') + "\xBF");
    EXPECT_EQ(t.row_cp437(13).substr(37, 6), "\xC0" + std::string(4, '\xC4') + "\xD9");
    t.send_key("Enter");
    // 76 characters: the window takes the screen's width and the whole line shows.
    ASSERT_TRUE(t.wait_for_text("w!")) << t.screen_text();
    t.settle();
    // 76 characters, a blank on either side and two borders fill the 80 columns exactly.
    EXPECT_EQ(t.row_cp437(12), "\xB3 " + std::string(75, 'w') + "! \xB3");
    EXPECT_EQ(static_cast<uint8_t>(t.row_cp437(11)[0]), 0xDA);
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text_at(0, "done")) << t.screen_text();
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(WelcomeScreen, LongAndEmptyBanners) {
    term::Terminal t;
    ASSERT_TRUE(t.start_function([] {
        init_text_windows();
        draw_installer_screen({"A:\\WRENFOLD.EXE"}, false);
        EntryList<TextLine> hello;
        // The function calls no get_key() of its own: this one page makes each welcome wait for a
        // key, which holds its banner on the screen.
        hello.records.push_back({"page", 0});
        show_welcome(std::string(78, 'b') + "!", hello);  // 79 characters, the longest
        show_welcome("", hello);
        return 0;
    }));
    // Wider than the screen: the window takes its width and the text starts at the left.
    ASSERT_TRUE(t.wait_for_text("page")) << t.screen_text();
    t.settle();
    EXPECT_EQ(t.row_cp437(1), "\xDA" + std::string(78, '\xC4') + "\xBF");
    // Between the borders there is room for 78 characters, so the 79th, the "!", is cut off.
    EXPECT_EQ(t.row_cp437(2), "\xB3" + std::string(78, 'b') + "\xB3");
    t.send_key("Enter");
    // An empty banner: a window of four columns, 38 to 41.
    ASSERT_TRUE(t.wait_for_text_at(2, "│  │")) << t.screen_text();
    // Two borders and two blanks around no text make four columns, centred from 80 / 2 - 2 = 38.
    EXPECT_EQ(t.column_of(2, "│  │"), 38);
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace wf
