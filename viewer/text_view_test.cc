/*
 * Checks the text view by pressing keys and comparing what a screen would then show. Each test
 * builds a Viewing, which writes the content to a test drive, opens it through a FileWindow and
 * shows the first screenful on a RecordingScreen. That screen applies scrolls and row writes to
 * its own strings, so a wrong scroll shows up as wrong rows even when the view's records are
 * right. Its count of writes tells whether a key drew anything. Most expectations name numbered
 * lines, L1 being the first.
 */
#include "viewer/text_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_drive.h"
#include "ui/keys.h"

namespace wf {
namespace {

// Rows as the user would see them: scrolls move the rows, writes replace characters.
class RecordingScreen : public ViewScreen {
  public:
    RecordingScreen(int rows, int columns)
        : rows_(static_cast<std::size_t>(rows),
                std::string(static_cast<std::size_t>(columns), ' ')) {}
    void write_row(int row, std::string_view characters) override {
        // The row takes the length of what is written, so comparing row() with a full-width string
        // checks the padding too.
        rows_[static_cast<std::size_t>(row)] = characters;
        ++writes;
    }
    void scroll_up() override {
        rows_.erase(rows_.begin());
        rows_.push_back(blank());
    }
    void scroll_down() override {
        rows_.pop_back();
        rows_.insert(rows_.begin(), blank());
    }
    // The rows with their trailing blanks removed.
    std::vector<std::string> shown() const {
        std::vector<std::string> result;
        // Works on a copy of the row. For an all-blank row find_last_not_of gives npos, and npos +
        // 1 wraps to 0, so the whole string is erased.
        for (std::string row : rows_) result.push_back(row.erase(row.find_last_not_of(' ') + 1));
        return result;
    }
    const std::string& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    // Counts row writes only, not scrolls.
    int writes = 0;

  private:
    std::string blank() const { return std::string(rows_.front().size(), ' '); }
    std::vector<std::string> rows_;
};

// "L1\r\n" ... "Ln\r\n", the last line end left out when asked.
std::string numbered_lines(int count, const std::string& line_end = "\r\n", bool last_end = true) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "L" + std::to_string(i);
        if (i < count || last_end) text += line_end;
    }
    return text;
}

// The expected screen for lines first to last: rows below the last line are empty strings, as
// shown() gives them for blank rows.
std::vector<std::string> lines_from(int first, int last, int rows = 5) {
    std::vector<std::string> result;
    for (int i = first; i <= last; ++i) result.push_back("L" + std::to_string(i));
    result.resize(static_cast<std::size_t>(rows));
    return result;
}

// A file on drive C: shown in a rectangle of `rows` x `columns`.
struct Viewing {
    Viewing(const std::string& content, int rows = 5, int columns = 20,
            std::size_t buffer_size = kMinimumViewBuffer)
        : screen(rows, columns) {
        drive.write("VIEW.TXT", content);
        // Binary, because FileWindow looks for carriage returns and line feeds itself and counts
        // offsets in bytes.
        EXPECT_EQ(file.open("C:\\VIEW.TXT", FileMode::Read, Translation::Binary), 0);
        EXPECT_TRUE(window.start(file, file.length(), buffer_size));
        view = std::make_unique<TextView>(window, screen, rows, columns);
        view->show_first_screen();
    }
    // Every key must leave the viewer open, so Escape cannot be pressed through here.
    void press(std::initializer_list<int> keys) {
        for (int key : keys) EXPECT_TRUE(view->handle_key(key));
    }
    void press(int key, int times) {
        for (int i = 0; i < times; ++i) EXPECT_TRUE(view->handle_key(key));
    }
    std::vector<std::string> shown() const { return screen.shown(); }

    // Members are destroyed in reverse order: the view goes before the screen and window it refers
    // to, and the file before its drive.
    ScopedTestDrive drive;
    File file;
    FileWindow window;
    RecordingScreen screen;
    std::unique_ptr<TextView> view;
};

