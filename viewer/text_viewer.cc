/*
 * Shows a text file in a rectangle of the screen and runs a key loop until the view turns a key
 * down. show_file checks its arguments, then chains its objects: FileWindow supplies bytes from
 * the open file, TextView turns keys into rows, and RectangleScreen hands those rows to the
 * ScreenRectangle. view_text_file hides the cursor around that call, and show_view_window adds a
 * frame.
 */
#include "viewer/text_viewer.h"

#include "dos/files.h"
#include "script/text.h"
#include "ui/screens.h"
#include "ui/view_screen.h"
#include "ui/window.h"
#include "viewer/file_window.h"
#include "viewer/text_view.h"

namespace wf {

namespace {

// The viewer's rows on the screen rectangle.
class RectangleScreen : public ViewScreen {
  public:
    explicit RectangleScreen(ScreenRectangle& rectangle) : rectangle_(rectangle) {}
    void write_row(int row, std::string_view characters) override {
        rectangle_.write_characters(row, characters);
    }
    void scroll_up() override { rectangle_.scroll_up(); }
    void scroll_down() override { rectangle_.scroll_down(); }

  private:
    ScreenRectangle& rectangle_;
};

// right and bottom are inclusive, so on an 80-column screen 79 is the last right edge that fits.
bool rectangle_fits(int left, int top, int right, int bottom) {
    return left >= 0 && top >= 0 && left < right && top < bottom && right < screen_columns() &&
           bottom < screen_rows();
}

int show_file(const std::string& name, int left, int top, int right, int bottom, uint8_t attribute,
              std::size_t buffer_size) {
    if (!rectangle_fits(left, top, right, bottom) || buffer_size < kMinimumViewBuffer)
        return kViewBadArguments;
    File file;
    if (file.open(name, FileMode::Read, Translation::Binary) != 0) return kViewCannotOpen;
    long size = file.length();
    if (size < 0) return kViewCannotOpen;
    FileWindow window;
    if (!window.start(file, size, buffer_size)) return kViewNoBufferMemory;

    ScreenRectangle rectangle(top, left, bottom, right, attribute);
    // Saving comes before clear, which overwrites the cells that restore has to put back.
    if (!rectangle.save()) return kViewShown;
    rectangle.clear();
    RectangleScreen screen(rectangle);
    TextView view(window, screen, rectangle.rows(), rectangle.columns());
    view.show_first_screen();
    // get_key brings the terminal up to date before it waits.
    while (view.handle_key(get_key())) {
    }
    rectangle.restore();
    return kViewShown;
}

std::string border_title(const std::string& text) { return "\xB4" + text + "\xC3"; }

}  // namespace

int view_text_file(const std::string& name, int left, int top, int right, int bottom,
                   int foreground, int background, std::size_t buffer_size) {
    // The cursor comes back as it was on every way out.
    const CursorShape cursor = cursor_shape();
    hide_cursor();
    // Background fills bits 4 to 6 and foreground bits 0 to 3: background 1 with foreground 15
    // gives 0x1F. The mask 7 keeps bit 7 clear.
    const auto attribute = static_cast<uint8_t>((background & 7) << 4 | (foreground & 15));
    int result = show_file(name, left, top, right, bottom, attribute, buffer_size);
    set_cursor_shape(cursor);
    return result;
}

void show_view_window(const std::string& file) {
    const int rows = screen_rows();
    const int columns = screen_columns();
    const uint8_t color = color_scheme.window_color;
    open_window(1, 1, rows - 4, columns - 4, kBorderSingle, color, color);
    set_window_shadow(true, color_scheme.shadow_color);
    set_border_title(border_title(" " + file + " "), 0, 2, color);
    set_border_title(border_title(" \x18\x19\x1A\x1B PgUp PgDn Home End Esc "), 1, 2, color);
    // The text lies one cell inside the frame: at 25 by 80 the frame ends at row 21, column 76,
    // the text at row 20, column 75.
    view_text_file(file, 2, 2, columns - 5, rows - 5, color & 15, color >> 4, kMinimumViewBuffer);
    close_window();
}

}  // namespace wf
