#include "ui/destinations.h"

#include <algorithm>
#include <array>
#include <vector>

#include "script/catalogue.h"
#include "script/choices.h"
#include "script/text.h"
#include "ui/dialog_box.h"
#include "ui/prompts.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace wf {

namespace {

constexpr size_t kDescriptionLength = 79;
// One picture character for each position of the field; its length also tells directory_as_left
// how much of a directory was shown.
const std::string kDirectoryPicture(kDirectoryFieldLength, 'F');

// The dialog position of the field being edited, or -1 outside a form.
int current_position() {
    const int tag = current_field_tag();
    // Tags 1 and 2 give position 0, tags 3 and 4 position 1. Tag 0 would also give 0, since -1 / 2
    // rounds towards zero, hence the test for tag > 0 below.
    const int position = (tag - 1) / 2;
    return tag > 0 && position < kMaxDialogEntries ? position : -1;
}

}  // namespace

int check_destination_drive(const std::string& text) {
    // An empty field is classified as a blank, which avoids reading a first character that is not
    // there.
    switch (classify_destination_drive(text.empty() ? ' ' : text[0])) {
        case DriveCheck::NoSuchDrive:
            show_no_such_drive();
            return 1;
        case DriveCheck::DistributionDrive:
            show_distribution_drive();
            return 1;
        case DriveCheck::Accepted:
            break;
    }
    return 0;
}

void EntryDescriptions::set(int position, const std::string& description) {
    if (position < 0 || position >= kMaxDialogEntries) return;
    copies_[position] = description.substr(0, kDescriptionLength);
}

void EntryDescriptions::show() {
    mark_current_field();
    const int position = current_position();
    if (position < 0 || copies_[position].empty()) return;
    const std::string& text = copies_[position];
    const int half = static_cast<int>(text.size()) / 2;
    const int middle = screen_columns() / 2;
    const int left = std::max(0, middle - half - 2);
    const int right = std::min(screen_columns() - 1, middle + half + 2);
    window_before_popup_ = active_window_info().handle;
    const uint8_t color = color_scheme.window_color;
    const int handle =
        open_window(screen_rows() - 5, left, screen_rows() - 3, right, kBorderSingle, color, color);
    popup_handles_[position] = handle > 0 ? handle : 0;
    if (handle <= 0) return;
    add_box_shadow();
    print_centered_or_cut(0, color, text);
    activate_window(window_before_popup_);
}

void EntryDescriptions::hide() {
    const int position = current_position();
    if (position < 0 || popup_handles_[position] == 0) return;
    close_window_handle(popup_handles_[position]);
    popup_handles_[position] = 0;
    activate_window(window_before_popup_);
}

void show_fixed_notice() {
    mark_current_field();
    // The notice sits in the border of the active window, so there is no handle to keep; an empty
    // title removes it.
    set_border_title(message_text(kMsgFixedDirectory), 1, 9, color_scheme.highlight_color);
}

void hide_fixed_notice() { set_border_title("", 1, 0, color_scheme.window_color); }

int confirm_entries() {
    const WindowInfo below = active_window_info();
    const int rows = screen_rows();
    // Two entries on 25 rows have interior rows 11 to 14, so the sum is 1 + 12 + 5 = 18, held to
    // 17, and the box takes rows 18 to 22. The limit keeps its lower border two rows above the
    // last row.
    const int d = std::min((below.bottom - below.top) / 2 + rows / 2 + 5, rows - 8);
    const int middle = screen_columns() / 2;
    const uint8_t color = color_scheme.window_color;
    const int handle =
        open_window(d + 1, middle - 25, d + 5, middle + 25, kBorderSingle, color, color);
    add_box_shadow();
    print_centered(0, color, message_text(kMsgAreEntriesOkay));
    draw_box_separator(1, color);
    // Escape returns 0 and asks again, so it counts neither as Yes nor as No.
    int tag = 0;
    while (tag == 0) tag = run_choice_menu(2, {{kMsgYes, 17, 1}, {kMsgNo, 26, 2}}, 1, color);
    close_window_handle(handle);
    return tag == 1 ? 1 : 0;
}

