/*
 * Turns key codes into moves of a view over a file's lines. Each screen row has a record with its
 * line's file offset and text, kept in a ring that starts at top_. A move first asks FileWindow
 * for the line offsets it needs, then updates the records and draws from them, so a line or page
 * move that finds no line returns with records and screen untouched. Single-line moves scroll the
 * screen and draw one row; the other moves redraw the rows that have a line.
 */
#include "viewer/text_view.h"

#include <algorithm>

#include "ui/keys.h"

namespace wf {

ViewKey view_key(int key) {
    // The character is looked at before the scan code, so a digit moves the view whatever scan
    // code comes with it.
    const uint8_t character = key_char(key);
    switch (character) {
        case 27:
            return ViewKey::Escape;
        case '8':
            return ViewKey::Up;
        case '2':
            return ViewKey::Down;
        case '4':
            return ViewKey::Left;
        case '6':
            return ViewKey::Right;
        default:
            break;
    }
    // The separate cursor block gives 0xE0 as the character, the numeric pad 0.
    if (character != 0 && character != 0xE0) return ViewKey::Other;
    switch (key_scan(key)) {
        case key_scan(kKeyUp):
            return ViewKey::Up;
        case key_scan(kKeyDown):
            return ViewKey::Down;
        case key_scan(kKeyLeft):
            return ViewKey::Left;
        case key_scan(kKeyRight):
            return ViewKey::Right;
        case key_scan(kKeyPgUp):
            return ViewKey::PageUp;
        case key_scan(kKeyPgDn):
            return ViewKey::PageDown;
        case key_scan(kKeyHome):
            return ViewKey::Home;
        case key_scan(kKeyEnd):
            return ViewKey::End;
        default:
            return ViewKey::Other;
    }
}

// At least one row, so that the ring's remainder by rows_ and the bottom row rows_ - 1 are valid.
// rows_ is declared before records_ and found_, which take their size from it.
TextView::TextView(FileWindow& file, ViewScreen& screen, int rows, int columns)
    : file_(file),
      screen_(screen),
      rows_(std::max(rows, 1)),
      columns_(std::max(columns, 0)),
      records_(static_cast<std::size_t>(rows_)),
      found_(static_cast<std::size_t>(rows_)) {
    for (RowRecord& row : records_) row.text.reserve(kRowTextLimit);
    characters_.reserve(static_cast<std::size_t>(columns_));
}

// Reads the text at once, so that a horizontal shift can redraw from the records without going to
// the file.
void TextView::set_row(int row, int64_t offset) {
    RowRecord& target = record(row);
    target.offset = offset;
    if (offset < 0)
        target.text.clear();
    else
        file_.row_text(offset, target.text);
}

void TextView::fill_down(int row, int64_t line) {
    for (; row < rows_; ++row) {
        set_row(row, line);
        // Once next_line gives -1, line stays -1 and the remaining rows are emptied.
        if (line >= 0) line = file_.next_line(line);
    }
}

void TextView::draw_row(int row) {
    const RowRecord& source = record(row);
    if (source.offset < 0) return;
    // assign throws when the start lies past the text's end. With 100 characters and an offset of
    // 110, from becomes 100 and the row is all blanks.
    const std::size_t from = std::min<std::size_t>(horizontal_offset_, source.text.size());
    characters_.assign(source.text, from, static_cast<std::size_t>(columns_));
    characters_.resize(static_cast<std::size_t>(columns_), ' ');
    screen_.write_row(row, characters_);
}

void TextView::draw_all() {
    for (int row = 0; row < rows_; ++row) draw_row(row);
}

void TextView::show_first_screen() {
    fill_down(0, 0);
    draw_all();
}

void TextView::line_up() {
    int64_t before = file_.previous_line(record(0).offset);
    if (before < 0) return;
    screen_.scroll_down();
    // The record of the row that left at the bottom becomes the top one; with 5 rows, top_ goes
    // from 0 to 4. Adding rows_ keeps the sum from going negative.
    top_ = (top_ + rows_ - 1) % rows_;
    set_row(0, before);
    draw_row(0);
}

void TextView::line_down() {
    int64_t bottom = record(rows_ - 1).offset;
    if (bottom < 0) return;
    // Asked before anything scrolls, so that the last line stays at the bottom.
    int64_t after = file_.next_line(bottom);
    if (after < 0) return;
    screen_.scroll_up();
    top_ = (top_ + 1) % rows_;
    set_row(rows_ - 1, after);
    draw_row(rows_ - 1);
}

void TextView::page_up() {
    int64_t line = record(0).offset;
    int found = 0;
    // Collects upward, nearest line first, until the screen is full or the file's start is
    // reached.
    while (found < rows_ && (line = file_.previous_line(line)) >= 0)
        found_[static_cast<std::size_t>(found++)] = line;
    if (found == 0) return;
    if (found < rows_) {
        // The start of the file came first.
        fill_down(0, 0);
    } else {
        // The nearest line goes to the bottom: with 5 rows, row 4 takes found_[0] and row 0 takes
        // found_[4].
        for (int row = 0; row < rows_; ++row)
            set_row(row, found_[static_cast<std::size_t>(rows_ - 1 - row)]);
    }
    draw_all();
}

void TextView::page_down() {
    int64_t line = record(rows_ - 1).offset;
    if (line < 0) return;
    int found = 0;
    while (found < rows_ && (line = file_.next_line(line)) >= 0)
        found_[static_cast<std::size_t>(found++)] = line;
    if (found == 0) return;
    // With fewer than a screenful left, the rows above keep the lines before the new ones.
    top_ = (top_ + found) % rows_;
    // With 5 rows and 3 lines found, the old rows 3 and 4 are now rows 0 and 1, and the new lines
    // fill rows 2 to 4.
    for (int i = 0; i < found; ++i) set_row(rows_ - found + i, found_[static_cast<std::size_t>(i)]);
    draw_all();
}

// The horizontal offset stays as it is.
void TextView::home() {
    if (record(0).offset == 0) return;
    show_first_screen();
}

void TextView::end() {
    int64_t line = file_.last_line();
    int row = rows_ - 1;
    found_[static_cast<std::size_t>(row)] = line;
    // Fills found_ from the bottom row up; row ends at 0 exactly when the file has a line for
    // every row.
    while (row > 0 && (line = file_.previous_line(line)) >= 0)
        found_[static_cast<std::size_t>(--row)] = line;
    if (row > 0) {
        // Fewer lines than rows: shown from the top, as Home shows them, so that no row keeps
        // a line of the view before.
        fill_down(0, 0);
    } else {
        for (row = 0; row < rows_; ++row) set_row(row, found_[static_cast<std::size_t>(row)]);
    }
    draw_all();
}

void TextView::shift(int step) {
    horizontal_offset_ = std::clamp(horizontal_offset_ + step, 0, kMaxHorizontalOffset);
    draw_all();
}

// Keys without a meaning also give true, so only Escape ends the viewing.
bool TextView::handle_key(int key) {
    switch (view_key(key)) {
        case ViewKey::Escape:
            return false;
        case ViewKey::Up:
            line_up();
            break;
        case ViewKey::Down:
            line_down();
            break;
        case ViewKey::PageUp:
            page_up();
            break;
        case ViewKey::PageDown:
            page_down();
            break;
        case ViewKey::Home:
            home();
            break;
        case ViewKey::End:
            end();
            break;
        case ViewKey::Left:
            shift(-kHorizontalStep);
            break;
        case ViewKey::Right:
            shift(kHorizontalStep);
            break;
        case ViewKey::Other:
            break;
    }
    return true;
}

}  // namespace wf
