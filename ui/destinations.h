// The destination directory dialog: every installed destination with its drive and directory
// fields, the description pop-up the optional selection shares, and the confirmation question.
#pragma once

#include <string>
#include <vector>

#include "script/entries.h"
#include "script/questions.h"

namespace wf {

// The dialog on the screen: lets the user confirm or change the fields of every entry in mode
// Install (nothing when there is none). Escape asks confirm_escape.
void run_destination_dialog(std::vector<DestinationField>& fields);

// "Are these entries okay?" below the active window: 1 for Yes, 0 for No.
int confirm_entries();

// The drive field's validator (classify_destination_drive with its message boxes): 0 accepts,
// nonzero keeps the cursor at the start of the field.
int check_destination_drive(const std::string& text);

// The description the pop-up shows while a field of the dialog's entry at position k is
// edited (k counts the entries the dialog shows, from 0); at most 79 characters are kept.
void set_description_copy(int position, const std::string& description);

// Field hooks, shared with the optional selection; the entry position is (tag - 1) / 2.
void show_entry_description();
void hide_entry_description();
void show_fixed_notice();
void hide_fixed_notice();

}  // namespace wf
