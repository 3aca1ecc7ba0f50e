// The optional installation selection: a check list of the OPTION and ATTACH entries.
#pragma once

#include <vector>

#include "script/entries.h"

namespace wf {

// The check list on the screen over the entries whose mode is not Install (nothing when there is
// none): whether the user marked each. The marks stay for the next showing of the list.
std::vector<bool> run_option_list(const std::vector<const DestinationEntry*>& optional);

// The check list's key reader: the spacebar types the mark (character 7) into a blank field
// and a blank into a marked one; every other key passes unchanged.
int toggle_mark_key();

// The mark character of a chosen part.
inline constexpr char kOptionMark = 7;

}  // namespace wf
