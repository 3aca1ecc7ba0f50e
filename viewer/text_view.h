// What the text viewer shows in its rectangle and how each key moves it, apart from the
// screen it draws on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/file_window.h"

namespace wf {

inline constexpr int kMaxHorizontalOffset = 240;
inline constexpr int kHorizontalStep = 10;

// The rectangle the viewer draws on; rows count from 0 at its top.
class ViewScreen {
  public:
    virtual ~ViewScreen() = default;
    // Writes the characters of a row, exactly as many as the rectangle is wide, leaving the
    // attributes as they are.
    virtual void write_row(int row, std::string_view characters) = 0;
    // Moves the rectangle's contents up (the bottom row enters blank in the text attribute) or
    // down (the top row enters blank).
    virtual void scroll_up() = 0;
    virtual void scroll_down() = 0;
};

enum class ViewKey { Other, Up, Down, Left, Right, PageUp, PageDown, Home, End, Escape };

// The viewer's meaning of a PC key code: the cursor keys (either keyboard's), the digits 8, 2,
// 4 and 6 for Up, Down, Left and Right, PgUp, PgDn, Home, End and Escape.
ViewKey view_key(int key);

class TextView {
  public:
    // rows x columns is the rectangle; the view reads its lines through `file`.
    TextView(FileWindow& file, ViewScreen& screen, int rows, int columns);

    // The first screenful: the file's first line in the top row and the lines after it below.
    void show_first_screen();
    // Acts on a key; false for Escape.
    bool handle_key(int key);

    // The file offset of the line a row shows, -1 when the row shows none.
    int64_t row_offset(int row) const { return record(row).offset; }
    int horizontal_offset() const { return horizontal_offset_; }

  private:
    // One screen row: the line it shows and what of it is shown.
    struct RowRecord {
        int64_t offset = -1;
        std::string text;
    };

    RowRecord& record(int row) { return records_[static_cast<std::size_t>((top_ + row) % rows_)]; }
    const RowRecord& record(int row) const {
        return records_[static_cast<std::size_t>((top_ + row) % rows_)];
    }
    void set_row(int row, int64_t offset);
    // Rows from `row` down show `line` and the lines after it; rows past the end show none.
    void fill_down(int row, int64_t line);
    void draw_row(int row);
    void draw_all();

    void line_up();
    void line_down();
    void page_up();
    void page_down();
    void home();
    void end();
    void shift(int step);

    FileWindow& file_;
    ViewScreen& screen_;
    int rows_;
    int columns_;
    int horizontal_offset_ = 0;
    // A ring of row records: a scroll moves top_ and reuses the record that left.
    std::vector<RowRecord> records_;
    int top_ = 0;
    std::vector<int64_t> found_;  // lines found by a page move before they are shown
    std::string characters_;      // a row as drawn
};

}  // namespace wf
