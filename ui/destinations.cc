#include "ui/destinations.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/dos_path.h"
#include "platform/machine_probes.h"
#include "script/catalogue.h"
#include "script/fatal_error.h"
#include "script/program_state.h"
#include "script/unattended.h"
#include "ui/dialog_box.h"
#include "ui/prompts.h"
#include "ui/screens.h"
#include "ui/text.h"
#include "ui/window.h"

namespace wf {

namespace {

constexpr int kMsgAreEntriesOkay = 26;
constexpr int kMsgDialogTitle = 29;
constexpr int kMsgFixedDirectory = 71;
constexpr int kMsgYes = 5;
constexpr int kMsgNo = 6;

constexpr size_t kDescriptionLength = 79;
const std::string kDirectoryPicture(40, 'F');

std::array<std::string, kMaxDialogEntries> description_copies;
std::array<int, kMaxDialogEntries> popup_handles{};
int window_before_popup = 0;

// Diskette drives are the first drives; the equipment word counts them.
int diskette_drive_count() {
    const uint16_t equipment = equipment_word();
    return (equipment & 1) ? ((equipment >> 6) & 3) + 1 : 0;
}

// The dialog position of the field being edited, or -1 outside a form.
int current_position() {
    const int tag = current_field_tag();
    const int position = (tag - 1) / 2;
    return tag > 0 && position < kMaxDialogEntries ? position : -1;
}

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_white(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int check_destination_path(const std::string& text) {
    std::string path = text;
    trim_trailing_blanks(path);
    size_t i = 0;
    if (path.size() >= 2 && path[1] == ':') {
        if (!is_ascii_letter(path[0]) || path.size() < 3 || path[2] != '\\') return 1;
        i = 3;
    }
    const size_t start = i;
    int name_length = 0;
    while (i < path.size()) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '\\') {
            if (i == start || path[i - 1] == '\\') return 1;
            name_length = 0;
            ++i;
        } else if (c == '.') {
            int extension_length = 0;
            for (++i; i < path.size() && path[i] != '\\'; ++i) {
                if (path[i] == '.' || is_white(path[i]) || ++extension_length > 3) return 1;
            }
            name_length = 0;
        } else if (is_ascii_letter(c) || is_ascii_digit(c) || c >= 128) {
            if (++name_length > 8) return 1;
            ++i;
        } else {
            return 1;  // white space, and every character DOS names do not take, like _ - $
        }
    }
    return 0;
}

DriveCheck classify_destination_drive(char letter) {
    const auto upper = static_cast<unsigned char>(upper_case_char(letter));
    if (upper < 'A' || upper > 'Z') return DriveCheck::NoSuchDrive;
    const int drive = upper - 'A';
    if (!drive_exists(drive)) return DriveCheck::NoSuchDrive;
    const std::string& program = program_arguments.empty() ? std::string() : program_arguments[0];
    const bool started_here =
        !program.empty() && upper_case_char(program[0]) == static_cast<char>(upper);
    if (started_here && drive < diskette_drive_count()) return DriveCheck::DistributionDrive;
    return DriveCheck::Accepted;
}

int check_destination_drive(const std::string& text) {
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

void apply_destination_edits(EntryList<DestinationEntry>& entries, const std::string& drives) {
    size_t position = 0;
    for (DestinationEntry& entry : entries) {
        if (entry.option_mode == OptionMode::Install) {
            trim_trailing_blanks(entry.path);
            if (entry.path.empty() || entry.path.back() != '\\') entry.path += '\\';
            if (position < drives.size()) entry.path[0] = drives[position];
        }
        ++position;
    }
    // A second pass, so that an attached entry declared before its host still gets the host's
    // final path rather than the one the user just replaced.
    for (DestinationEntry& entry : entries) {
        if (entry.option_mode != OptionMode::AttachInstall) continue;
        if (!entry.path.empty() && entry.path.back() == '\\') entry.path.pop_back();
        if (const DestinationEntry* host = entry_list_find(entry.path, entries, label_matches))
            entry.path = host->path;
    }
}

void set_description_copy(int position, const std::string& description) {
    if (position < 0 || position >= kMaxDialogEntries) return;
    description_copies[position] = description.substr(0, kDescriptionLength);
}

void show_entry_description() {
    mark_current_field();
    const int position = current_position();
    if (position < 0 || description_copies[position].empty()) return;
    const std::string& text = description_copies[position];
    const int half = static_cast<int>(text.size()) / 2;
    const int middle = screen_columns() / 2;
    const int left = std::max(0, middle - half - 2);
    const int right = std::min(screen_columns() - 1, middle + half + 2);
    window_before_popup = active_window_info().handle;
    const uint8_t color = color_scheme.window_color;
    const int handle =
        open_window(screen_rows() - 5, left, screen_rows() - 3, right, kBorderSingle, color, color);
    popup_handles[position] = handle > 0 ? handle : 0;
    if (handle <= 0) return;
    add_box_shadow();
    print_centered_or_cut(0, color, text);
    activate_window(window_before_popup);
}

void hide_entry_description() {
    const int position = current_position();
    if (position < 0 || popup_handles[position] == 0) return;
    close_window_handle(popup_handles[position]);
    popup_handles[position] = 0;
    activate_window(window_before_popup);
}

void show_fixed_notice() {
    mark_current_field();
    set_border_title(message_text(kMsgFixedDirectory), 1, 9, color_scheme.highlight_color);
}

void hide_fixed_notice() { set_border_title("", 1, 0, color_scheme.window_color); }

int confirm_entries() {
    const WindowInfo below = active_window_info();
    const int rows = screen_rows();
    const int d = std::min((below.bottom - below.top) / 2 + rows / 2 + 5, rows - 8);
    const int middle = screen_columns() / 2;
    const uint8_t color = color_scheme.window_color;
    const int handle =
        open_window(d + 1, middle - 25, d + 5, middle + 25, kBorderSingle, color, color);
    add_box_shadow();
    print_centered(0, color, message_text(kMsgAreEntriesOkay));
    draw_box_separator(1, color);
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

void take_drive_prefix(std::string& directory, std::string& drive) {
    if (directory.size() < 3 || directory[1] != ':') return;
    drive.assign(1, upper_case_char(directory[0]));
    directory.erase(0, 3);
}

struct ShownEntry {
    DestinationEntry* entry;
    size_t list_position;  // indexes the drive buffers
    std::string directory;
};

// A script's directory may run past the field's 40 characters: a path field of 42 that starts
// at the root gets "C:" and a closing backslash. A field left as it showed such a directory
// keeps the part beyond the field, which cut off would name another directory.
std::string directory_as_left(const std::string& before, const std::string& stored) {
    if (before.size() <= kDirectoryPicture.size()) return stored;
    std::string shown = before.substr(0, kDirectoryPicture.size());
    trim_trailing_blanks(shown);
    return stored == shown ? before : stored;
}

void write_entry_lines(const std::vector<ShownEntry>& shown) {
    const uint8_t color = color_scheme.window_color;
    for (size_t k = 0; k < shown.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        print_at(row, 0, color, shown[k].entry->caption);
        print_at(row, 25, color, shown[k].entry->path);
    }
}

// One reading of the form over the shown entries; false after Escape.
bool read_destination_form(std::vector<ShownEntry>& shown, std::vector<std::string>& drives,
                           int entries_window) {
    const int n = static_cast<int>(shown.size());
    begin_form(color_scheme.window_color, color_scheme.highlight_color, 2 * n);
    for (int k = 0; k < n; ++k) {
        ShownEntry& item = shown[k];
        const bool modifiable = item.entry->modifiable != 0;
        set_description_copy(k, item.entry->description);
        add_field(k + 1, 25, drives[item.list_position], "A",
                  kFieldRequired | kFieldUpperCase | kFieldTrimmed, 2 * k + 1,
                  check_destination_drive);
        if (modifiable)
            set_field_hooks(show_entry_description, hide_entry_description);
        else
            set_field_hooks(show_fixed_notice, hide_fixed_notice);
        const unsigned directory_flags = kFieldUpperCase | kFieldTrimmed | kFieldKeepInside |
                                         (modifiable ? 0u : kFieldProtected);
        add_field(k + 1, 28, item.directory, kDirectoryPicture, directory_flags, 2 * k + 2,
                  check_directory_field);
        set_field_hooks(show_entry_description, hide_entry_description);
    }
    std::vector<std::string> directories_before;
    for (const ShownEntry& item : shown) directories_before.push_back(item.directory);
    activate_window(entries_window);
    if (read_form(0) < 0) return false;
    for (size_t k = 0; k < shown.size(); ++k) {
        ShownEntry& item = shown[k];
        item.directory = directory_as_left(directories_before[k], item.directory);
        take_drive_prefix(item.directory, drives[item.list_position]);
        item.entry->path = item.entry->path.substr(0, 3) + item.directory;
    }
    return true;
}

}  // namespace

void refuse_too_many_entries(const EntryList<DestinationEntry>& entries) {
    if (entries.records.size() <= static_cast<size_t>(kMaxDialogEntries)) return;
    fatal_error(kFatalTooManyEntries);
}

void edit_destinations(EntryList<DestinationEntry>& entries) {
    refuse_too_many_entries(entries);
    std::vector<ShownEntry> shown;
    std::vector<std::string> drives;
    for (DestinationEntry& entry : entries) {
        std::string drive(1, ' ');
        if (entry.option_mode == OptionMode::Install) {
            if (entry.path.size() < 3)
                entry.path = std::string(1, entry.path.empty() ? ' ' : entry.path[0]) + ":\\";
            drive[0] = upper_case_char(entry.path[0]);
            shown.push_back({&entry, drives.size(), entry.path.substr(3)});
        }
        drives.push_back(drive);
    }
    const int n = static_cast<int>(shown.size());
    if (const UnattendedAnswers* answers = unattended_answers()) {
        warn_unknown_destinations(*answers, entries);
        // The fields as the user would have left them, through the dialog's own validators.
        for (ShownEntry& item : shown) {
            answer_destination_fields(*answers, *item.entry, drives[item.list_position],
                                      item.directory);
            item.entry->path = item.entry->path.substr(0, 3) + item.directory;
        }
    } else if (n > 0) {
        const uint8_t color = color_scheme.window_color;
        const int h = (screen_rows() / 2 - 7) / 2;
        const int title_window = open_window_centered(kCenterHorizontal, h - 1, 20, h + 1, 60,
                                                      kBorderSingle, color, color);
        add_box_shadow();
        print_centered(0, color, message_text(kMsgDialogTitle));
        const int r = screen_rows() / 2;
        const int entries_window =
            open_window_centered(kCenterHorizontal, r - n / 2 - 1, 4, r + (n + 1) / 2 + 2, 74,
                                 kBorderSingle, color, color);
        add_box_shadow();
        write_entry_lines(shown);
        for (;;) {
            if (!read_destination_form(shown, drives, entries_window)) {
                if (confirm_escape()) abort_installation();
                continue;
            }
            if (confirm_entries() == 1) break;
        }
        close_window_handle(entries_window);
        close_window_handle(title_window);
    }
    std::string drive_letters;
    for (const std::string& drive : drives) drive_letters += drive.empty() ? ' ' : drive[0];
    // Even without a shown entry, chosen attachments still take their host's path.
    apply_destination_edits(entries, drive_letters);
}

}  // namespace wf
