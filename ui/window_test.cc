// The window services on an in-memory screen: what the screen shows after each operation.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace wf {
namespace {

// Takes absolute screen coordinates, not window ones, so a row inside a bordered window starts one
// column and one row further in. The cast to char lets codes above 0x7F compare equal to literals
// such as "\xB3".
std::string screen_row(int row, int col, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(screen_cell(row, col + i).character);
    return text;
}

class WindowTest : public ::testing::Test {
  protected:
    // Each test starts on an empty 25 by 80 screen with no windows, and handles count from 1
    // again.
    void SetUp() override { init_text_windows_headless(25, 80); }
};

// Checks that shadows and overlaps are worked out from the stacked layers: the window over row 5
// hides the x characters without losing them, and its shadow changes their attribute only.
TEST_F(WindowTest, ClosingAWindowRestoresWhatLayBeneathAndShadowsKeepCharacters) {
    print_on_screen(5, 0, 0x1E, std::string(80, 'x'));
    int first = open_window(3, 10, 6, 20, kBorderSingle, 0x17, 0x17);
    set_window_shadow(true, 0x08);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(screen_cell(3, 10).character, 0xDA);
    EXPECT_EQ(screen_cell(6, 20).character, 0xD9);
    EXPECT_EQ(screen_cell(5, 10).character, 0xB3);
    // Shadow: two columns right (rows 4 to 7), one row below (columns 12 to 22).
    EXPECT_EQ(screen_cell(5, 21).character, 'x');
    EXPECT_EQ(screen_cell(5, 21).attribute, 0x08);
    EXPECT_EQ(screen_cell(5, 22).attribute, 0x08);
    EXPECT_EQ(screen_cell(5, 23).attribute, 0x1E);
    // The shadow starts one row below the top edge, so row 3 beside the window keeps the base
    // attribute.
    EXPECT_EQ(screen_cell(3, 21).attribute, 0x07);
    EXPECT_EQ(screen_cell(7, 12).attribute, 0x08);
    EXPECT_EQ(screen_cell(7, 11).attribute, 0x07);

    int second = open_window(4, 15, 8, 30, kBorderNone, 0x70, 0x70);
    EXPECT_EQ(second, 2);
    // The shadow of the first window falls on what lies beneath it, not on a window stacked above,
    // so this cell shows the second window's own attribute.
    EXPECT_EQ(screen_cell(5, 21).attribute, 0x70);
    // Closing the lower window while the upper one stays.
    activate_window(first);
    EXPECT_EQ(close_window(), 0);
    // Closing the active window hands activity to the one that was active before it, here the
    // second.
    EXPECT_EQ(active_window_info().handle, second);
    EXPECT_EQ(screen_cell(5, 10).character, 'x');
    EXPECT_EQ(screen_cell(5, 10).attribute, 0x1E);
    EXPECT_EQ(screen_cell(5, 15).attribute, 0x70);
    EXPECT_EQ(close_window(), 0);
    EXPECT_EQ(screen_row(5, 0, 80), std::string(80, 'x'));
    EXPECT_EQ(close_window(), -1);
    EXPECT_EQ(last_error(), kWindowErrorNoWindow);
}

// The expected values follow (screen size - window size) / 2, rounded down, for the outer edge. In
// the first case the height is 18 - 7 + 1 = 12, so the top is (25 - 12) / 2 = 6, and the width is
// 63, so the left is (80 - 63) / 2 = 8. The border then puts the interior at 7 and 9. An axis
// whose bit is not set keeps the coordinates it was given.
TEST_F(WindowTest, CentringKeepsTheSizeByTheScreenFormula) {
    struct Case {
        int rows, columns, bits, top, left, bottom, right;
        WindowInfo interior;
    };
    const Case cases[] = {
        {25, 80, kCenterBoth, 7, 8, 18, 70, {0, 7, 9, 16, 69}},
        {25, 80, kCenterHorizontal, 1, 0, 3, 40, {0, 2, 20, 2, 58}},
        {25, 80, kCenterVertical, 0, 3, 6, 60, {0, 10, 4, 14, 59}},
        {50, 132, kCenterBoth, 0, 0, 6, 60, {0, 22, 36, 26, 94}},
        {25, 80, 0, 2, 2, 4, 4, {0, 3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        init_text_windows_headless(c.rows, c.columns);
        int handle = open_window_centered(c.bits, c.top, c.left, c.bottom, c.right, kBorderSingle,
                                          0x17, 0x17);
        WindowInfo info = active_window_info();
        // The handle is compared with what the open call returned; the 0 that leads each expected
        // interior is only a filler.
        EXPECT_EQ(info.handle, handle);
        EXPECT_EQ(info.top, c.interior.top) << c.rows << "x" << c.columns << " " << c.bits;
        EXPECT_EQ(info.left, c.interior.left) << c.rows << "x" << c.columns << " " << c.bits;
        EXPECT_EQ(info.bottom, c.interior.bottom);
        EXPECT_EQ(info.right, c.interior.right);
    }
}

TEST_F(WindowTest, PrintingCutsAtTheEdgeAndCentresOnlyWhatFits) {
    open_window(0, 0, 4, 11, kBorderSingle, 0x17, 0x17);  // interior 10 wide at column 1
    // Interior column 7 is screen column 8, and only three columns are left, so "def" is dropped
    // and the right border at screen column 11 stays whole.
    print_at(0, 7, 0x1F, "abcdef");
    EXPECT_EQ(screen_row(1, 1, 11), std::string("       abc") + '\xB3');
    EXPECT_EQ(screen_cell(1, 8).attribute, 0x1F);
    print_centered(1, 0x17, "abc");  // 10 / 2 - 3 / 2 = 4
    EXPECT_EQ(screen_row(2, 1, 10), "    abc   ");
    // Text exactly as wide as the interior still fits and starts at 10 / 2 - 10 / 2 = 0.
    print_centered(2, 0x17, "0123456789");
    EXPECT_EQ(screen_row(3, 1, 10), "0123456789");
    print_centered(1, 0x17, "0123456789A");  // too wide: nothing at all
    EXPECT_EQ(screen_row(2, 1, 10), "    abc   ");
    // The interior has rows 0 to 2, so row 3 would be the bottom border and is refused.
    EXPECT_EQ(print_at(3, 0, 0x17, "x"), -1);
    EXPECT_EQ(last_error(), kWindowErrorBadArgument);
    // On the last row: written there, and nothing scrolls until more text follows.
    move_cursor(2, 0);
    // Only the three cells of the text are written, from column 4, so the digits on both sides
    // survive.
    print_centered_line("mid");
    EXPECT_EQ(screen_row(3, 1, 10), "0123mid789");
    // The line advance left over from "mid" happens now: the interior scrolls up one row and "end"
    // lands on a fresh blank row.
    print_centered_line("end");
    EXPECT_EQ(screen_row(2, 1, 10), "0123mid789");
    EXPECT_EQ(screen_row(3, 1, 10), "    end   ");
}

TEST_F(WindowTest, WrappedTextBreaksAtBlanksAndScrolls) {
    open_window(0, 0, 4, 11, kBorderSingle, 0x17, 0x17);  // 3 rows of 10
    move_cursor(0, 0);
    // "jumps over" fills the last row to its final column, yet nothing scrolls, because the move
    // to a new row waits for more text.
    print_wrapped("The quick brown fox jumps over");
    EXPECT_EQ(screen_row(1, 1, 10), "The quick ");
    EXPECT_EQ(screen_row(2, 1, 10), "brown fox ");
    EXPECT_EQ(screen_row(3, 1, 10), "jumps over");
    // The leading blank falls at the row break and is swallowed. "the lazy" takes 8 columns and "
    // dog" would make 12, so "dog" goes to a row of its own, which is the second scroll.
    print_wrapped(" the lazy dog");  // scrolls the interior up, twice
    EXPECT_EQ(screen_row(1, 1, 10), "jumps over");
    EXPECT_EQ(screen_row(2, 1, 10), "the lazy  ");
    EXPECT_EQ(screen_row(3, 1, 10), "dog       ");
    // The newline leaves the row of "dog", then the 14 letters split into 10 and 4.
    print_wrapped("\nABCDEFGHIJKLMN");  // a word wider than the window breaks at the edge
    EXPECT_EQ(screen_row(2, 1, 10), "ABCDEFGHIJ");
    EXPECT_EQ(screen_row(3, 1, 10), "KLMN      ");
}

TEST_F(WindowTest, FormattedTextIsLimitedTo259Characters) {
    open_window(0, 0, 24, 79, kBorderNone, 0x07, 0x07);
    move_cursor(0, 0);
    print_formatted("%s=%d", "FILES", 30);
    EXPECT_EQ(screen_row(0, 0, 9), "FILES=30 ");
    move_cursor(5, 0);
    // The text starts on row 5, so rows 5 to 7 are full and row 8 holds the last 19 characters;
    // the other 41 of the 300 are cut off.
    print_formatted("%s", std::string(300, 'y').c_str());
    // 259 characters: three full rows of 80 and 19 more.
    EXPECT_EQ(screen_row(8, 0, 20), std::string(19, 'y') + ' ');
}

TEST_F(WindowTest, SeparatorsJoinTheSideBorders) {
    open_window(0, 0, 4, 11, kBorderSingle, 0x17, 0x17);
    // Ten cells from interior column 0 span the whole interior, so the line touches both side
    // borders and each becomes a tee.
    draw_separator(1, 0, 10, 0, 0x17);
    EXPECT_EQ(screen_row(2, 0, 12), "\xC3" + std::string(10, '\xC4') + "\xB4");
    draw_separator(2, 2, 3, 0, 0x17);  // inside: no tee
    EXPECT_EQ(screen_row(3, 0, 12), "\xB3  \xC4\xC4\xC4     \xB3");
}

TEST_F(WindowTest, BorderTitlesAndStyles) {
    open_window(0, 0, 4, 19, kBorderSingle, 0x17, 0x17);
    // The second argument picks the edge, 1 for the bottom and 0 for the top, and the third is the
    // column counted from the window's outer left side.
    set_border_title("\xB4 NOTE \xC3", 1, 2, 0x70);
    EXPECT_EQ(screen_row(4, 0, 20), "\xC0\xC4\xB4 NOTE \xC3" + std::string(9, '\xC4') + "\xD9");
    EXPECT_EQ(screen_cell(4, 3).attribute, 0x70);
    // From column 15 only four cells remain before the corner at column 19, which the title must
    // not overwrite.
    set_border_title("a long title that does not fit", 0, 15, 0x70);
    // The literal is in two pieces because a hex escape takes in every hex digit that follows, and
    // the "a" of the title would be read as part of it.
    EXPECT_EQ(screen_row(0, 14, 6),
              "\xC4"
              "a lo\xBF");
    set_border_style(0);  // redraws both edges plain
    EXPECT_EQ(screen_row(4, 0, 20), "\xC0" + std::string(18, '\xC4') + "\xD9");
    EXPECT_EQ(screen_cell(4, 3).attribute, 0x17);
}

TEST_F(WindowTest, ScreenWritesGoOverWindowsAndSaveRestoreBringsThemBack) {
    open_window(0, 0, 24, 79, kBorderNone, 0x17, 0x17);
    print_at(24, 0, 0x17, "window");
    // The banner goes into the topmost window covering those cells, not into the base beneath, so
    // a save has to keep the cells of windows too.
    print_on_screen(24, 0, 0x79, "banner");
    EXPECT_EQ(screen_row(24, 0, 6), "banner");
    EXPECT_EQ(screen_cell(24, 0).attribute, 0x79);
    save_screen();
    int box = open_window(10, 10, 14, 30, kBorderSingle, 0x47, 0x47);
    print_on_screen(24, 0, 0x07, "XXXXXX");
    restore_screen();
    EXPECT_EQ(screen_row(24, 0, 6), "banner");
    // The box opened after the save stays.
    EXPECT_EQ(active_window_info().handle, box);
    EXPECT_EQ(screen_cell(10, 10).character, 0xDA);
    close_window();
    EXPECT_EQ(screen_cell(10, 10).character, ' ');
    // Each restore uses up one save, so a second one has nothing left to bring back.
    EXPECT_EQ(restore_screen(), -1);
}

TEST_F(WindowTest, ClearedScreenComesBackWithItsWindowsAndShadows) {
    for (int row = 0; row < 25; ++row) print_on_screen(row, 0, 0x1E, std::string(80, '\xB1'));
    int box = open_window(10, 10, 14, 30, kBorderSingle, 0x47, 0x47);
    set_window_shadow(true, 0x08);
    save_screen();
    clear_screen(0x07);
    // Row 11 crosses the box and its side shadow, and row 15 is the shadow below it, so neither
    // may show through the blank layer.
    for (int row : {0, 11, 15, 24}) EXPECT_EQ(screen_row(row, 0, 80), std::string(80, ' '));
    EXPECT_EQ(screen_cell(11, 31).attribute, 0x07);
    EXPECT_EQ(activate_window(0), -1);  // the blank screen is no window
    int note = open_window(2, 2, 4, 20, kBorderSingle, 0x17, 0x17);  // lies on the blank
    EXPECT_EQ(screen_cell(2, 2).character, 0xDA);
    close_window();
    EXPECT_EQ(screen_cell(2, 2).character, ' ');
    EXPECT_NE(note, box);
    restore_screen();
    EXPECT_EQ(screen_cell(10, 10).character, 0xDA);
    EXPECT_EQ(screen_cell(11, 31).character, 0xB1);
    EXPECT_EQ(screen_cell(11, 31).attribute, 0x08);
    EXPECT_EQ(active_window_info().handle, box);
    close_window();  // and what lay beneath is there again, shadow and all
    // The box darkened these cells only while it was shown; their own attribute was never changed,
    // so it reappears once the box is gone.
    EXPECT_EQ(screen_row(11, 0, 80), std::string(80, '\xB1'));
    EXPECT_EQ(screen_cell(11, 31).attribute, 0x1E);
    clear_screen(0x07);
    clear_screen(0x70);  // the blank layer is reused, not piled up
    EXPECT_EQ(screen_cell(0, 0).attribute, 0x70);
}

// Menus: " Yes " tag 1 at column 2 and " No " tag 2 at column 10, bar starting on one of them.
struct MenuCase {
    const char* name;
    int initial_tag;
    std::vector<int> keys;
    int result;
};

// Each key list ends with a key that finishes the menu: Enter, Escape or a quick character, which
// chooses at once without Enter. With two items, moving right twice comes back to the first.
TEST_F(WindowTest, BarMenusMoveWrapAndChoose) {
    const MenuCase cases[] = {
        {"enter takes the initial item", 1, {kKeyEnter}, 1},
        {"initial tag 2", 2, {kKeyEnter}, 2},
        {"right moves", 1, {kKeyRight, kKeyEnter}, 2},
        {"right wraps", 1, {kKeyRight, kKeyRight, kKeyEnter}, 1},
        {"left wraps", 1, {kKeyLeft, kKeyEnter}, 2},
        {"up and down do nothing in a row", 1, {kKeyDown, kKeyUp, kKeyEnter}, 1},
        {"quick character in lower case", 1, {key_for_char('n')}, 2},
        {"quick character in capitals", 2, {key_for_char('Y')}, 1},
        {"other characters are ignored", 1, {key_for_char('q'), kKeySpace, kKeyEnter}, 1},
        {"escape", 1, {kKeyRight, kKeyEscape}, 0},
    };
    for (const MenuCase& c : cases) {
        init_text_windows_headless(25, 80);
        open_window(5, 5, 9, 30, kBorderSingle, 0x47, 0x47);
        begin_menu(2);
        add_menu_item(1, 2, " Yes ", 'Y', 1);
        add_menu_item(1, 10, " No ", 'N', 2);
        end_menu(c.initial_tag, kMenuHorizontal, 0x47, 0x4F, 0x47, 0x70);
        feed_keys(c.keys);
        EXPECT_EQ(run_menu(), c.result) << c.name;
        // A result of 0 cannot be mistaken for a choice, since an item with tag 0 is not
        // selectable.
        if (c.result == 0) {
            EXPECT_EQ(last_error(), kWindowErrorEscape) << c.name;
        }
    }
}

TEST_F(WindowTest, MenuBarAndQuickCharactersAreDrawnInTheirAttributes) {
    open_window(5, 5, 9, 30, kBorderSingle, 0x47, 0x47);
    begin_menu(2);
    add_menu_item(1, 2, " Yes ", 'Y', 1);
    add_menu_item(1, 10, " No ", 'N', 2);
    end_menu(2, kMenuHorizontal, 0x47, 0x4E, 0x47, 0x70);
    // The interior starts at screen row 6, column 6, so item row 1, column 2 appears at row 7,
    // column 8. The menu is already drawn by end_menu, before any key is read.
    EXPECT_EQ(screen_row(7, 8, 5), " Yes ");
    EXPECT_EQ(screen_cell(7, 8).attribute, 0x47);
    EXPECT_EQ(screen_cell(7, 9).attribute, 0x4E);  // Y
    EXPECT_EQ(screen_cell(7, 16).attribute, 0x70);
    EXPECT_EQ(screen_cell(7, 17).attribute, 0x70);  // the bar covers the quick character
    // Keys from separate feed_keys calls queue up in order. Right wraps from the last item to the
    // first, and the bar stays drawn there after the choice.
    feed_keys({kKeyRight});
    feed_keys({kKeyEnter});
    EXPECT_EQ(run_menu(), 1);
    EXPECT_EQ(screen_cell(7, 8).attribute, 0x70);
    EXPECT_EQ(screen_cell(7, 17).attribute, 0x4E);
}

TEST_F(WindowTest, DegenerateWindowsAndMenusAreRefusedNotFollowed) {
    EXPECT_EQ(open_window(3, 3, 3, 10, kBorderSingle, 0x17, 0x17), -1);  // no room for a frame
    EXPECT_EQ(open_window(3, 10, 3, 3, kBorderNone, 0x17, 0x17), -1);
    // Two rows less two border rows leave an interior of zero rows; such a window opens, and the
    // calls that print into it must cope.
    open_window(3, 3, 4, 4, kBorderSingle, 0x17, 0x17);  // a frame without interior
    EXPECT_EQ(print_centered_line("x"), 0);              // too wide for no columns: nothing written
    EXPECT_EQ(print_wrapped("x"), -1);
    EXPECT_EQ(print_at(0, 0, 0x17, "x"), -1);
    begin_menu(1);
    add_menu_item(0, 0, "-", 0, 0);  // tag 0: not selectable
    EXPECT_EQ(end_menu(0, kMenuHorizontal, 0x17, 0x17, 0x17, 0x70), -1);
    // A menu that end_menu refused must fail here at once instead of waiting for a key.
    EXPECT_EQ(run_menu(), -1);
}

TEST_F(WindowTest, VerticalMenusUseUpAndDown) {
    open_window(5, 5, 12, 30, kBorderSingle, 0x17, 0x17);
    begin_menu(3);
    add_menu_item(0, 0, "First", 'F', 10);
    add_menu_item(1, 0, "Second", 'S', 20);
    add_menu_item(2, 0, "Third", 'T', 30);
    end_menu(10, kMenuVertical, 0x17, 0x17, 0x17, 0x70);
    // The bar goes from 10 up to 30 by wrapping, up to 20, down to 30; Left is ignored in a
    // column, and Enter takes 30.
    feed_keys({kKeyUp, kKeyUp, kKeyDown, kKeyLeft, kKeyEnter});
    EXPECT_EQ(run_menu(), 30);
}

}  // namespace
}  // namespace wf
