// The optional installation selection: a check list of the OPTION and ATTACH entries.
#pragma once

#include "script/entries.h"

namespace wf {

// Lets the user choose among the entries whose mode is not Install, then makes each chosen
// Option entry Install and each chosen Attach entry AttachInstall.
void select_options(EntryList<DestinationEntry>& entries);

// The check list's key reader: the spacebar types the mark (character 7) into a blank field
// and a blank into a marked one; every other key passes unchanged.
int toggle_mark_key();

// The mark character of a chosen part.
inline constexpr char kOptionMark = 7;

}  // namespace wf
