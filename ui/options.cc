#include "ui/options.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "script/catalogue.h"
#include "script/choices.h"
#include "ui/destinations.h"
#include "ui/dialog_box.h"
#include "ui/prompts.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace wf {

namespace {

// Only the mark or a blank can stand in a mark field.
const std::string kMarkPicture = std::string("<") + kOptionMark + " >";

bool is_marked(const std::string& mark) { return !mark.empty() && mark[0] != ' '; }

// One showing of the check list; true once the user has confirmed the marks.
bool run_check_list(const std::vector<const DestinationEntry*>& optional, OptionMarks& marks) {
    const int n = static_cast<int>(optional.size());
    const uint8_t color = color_scheme.window_color;
    const int rows = n + 6;
    // Centred, with the title five rows above; a list too long for that keeps the title on the
    // top rows and starts right below it.
    int top = (screen_rows() - rows) / 2;
    const int title_top = std::max(0, top - 5);
    top = std::max(top, title_top + 3);
    const int options_window = open_window_centered(kCenterHorizontal, top, 0, top + rows - 1, 60,
                                                    kBorderSingle, color, color);
    add_box_shadow();
    print_wrapped_from(0, message_text(kMsgSelectionHelp));
    const int title_window = open_window_centered(kCenterHorizontal, title_top, 0, title_top + 2,
                                                  60, kBorderSingle, color, color);
    add_box_shadow();
    print_centered(0, color, message_text(kMsgSelectionTitle));

    activate_window(options_window);
    EntryDescriptions descriptions;
    begin_form(color, color, n);
    set_form_key_hooks(toggle_mark_key, nullptr);
    for (int i = 0; i < n; ++i) {
        descriptions.set(i, optional[i]->description);
        print_at(i + 3, 11, color, "( )");
        print_at(i + 3, 15, color, optional[i]->caption);
        add_field(i + 3, 12, marks.fields[i], kMarkPicture, 0, 2 * i + 1, nullptr);
        set_field_hooks(descriptions.show_hook(), descriptions.hide_hook());
    }
    bool confirmed = false;
    if (read_form(0) < 0) {
        if (confirm_escape()) abort_installation();
    } else {
        confirmed = confirm_entries() == 1;
    }
    close_window_handle(options_window);
    close_window_handle(title_window);
    return confirmed;
}

}  // namespace

int toggle_mark_key() {
    const int key = get_key();
    if (key != kKeySpace) return key;
    return is_marked(current_field_text()) ? kKeySpace : key_for_char(kOptionMark);
}

std::vector<bool> run_option_list(const std::vector<const DestinationEntry*>& optional,
                                  OptionMarks& marks) {
    if (!optional.empty()) {
        while (!run_check_list(optional, marks)) {
        }
    }
    std::vector<bool> chosen;
    for (size_t i = 0; i < optional.size(); ++i) chosen.push_back(is_marked(marks.fields[i]));
    return chosen;
}

}  // namespace wf
