// The destination directory dialog: every installed destination with its drive and directory
// fields, the description pop-up the optional selection shares, and the confirmation question.
#pragma once

#include <string>

#include "script/entries.h"

namespace wf {

// The drive buffers and mark buffers hold one slot per entry; scripts stay within this.
inline constexpr int kMaxDialogEntries = 14;

// Lets the user confirm or change every entry in mode Install, then gives each entry its final
// path; chosen ATTACH entries take over the path of the entry their path names.
void edit_destinations(EntryList<DestinationEntry>& entries);

// "Are these entries okay?" below the active window: 1 for Yes, 0 for No.
int confirm_entries();

// Field validators: 0 accepts, nonzero keeps the cursor at the start of the field.
int check_destination_drive(const std::string& text);
int check_destination_path(const std::string& text);

// Ends the run with a fatal error when the list holds more entries than the dialogs can show.
void refuse_too_many_entries(const EntryList<DestinationEntry>& entries);

// The decision behind check_destination_drive, without its message boxes.
enum class DriveCheck { Accepted, NoSuchDrive, DistributionDrive };
DriveCheck classify_destination_drive(char letter);

// The final path updates of the dialog over the whole list: Install entries get their drive
// letter and a closing backslash, AttachInstall entries the path of the entry they name.
// drives holds the edited drive letter per list position.
void apply_destination_edits(EntryList<DestinationEntry>& entries, const std::string& drives);

// The description the pop-up shows while a field of the dialog's entry at position k is
// edited (k counts the entries the dialog shows, from 0); at most 79 characters are kept.
void set_description_copy(int position, const std::string& description);

// Field hooks, shared with the optional selection; the entry position is (tag - 1) / 2.
void show_entry_description();
void hide_entry_description();
void show_fixed_notice();
void hide_fixed_notice();

}  // namespace wf