TEST(TextView, FileShorterThanTheWindowStaysPut) {
    Viewing v(numbered_lines(3));
    EXPECT_EQ(v.shown(), lines_from(1, 3));
    int writes = v.screen.writes;
    // Down and PgDn stop because the bottom row has no line, Up and PgUp because no line comes
    // before the first, Home because the top row is already at offset 0.
    v.press({kKeyDown, kKeyPgDn, kKeyUp, kKeyPgUp, kKeyHome});
    EXPECT_EQ(v.screen.writes, writes);  // nothing redrawn
    v.press({kKeyEnd});                  // shown from the top, each line once
    EXPECT_EQ(v.shown(), lines_from(1, 3));
    EXPECT_EQ(v.view->row_offset(3), -1);
}

TEST(TextView, OneScreenfulPlusOneLine) {
    Viewing v(numbered_lines(6));
    v.press({kKeyDown});
    EXPECT_EQ(v.shown(), lines_from(2, 6));
    int writes = v.screen.writes;
    // L6 is the last line and already at the bottom, so neither a scroll nor a write follows.
    v.press({kKeyDown});
    EXPECT_EQ(v.shown(), lines_from(2, 6));
    EXPECT_EQ(v.screen.writes, writes);
    v.press({kKeyUp});
    EXPECT_EQ(v.shown(), lines_from(1, 5));
    v.press({kKeyUp});
    EXPECT_EQ(v.shown(), lines_from(1, 5));
}

TEST(TextView, PagesStopAtTheEndsOfTheFile) {
    Viewing v(numbered_lines(13));
    v.press({kKeyPgDn});
    EXPECT_EQ(v.shown(), lines_from(6, 10));
    v.press({kKeyPgDn});  // three lines remain: the view moves by three
    EXPECT_EQ(v.shown(), lines_from(9, 13));
    int writes = v.screen.writes;
    v.press({kKeyPgDn, kKeyDown});
    EXPECT_EQ(v.screen.writes, writes);
    // Five lines are found above L9, a full screen, so L4 comes to the top.
    v.press({kKeyPgUp});
    EXPECT_EQ(v.shown(), lines_from(4, 8));
    // Only L3, L2 and L1 lie above L4, fewer than the five rows, so the screen is filled again
    // from offset 0.
    v.press({kKeyPgUp});  // the start of the file comes first
    EXPECT_EQ(v.shown(), lines_from(1, 5));
    v.press({kKeyEnd});
    EXPECT_EQ(v.shown(), lines_from(9, 13));
    v.press({kKeyHome});
    EXPECT_EQ(v.shown(), lines_from(1, 5));
    writes = v.screen.writes;
    v.press({kKeyHome});
    EXPECT_EQ(v.screen.writes, writes);
}

TEST(TextView, DigitKeysAndBothKeyboardsMoveAsTheCursorKeys) {
    struct Case {
        int key;
        int same_as;
    };
    // '8' is a bare character, while 0x4800, 0x5100 and 0x4F00 have no character and go by their
    // scan code. A same_as of 0 stands for a key that must move nothing.
    const Case cases[] = {{kKey8, kKeyUp},    {kKey2, kKeyDown}, {kKey4, kKeyLeft},
                          {kKey6, kKeyRight}, {0x4800, kKeyUp},  {0x5100, kKeyPgDn},
                          {'8', kKeyUp},      {0x4F00, kKeyEnd}, {'x', 0}};
    for (const Case& c : cases) {
        // At horizontal offset 10 the short numbered lines leave their rows blank, so this line
        // shows where the view stands.
        std::string wide(60, 'w');
        Viewing by_key(numbered_lines(3) + wide + "\r\n" + numbered_lines(20));
        Viewing by_arrow(numbered_lines(3) + wide + "\r\n" + numbered_lines(20));
        // Two lines down and one step right first, so that Up and Left have somewhere to go.
        for (Viewing* v : {&by_key, &by_arrow}) v->press({kKeyDown, kKeyDown, kKeyRight});
        by_key.press({c.key});
        if (c.same_as != 0) by_arrow.press({c.same_as});
        EXPECT_EQ(by_key.shown(), by_arrow.shown()) << std::hex << c.key;
    }
    Viewing v(numbered_lines(3));
    EXPECT_FALSE(v.view->handle_key(kKeyEscape));
}

