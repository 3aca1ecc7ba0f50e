/*
 * Small helpers over the window and menu functions. Shadow, text and separator go to whichever
 * window is active, so a caller opens or activates its box first. The menu helper looks up the
 * texts in the catalogue and returns the tag chosen.
 */
#include "ui/dialog_box.h"

#include "script/catalogue.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace wf {

namespace {

int interior_width() {
    const WindowInfo info = active_window_info();
    // Both edges belong to the interior, so columns 5 to 73 are 69 wide.
    return info.right - info.left + 1;
}

}  // namespace

void add_box_shadow() { set_window_shadow(true, color_scheme.shadow_color); }

int open_box(int rows, int columns, uint8_t attribute) {
    const int handle = open_window_centered(kCenterBoth, 0, 0, rows - 1, columns - 1, kBorderSingle,
                                            attribute, attribute);
    add_box_shadow();
    return handle;
}

void close_window_handle(int handle) {
    // If activation fails, another window is still active and close_window would take that one.
    if (handle <= 0 || activate_window(handle) != 0) return;
    close_window();
}

void print_wrapped_from(int row, const std::string& text) {
    move_cursor(row, 0);
    print_wrapped(text);
}

void print_centered_or_cut(int row, uint8_t attribute, const std::string& text) {
    if (static_cast<int>(text.size()) > interior_width())
        print_at(row, 0, attribute, text);
    else
        print_centered(row, attribute, text);
}

void draw_box_separator(int row, uint8_t attribute) {
    draw_separator(row, 0, interior_width(), 0, attribute);
}

int run_choice_menu(int row, std::initializer_list<MenuChoice> choices, int initial_tag,
                    uint8_t attribute) {
    begin_menu(static_cast<int>(choices.size()));
    for (const MenuChoice& choice : choices) {
        const std::string& text = message_text(choice.message);
        // A text of fewer than two characters has no letter after its blank and gets no quick key.
        const char quick = text.size() > 1 ? text[1] : '\0';
        add_menu_item(row, choice.col, text, quick, choice.tag);
    }
    end_menu(initial_tag, kMenuHorizontal, attribute, attribute, attribute,
             color_scheme.highlight_color);
    return run_menu();
}

}  // namespace wf
