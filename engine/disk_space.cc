#include "engine/disk_space.h"

#include <string>

#include "dos/drives.h"
#include "platform/process.h"
#include "script/catalogue.h"
#include "script/questions.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace wf {

namespace {

constexpr int kBoxRows = 16;
constexpr int kBoxColumns = 58;
constexpr uint8_t kSeparatorAttribute = 0x47;  // the same in every colour scheme
constexpr int kContinueTag = 1;
constexpr int kAbortTag = 2;

char quick_character(const std::string& item) { return item.size() > 1 ? item[1] : ' '; }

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

std::array<int64_t, 26> collect_drive_totals(EntryList<DestinationEntry>& destinations) {
    std::array<int64_t, 26> totals{};
    for (DestinationEntry& entry : destinations) {
        char letter = entry.path.empty() ? '\0' : entry.path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        if (is_installed(entry) && letter >= 'A' && letter <= 'Z') {
            totals[letter - 'A'] += entry.space_needed;
        }
        entry.space_needed = 0;
    }
    return totals;
}

void check_disk_space(EntryList<DestinationEntry>& destinations, Questions& questions) {
    std::array<int64_t, 26> totals = collect_drive_totals(destinations);
    for (int drive = 0; drive < 26; ++drive) {
        if (totals[drive] == 0) continue;
        int32_t free_bytes = disk_free_bytes(drive + 1);
        if (free_bytes >= totals[drive]) continue;
        if (!questions.continue_without_space(static_cast<char>('A' + drive), free_bytes,
                                              totals[drive])) {
            clear_screen(0x07);
            terminate_program(kSpaceAbortStatus);
        }
    }
}

}  // namespace wf