TEST(TextView, HorizontalOffsetMovesInStepsOfTenUpTo240) {
    std::string line;
    for (int i = 0; i < 100; ++i) line += static_cast<char>('0' + i % 10);
    Viewing v(line + "\r\n", 3, 20);
    v.press({kKeyLeft});
    EXPECT_EQ(v.view->horizontal_offset(), 0);
    v.press(kKeyRight, 3);
    EXPECT_EQ(v.view->horizontal_offset(), 30);
    EXPECT_EQ(v.screen.row(0), line.substr(30, 20));
    v.press(kKeyRight, 7);  // offset 100: past the line's end
    EXPECT_EQ(v.shown()[0], "");
    // Twenty more steps would make 300; the offset is held at 240.
    v.press(kKeyRight, 20);
    EXPECT_EQ(v.view->horizontal_offset(), kMaxHorizontalOffset);
    v.press(kKeyLeft, 30);
    EXPECT_EQ(v.view->horizontal_offset(), 0);
    EXPECT_EQ(v.screen.row(0), line.substr(0, 20));
}

TEST(TextView, RowTextEndsAtLineEndsAndExpandsTabs) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> rows;
    };
    // A tab after 3 characters fills up to column 8, and one after 8 characters goes on to 16. A
    // carriage return ends what is shown, but only a line feed starts a new line, so "hidden"
    // appears nowhere. The text with a null inside is given its length of 4, since the null would
    // otherwise end it.
    const Case cases[] = {
        {"tab in column 3",
         "abc\tX\r\n\tY\r\nabcdefgh\tZ\r\n",
         {"abc     X", "        Y", "abcdefgh        Z"}},
        {"bare line feeds", "one\ntwo\n\nfour", {"one", "two", "", "four"}},
        {"carriage return inside a line", "shown\rhidden\r\nnext\r\n", {"shown", "next"}},
        {"line end missing at the end", "a\r\nb", {"a", "b"}},
        {"control characters shown as they are",
         std::string("x\0y\x1a", 4) + "\r\n",
         {std::string("x\0y\x1a", 4)}},
    };
    for (const Case& c : cases) {
        Viewing v(c.content, 5, 30);
        std::vector<std::string> expected = c.rows;
        expected.resize(5);
        EXPECT_EQ(v.shown(), expected) << c.name;
    }
}

TEST(TextView, LongLinesShowTheirFirst254CharactersAndArePassed) {
    std::string long_line;
    for (int i = 0; i < 300; ++i) long_line += static_cast<char>('a' + i % 26);
    // Longer than the 8192-byte buffer, so finding the end of this line takes several loads.
    std::string huge_line(20000, 'h');
    // The tab after 250 characters would reach column 256, but the row text stops at 254, so END
    // is never shown.
    std::string tabbed = std::string(250, 't') + "\tEND";
    Viewing v(
        "top\r\n" + long_line + "\r\n" + huge_line + "\n" + tabbed + "\r\n" + numbered_lines(3), 3,
        20);
    v.press(kKeyRight, 24);  // offset 240: the row shows characters 240 to 253
    EXPECT_EQ(v.shown()[1], long_line.substr(240, 14));
    EXPECT_EQ(v.shown()[2], std::string(14, 'h'));
    v.press({kKeyDown, kKeyDown});
    EXPECT_EQ(v.screen.row(1), std::string(10, 't') + std::string(10, ' '));  // tab cut at 254
    // Only L2 and L3 are left below L1, so the view moves by two and L1 becomes the top row.
    v.press({kKeyPgDn});
    v.press(kKeyLeft, 24);
    EXPECT_EQ(v.shown(), (std::vector<std::string>{"L1", "L2", "L3"}));
    // The three lines above L1 fill the three rows, the 300-character line at the top.
    v.press({kKeyPgUp});
    EXPECT_EQ(v.shown()[0], long_line.substr(0, 20));
    v.press({kKeyUp});
    EXPECT_EQ(v.shown()[0], "top");
}

