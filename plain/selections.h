// The two lists the installer shows before it installs, as plain questions: the check list of
// optional parts (numbered, toggled by number, accepted by an empty line) and the destination
// fields of each entry (the current value as the default in brackets, the screen's validators
// and refusal messages). Both end with "Are these entries okay?"; Escape is confirmed, and a
// declined Escape brings back the values from before that reading, as on the screen.
#pragma once

#include <string>
#include <vector>

#include "plain/console.h"
#include "script/choices.h"
#include "script/entries.h"
#include "script/questions.h"

namespace wf {

// Marks the parts the user chose among the optional entries (marks has one slot per entry and
// comes in with the current marks); returns once the user has confirmed them.
void plain_select_options(PlainConsole& console,
                          const std::vector<const DestinationEntry*>& optional,
                          std::vector<bool>& marks);

// The drive decision behind the drive field (classify_destination_drive on a real run).
using DriveClassifier = DriveCheck (*)(char letter);

// Lets the user confirm or change every field; returns once the user has confirmed them.
void plain_edit_destinations(PlainConsole& console, std::vector<DestinationField>& fields,
                             DriveClassifier classify);

}  // namespace wf
