/*
 * Sizes both windows from the screen height and opens the log window last, so printing must come
 * between the open and close calls.
 */
#include "ui/transfer_window.h"

#include "ui/screens.h"
#include "ui/window.h"

namespace wf {

namespace {

constexpr std::size_t kPrintPiece = 200;  // print_formatted takes at most 259 characters

}  // namespace

void open_transfer_windows(const std::string& title) {
    int length = static_cast<int>(title.size());
    // On 25 rows h is (12 - 8) / 2 = 2, so the title window spans rows 1 to 3; a 20-character
    // title gives columns 27 to 52.
    int h = (screen_rows() / 2 - 8) / 2;
    open_window_centered(kCenterHorizontal, h - 1, 37 - length / 2, h + 1, length / 2 + 42,
                         kBorderSingle, color_scheme.window_color, color_scheme.window_color);
    set_window_shadow(true, color_scheme.shadow_color);
    print_centered(0, color_scheme.window_color, title);
    int middle = screen_rows() / 2;
    open_window_centered(kCenterHorizontal, middle - 4, 4, middle + 9, 74, kBorderSingle,
                         color_scheme.window_color, color_scheme.window_color);
    set_window_shadow(true, color_scheme.shadow_color);
}

void close_transfer_windows() {
    close_window();
    close_window();
}

void print_transfer_text(const std::string& text) {
    // 450 characters go out as 200, 200 and 50; passing each piece through "%s" keeps percent
    // signs in the text literal.
    for (std::size_t at = 0; at < text.size(); at += kPrintPiece)
        print_formatted("%s", text.substr(at, kPrintPiece).c_str());
}

}  // namespace wf
