// The installer's colours, its full-screen background with the banner line, and the pages of
// HELLO and GOODBYE text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/entries.h"

namespace wf {

// Five PC text attributes (background * 16 + foreground) that every window takes its colours
// from.
struct ColorScheme {
    uint8_t window_color = 0x17;
    uint8_t alert_color = 0x47;
    uint8_t highlight_color = 0x70;
    uint8_t shadow_color = 0x08;
    uint8_t bottom_line_color = 0x79;
};

inline ColorScheme color_scheme;

// The banner on the installer screen's bottom row, as wide as the 50 columns kept for it.
inline constexpr const char* kInstallerBanner =
    "<<  Wrenfold Installer 3.02  -  Software Setup  >>";

// Sets the scheme for a monochrome or colour display; colours_given keeps what a COLORS line
// set (on a monochrome display only the highlight).
void choose_colors(bool monochrome, bool colors_given);

// Reads a COLORS line from position (just after the keyword): up to ten hexadecimal digits,
// foreground then background for window, alert, highlight, bottom line and shadow colours.
void parse_colors(const std::string& line, uint16_t position);

// The full-screen background and the bottom line; args are the program's arguments with the
// program name first ("/m" or "-m" as first or second argument asks for monochrome).
void draw_installer_screen(const std::vector<std::string>& args, bool colors_given);

// The BANNER window with the pages of the HELLO list below it.
void show_welcome(const std::string& banner, EntryList<TextLine>& hello);

// The progress figure of a long transfer ("  42% ") in the active window's bottom border near
// its right corner, in highlight_color; -1 takes it away. 100 is written out at once, so that
// it shows however soon the window closes.
void show_progress_figure(int percent);

// The pages a list of text lines makes: at most 14 lines each, a page-break line ending one
// early (two breaks in a row give a page with no lines).
std::vector<std::vector<const std::string*>> split_text_pages(const EntryList<TextLine>& lines);

// Pages of at most 14 lines, centred in the screen below row top, each until a key is pressed.
void show_text_pages(EntryList<TextLine>& lines, int top);

}  // namespace wf
