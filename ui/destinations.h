// The destination directory dialog: every installed destination with its drive and directory
// fields, the description pop-up the optional selection shares, and the confirmation question.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "script/choices.h"
#include "script/entries.h"
#include "script/questions.h"
#include "ui/window.h"

namespace wf {

// The dialog on the screen: lets the user confirm or change the fields of every entry in mode
// Install (nothing when there is none). Escape asks confirm_escape.
void run_destination_dialog(std::vector<DestinationField>& fields);

// "Are these entries okay?" below the active window: 1 for Yes, 0 for No.
int confirm_entries();

// The drive field's validator (classify_destination_drive with its message boxes): 0 accepts,
// nonzero keeps the cursor at the start of the field.
int check_destination_drive(const std::string& text);

// The descriptions of one showing of a dialog (this one or the optional selection): the pop-up
// below the dialog shows an entry's while a field of it is edited; the entry position is
// (tag - 1) / 2.
class EntryDescriptions {
  public:
    // The description of the entry at position k (counting the entries the dialog shows, from
    // 0); at most 79 characters are kept.
    void set(int position, const std::string& description);
    // The field hooks that show and hide the pop-up; they refer to this record.
    FieldHook show_hook() {
        return [this] { show(); };
    }
    FieldHook hide_hook() {
        return [this] { hide(); };
    }

  private:
    void show();
    void hide();

    std::array<std::string, kMaxDialogEntries> copies_;
    std::array<int, kMaxDialogEntries> popup_handles_{};
    int window_before_popup_ = 0;
};
void show_fixed_notice();
void hide_fixed_notice();

}  // namespace wf