// An empty file counts as one empty line at offset 0, so row 0 has an offset and the rows below
// have none.
TEST(TextView, EmptyFileShowsNothing) {
    Viewing v("");
    v.press({kKeyDown, kKeyEnd, kKeyPgDn, kKeyPgUp, kKeyUp, kKeyHome, kKeyRight});
    EXPECT_EQ(v.shown(), std::vector<std::string>(5));
    EXPECT_EQ(v.view->row_offset(0), 0);
    EXPECT_EQ(v.view->row_offset(1), -1);
}

// The buffer only saves reading: through a buffer of 8192 bytes every key must show what a
// buffer holding the whole file shows, across many buffer moves in both directions.
TEST(TextView, SmallBufferShowsWhatAWholeFileBufferShows) {
    std::mt19937 random(7);
    std::string content;
    while (content.size() < 200000) {
        // About one line in 50 has 9000 to 17999 characters, more than the small buffer holds; the
        // others have 0 to 119.
        int length = static_cast<int>(random() % 50 == 0 ? 9000 + random() % 9000 : random() % 120);
        for (int i = 0; i < length; ++i) content += static_cast<char>('!' + random() % 90);
        content += random() % 3 == 0 ? "\n" : "\r\n";
    }
    const int keys[] = {kKeyDown, kKeyUp,  kKeyPgDn,  kKeyPgUp,
                        kKeyHome, kKeyEnd, kKeyRight, kKeyLeft};
    // In the order of keys. Down and PgDn outweigh Up and PgUp, 30 + 20 x 7 lines against 25 + 15
    // x 7, so the view drifts on through the file; Home and End are rare, as they would keep
    // throwing it back to the ends.
    const int weights[] = {30, 25, 20, 15, 1, 2, 3, 3};
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    Viewing small(content, 7, 30);
    // With a buffer as large as the file, one load holds everything and the buffer never moves.
    Viewing whole(content, 7, 30, content.size());
    for (int step = 0; step < 3000; ++step) {
        int key = keys[pick(random)];
        small.press({key});
        whole.press({key});
        ASSERT_EQ(small.shown(), whole.shown()) << "step " << step;
        // Offsets tell apart lines that look the same on the screen, such as those left blank by a
        // horizontal shift.
        for (int row = 0; row < 7; ++row)
            ASSERT_EQ(small.view->row_offset(row), whole.view->row_offset(row));
    }
}

TEST(TextView, EndAndBackFromTheEndReadOnlyNearTheEnd) {
    Viewing v(numbered_lines(100000), 5, 20);
    v.press({kKeyEnd});
    EXPECT_EQ(v.shown(), lines_from(99996, 100000));
    // The file has 788895 bytes, so End leaves the 8192-byte buffer starting at 780703.
    EXPECT_GT(v.window.buffer_start(), 700000);
    v.press(kKeyPgUp, 3);
    EXPECT_EQ(v.shown(), lines_from(99981, 99985));
    v.press(kKeyUp, 2);
    EXPECT_EQ(v.shown(), lines_from(99979, 99983));
    v.press({kKeyHome});
    EXPECT_EQ(v.shown(), lines_from(1, 5));
    // End pushed the old buffer start, 0, on the stack; reading the first line again pops it.
    EXPECT_EQ(v.window.stack_depth(), 0u);
}

}  // namespace
}  // namespace wf