namespace {

// The directory field also takes a whole path: its drive prefix is checked as the drive field
// is, and replaces the drive letter once the form is done.
int check_directory_field(const std::string& text) {
    if (check_destination_path(text) != 0) return 1;
    if (text.size() >= 2 && text[1] == ':') return check_destination_drive(text.substr(0, 1));
    return 0;
}

// A script's directory may run past the field's 40 characters: a path field of 42 that starts
// at the root gets "C:" and a closing backslash. A field left as it showed such a directory
// keeps the part beyond the field, which cut off would name another directory.
std::string directory_as_left(const std::string& before, const std::string& stored) {
    // A directory of 42 characters shows its first 40. If those come back unchanged, all 42 are
    // kept; an edited text is taken as it stands.
    if (before.size() <= kDirectoryPicture.size()) return stored;
    std::string shown = before.substr(0, kDirectoryPicture.size());
    // The field is read back trimmed, so a cut that ends in a blank would otherwise not compare
    // equal.
    trim_trailing_blanks(shown);
    return stored == shown ? before : stored;
}

void write_entry_lines(const std::vector<DestinationField>& fields) {
    const uint8_t color = color_scheme.window_color;
    for (size_t k = 0; k < fields.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        print_at(row, 0, color, fields[k].entry->caption);
        // The path supplies the ":\" at columns 26 and 27, between the drive field at 25 and the
        // directory field at 28.
        print_at(row, 25, color, fields[k].entry->path);
    }
}

// One reading of the form over the shown entries; false after Escape.
bool read_destination_form(std::vector<DestinationField>& fields, int entries_window) {
    const int n = static_cast<int>(fields.size());
    EntryDescriptions descriptions;
    begin_form(color_scheme.window_color, color_scheme.highlight_color, 2 * n);
    for (int k = 0; k < n; ++k) {
        DestinationField& item = fields[k];
        const bool modifiable = !directory_is_fixed(*item.entry);
        descriptions.set(k, item.entry->description);
        add_field(k + 1, 25, item.drive, "A", kFieldRequired | kFieldUpperCase | kFieldTrimmed,
                  2 * k + 1, check_destination_drive);
        if (modifiable)
            set_field_hooks(descriptions.show_hook(), descriptions.hide_hook());
        else
            set_field_hooks(show_fixed_notice, hide_fixed_notice);
        const unsigned directory_flags = kFieldUpperCase | kFieldTrimmed | kFieldKeepInside |
                                         (modifiable ? 0u : kFieldProtected);
        add_field(k + 1, 28, item.directory, kDirectoryPicture, directory_flags, 2 * k + 2,
                  check_directory_field);
        set_field_hooks(descriptions.show_hook(), descriptions.hide_hook());
    }
    std::vector<std::string> directories_before;
    directories_before.reserve(fields.size());
    for (const DestinationField& item : fields) directories_before.push_back(item.directory);
    activate_window(entries_window);
    if (read_form(0) < 0) return false;
    for (size_t k = 0; k < fields.size(); ++k) {
        DestinationField& item = fields[k];
        item.directory = directory_as_left(directories_before[k], item.directory);
        take_drive_prefix(item.directory, item.drive);
    }
    return true;
}

}  // namespace

void run_destination_dialog(std::vector<DestinationField>& fields) {
    const int n = static_cast<int>(fields.size());
    if (n == 0) return;
    const uint8_t color = color_scheme.window_color;
    // On 25 rows h is (12 - 7) / 2 = 2, which puts the title box on rows 1 to 3.
    const int h = (screen_rows() / 2 - 7) / 2;
    const int title_window =
        open_window_centered(kCenterHorizontal, h - 1, 20, h + 1, 60, kBorderSingle, color, color);
    add_box_shadow();
    print_centered(0, color, message_text(kMsgDialogTitle));
    const int r = screen_rows() / 2;
    // The window has n + 4 rows: two borders, the entries and a blank row on either side of them.
    // With n = 2 on 25 rows it spans rows 10 to 15.
    const int entries_window = open_window_centered(
        kCenterHorizontal, r - n / 2 - 1, 4, r + (n + 1) / 2 + 2, 74, kBorderSingle, color, color);
    add_box_shadow();
    write_entry_lines(fields);
    for (;;) {
        // Both a declined Escape and a No lead to a new form, built from the current contents of
        // fields.
        if (!read_destination_form(fields, entries_window)) {
            if (confirm_escape()) abort_installation();
            continue;
        }
        if (confirm_entries() == 1) break;
    }
    close_window_handle(entries_window);
    close_window_handle(title_window);
}

}  // namespace wf
