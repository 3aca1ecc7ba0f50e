/*
 * Prepares the installer's colors and backdrop and shows its text pages and progress figure.
 * Colors come first: parse_colors may fill the shared color_scheme, then draw_installer_screen
 * lets choose_colors settle it and paints the bottom window. Later windows read their colors from
 * color_scheme when they open. The welcome keeps a banner window open while the pages come and go
 * below it, one key press each.
 */
#include "ui/screens.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/machine_probes.h"
#include "script/text.h"
#include "ui/window.h"

namespace wf {

namespace {

constexpr int kPageLines = 14;

// The -1 for other characters is what ends the reading in parse_colors.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Opens a single-line window in window_color with its shadow, centred horizontally. A window
// wider than the screen takes the screen's width instead, so that its text stays in view.
int open_page_window(int top, int left, int bottom, int right) {
    if (right - left + 1 > screen_columns()) {
        left = 0;
        right = screen_columns() - 1;
    }
    int handle = open_window_centered(kCenterHorizontal, top, left, bottom, right, kBorderSingle,
                                      color_scheme.window_color, color_scheme.window_color);
    set_window_shadow(true, color_scheme.shadow_color);
    return handle;
}

}  // namespace

void choose_colors(bool monochrome, bool colors_given) {
    int mode = current_video_mode();
    ColorScheme& scheme = color_scheme;
    // Monochrome wins over given colors for these four roles. The highlight is set apart below, so
    // a given highlight survives a monochrome video mode, though not the /m option, which clears
    // colors_given first.
    if (monochrome || mode == 0 || mode == 2 || mode == 7) {
        scheme.window_color = 0x07;
        scheme.alert_color = 0x07;
        scheme.bottom_line_color = 0x07;
        scheme.shadow_color = 0x00;
    } else if (!colors_given) {
        scheme.window_color = 0x17;
        scheme.alert_color = 0x47;
        scheme.bottom_line_color = 0x79;
        scheme.shadow_color = 0x08;
    }
    if (!colors_given) scheme.highlight_color = 0x70;
}

void parse_colors(const std::string& line, uint16_t position) {
    // Foreground, then background, for window, alert, highlight, bottom line and shadow.
    std::array<int, 10> digits = {7, 1, 7, 4, 0, 7, 9, 7, 8, 0};
    size_t count = 0;
    for (size_t i = position; i < line.size() && count < digits.size(); ++i) {
        if (line[i] == ' ' || line[i] == '\t') continue;
        int value = hex_value(line[i]);
        if (value < 0) break;
        digits[count++] = value;
    }
    auto pair = [&](size_t role) {
        // The background digit is the second of each pair and goes into the high half of the byte.
        return static_cast<uint8_t>(digits[role * 2 + 1] * 16 + digits[role * 2]);
    };
    color_scheme.window_color = pair(0);
    color_scheme.alert_color = pair(1);
    color_scheme.highlight_color = pair(2);
    color_scheme.bottom_line_color = pair(3);
    color_scheme.shadow_color = pair(4);
}

void draw_installer_screen(const std::vector<std::string>& args, bool colors_given) {
    auto is_monochrome_option = [](const std::string& word) {
        return equals_nocase(word, "/m") || equals_nocase(word, "-m");
    };
    bool monochrome = args.size() >= 2 && (is_monochrome_option(args[1]) ||
                                           (args.size() >= 3 && is_monochrome_option(args[2])));
    if (monochrome) colors_given = false;
    choose_colors(monochrome, colors_given);

    // Never closed: every later window lies on it.
    open_window(0, 0, screen_rows() - 1, screen_columns() - 1, kBorderNone, 0x17, 0x17);
    std::string shade(static_cast<size_t>(screen_columns()), '\xB1');
    for (int row = 0; row < screen_rows(); ++row) print_at(row, 0, 0x17, shade);

    // On 80 columns the banner starts after 40 - 25 = 15 blanks. The lower limit of 0 keeps a
    // screen under 50 columns from turning a negative count into a huge size.
    std::string bottom_line(static_cast<size_t>(std::max(screen_columns() / 2 - 25, 0)), ' ');
    bottom_line += kInstallerBanner;
    // Pads or cuts the line to exactly one screen row.
    bottom_line.resize(static_cast<size_t>(screen_columns()), ' ');
    print_on_screen(screen_rows() - 1, 0, color_scheme.bottom_line_color, bottom_line);
}

void show_welcome(const std::string& banner, EntryList<TextLine>& hello) {
    hide_cursor();
    int n = static_cast<int>(banner.size());
    // With 25 rows h is (12 - 8) / 2 = 2, so the banner window takes rows 1 to 3.
    int h = (screen_rows() / 2 - 8) / 2;
    open_page_window(h - 1, 39 - (n + 2) / 2, h + 1, (n + 2) / 2 + 40);
    int width = active_window_info().right - active_window_info().left + 1;
    if (n <= width)
        print_centered(0, color_scheme.window_color, banner);
    else
        print_at(0, 0, color_scheme.window_color, banner);
    // The handle is kept because the page windows become active in the meantime, and close_window
    // must hit the banner.
    int banner_window = active_window_info().handle;
    show_text_pages(hello, 2);
    activate_window(banner_window);
    close_window();
    show_cursor();
}

// The pages hold pointers into the list, so the list must outlive them unchanged. Thirty lines
// without a break give pages of 14, 14 and 2.
std::vector<std::vector<const std::string*>> split_text_pages(const EntryList<TextLine>& lines) {
    std::vector<std::vector<const std::string*>> pages;
    auto line = lines.begin();
    while (line != lines.end()) {
        std::vector<const std::string*>& page = pages.emplace_back();
        while (line != lines.end() && line->page_break == 0 &&
               static_cast<int>(page.size()) < kPageLines)
            page.push_back(&(line++)->text);
        // The break entry is consumed and its own text is not shown. A break right after a full
        // page is taken here too, so it adds no empty page.
        if (line != lines.end() && line->page_break != 0) ++line;
    }
    return pages;
}

void show_text_pages(EntryList<TextLine>& lines, int top) {
    for (const std::vector<const std::string*>& page : split_text_pages(lines)) {
        int widest = 0;
        for (const std::string* text : page)
            widest = std::max(widest, static_cast<int>(text->size()));
        int k = static_cast<int>(page.size());
        // For top 2 on 25 rows m is 13. A page of 5 lines then takes rows 10 to 16, which is 5
        // lines and two borders; the k % 2 term supplies the row an odd count needs.
        int m = top + (screen_rows() - top) / 2;
        open_page_window(m - k / 2 - k % 2, 37 - widest / 2, m + k / 2 + 1, widest / 2 + 42);
        for (int row = 0; row < k; ++row)
            print_at(row, 1, color_scheme.window_color, *page[static_cast<size_t>(row)]);
        get_key();
        close_window();
    }
}

void show_progress_figure(int percent) {
    if (percent < 0) {
        set_border_title("", 1, 0, color_scheme.window_color);
        return;
    }
    const WindowInfo window = active_window_info();
    // The window's bounds are those of the interior, so its width is right - left + 1 and the two
    // borders make it + 3.
    const int frame_width = window.right - window.left + 3;
    char figure[16];
    std::snprintf(figure, sizeof figure, " %3d%% ", percent);
    set_border_title(figure, 1, frame_width - 8, color_scheme.highlight_color);
    // The last figure is written out at once, since no later update may come to carry it to the
    // terminal.
    if (percent == 100) flush_screen();
}

}  // namespace wf
