// The two dialogs that shape the installation, the optional selection and the destination
// directories: what they do to the entry list around the front end's questions, and the rules of
// their fields, written once for every front end.
#pragma once

#include <cstddef>
#include <string>

#include "script/entries.h"

namespace wf {

class Questions;

// The drive buffers and mark buffers hold one slot per entry; scripts stay within this.
inline constexpr int kMaxDialogEntries = 14;
// The destination dialog's directory field holds 40 characters.
inline constexpr size_t kDirectoryFieldLength = 40;

// Ends the run with a fatal error when the list holds more entries than the dialogs can show.
void refuse_too_many_entries(const EntryList<DestinationEntry>& entries);

// Lets the front end choose among the entries whose mode is not Install, then makes each chosen
// Option entry Install and each chosen Attach entry AttachInstall.
void select_options(EntryList<DestinationEntry>& entries, Questions& questions);

// Lets the front end confirm or change every entry in mode Install, then gives each entry its
// final path; chosen ATTACH entries take over the path of the entry their path names.
void edit_destinations(EntryList<DestinationEntry>& entries, Questions& questions);

// The directory field's rule: 0 for a valid DOS directory path (an optional "X:\" prefix, then
// names of at most 8 characters with extensions of at most 3), nonzero otherwise.
int check_destination_path(const std::string& text);

// The drive field's rule for a letter.
enum class DriveCheck { Accepted, NoSuchDrive, DistributionDrive };
// The distribution drive is the drive of program_path, the installer's own DOS path; without
// it, the installer's (platform/system.h).
DriveCheck classify_destination_drive(char letter, const std::string& program_path);
DriveCheck classify_destination_drive(char letter);

// The directory field also takes a whole path: its drive prefix is checked as the drive field
// is. The rule of the drive it names, or Accepted when it has no prefix.
DriveCheck classify_directory_prefix(const std::string& text);

// Moves a "X:\" prefix of the directory field into the drive field (upper case).
void take_drive_prefix(std::string& directory, std::string& drive);

// NOMOD: the directory field of an entry that is not modifiable cannot be typed into; only its
// drive may change.
inline bool directory_is_fixed(const DestinationEntry& entry) { return entry.modifiable == 0; }

// The final path updates of the dialog over the whole list: Install entries get their drive
// letter and a closing backslash, AttachInstall entries the path of the entry they name.
// drives holds the edited drive letter per list position.
void apply_destination_edits(EntryList<DestinationEntry>& entries, const std::string& drives);

}  // namespace wf
