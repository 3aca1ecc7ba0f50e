#include "ui/alert_boxes.h"

#include <algorithm>
#include <string>

#include "platform/process.h"
#include "script/catalogue.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace wf {

namespace {

constexpr int kBoxRows = 16;
constexpr int kBoxColumns = 58;
constexpr uint8_t kSeparatorAttribute = 0x47;  // the same in every colour scheme
constexpr int kContinueTag = 1;
constexpr int kAbortTag = 2;
constexpr int kStatusAborted = 6;
constexpr uint8_t kMenuBarAttribute = 0x70;
constexpr int kDialogFrameAndShadow = 6;  // the box is 4 wider than its message, the shadow 2
constexpr uint8_t kClearedScreenAttribute = 0x07;
enum DialogChoice { kChoiceContinue = 1, kChoiceAbort = 2 };

char quick_character(const std::string& item) { return item.size() > 1 ? item[1] : ' '; }

int run_failure_dialog(const std::string& full_message) {
    const ColorScheme& colors = color_scheme;
    // A replaced message may be longer than the screen allows: the box and its shadow must fit.
    std::string message = full_message.substr(
        0, static_cast<size_t>(std::max(1, screen_columns() - kDialogFrameAndShadow)));
    int length = static_cast<int>(message.size());
    int button = static_cast<int>(message_text(kMsgContinue).size());
    open_window_centered(kCenterBoth, 1, 1, 7, length + 4, kBorderSingle, colors.alert_color,
                         colors.alert_color);
    set_window_shadow(true, colors.shadow_color);
    print_centered(0, colors.alert_color, message);
    print_centered(2, colors.alert_color, message_text(kMsgWhatToDo));
    WindowInfo window = active_window_info();
    draw_separator(3, 0, window.right - window.left + 1, kBorderSingle, colors.alert_color);
    const std::string& continue_text = message_text(kMsgContinue);
    const std::string& abort_text = message_text(kMsgAbort);
    begin_menu(2);
    add_menu_item(4, length / 2 - button / 2 - 4, continue_text,
                  continue_text.size() > 1 ? continue_text[1] : '\0', kChoiceContinue);
    add_menu_item(4, length / 2 + button / 2, abort_text,
                  abort_text.size() > 1 ? abort_text[1] : '\0', kChoiceAbort);
    end_menu(kChoiceContinue, kMenuHorizontal, colors.alert_color, colors.alert_color,
             colors.alert_color, kMenuBarAttribute);
    int choice = run_menu();
    close_window();
    return choice;
}

}  // namespace

bool ask_insufficient_space(char drive_letter, int32_t free_bytes, int64_t needed) {
    const uint8_t alert = color_scheme.alert_color;
    open_window_centered(kCenterBoth, 0, 0, kBoxRows - 1, kBoxColumns - 1,
                         kBorderSingle | kBorderGrow, alert, alert);
    set_window_shadow(true, color_scheme.shadow_color);
    const int interior_width = kBoxColumns - 2;
    print_centered(0, alert, message_text(kMsgNoSpaceTitle));
    print_centered(
        2, alert,
        format_message(message_text(kMsgDriveFree), {long{drive_letter}, long{free_bytes}}));
    print_centered(3, alert, format_message(message_text(kMsgSpaceNeeded), {long{needed}}));
    move_cursor(5, 0);
    print_wrapped(message_text(kMsgSpaceDetail));
    print_centered(11, alert, message_text(kMsgWhatToDo));
    draw_separator(12, 0, interior_width, 0, kSeparatorAttribute);

    const std::string& continue_text = message_text(kMsgContinue);
    const std::string& abort_text = message_text(kMsgAbort);
    const int half = (interior_width - 1) / 2;
    int choice = 0;
    while (choice == 0) {
        begin_menu(2);
        add_menu_item(13, half - static_cast<int>(continue_text.size()), continue_text,
                      quick_character(continue_text), kContinueTag);
        add_menu_item(13, half + 2, abort_text, quick_character(abort_text), kAbortTag);
        end_menu(kContinueTag, kMenuHorizontal, alert, alert, alert, color_scheme.highlight_color);
        choice = run_menu();
    }
    close_window();
    return choice == kContinueTag;
}

void show_requirement_dialog(const std::string& message) {
    for (;;) {
        int choice = run_failure_dialog(message);
        if (choice == kChoiceContinue) return;
        if (choice == kChoiceAbort) {
            clear_screen(kClearedScreenAttribute);
            terminate_program(kStatusAborted);
        }
    }
}

}  // namespace wf
