// The optional installation selection: a check list of the OPTION and ATTACH entries.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "script/choices.h"
#include "script/entries.h"

namespace wf {

// The marks of the check list's fields (the mark or a blank each), kept by the front end from
// one showing of the list to the next; blank at first.
struct OptionMarks {
    OptionMarks() { fields.fill(" "); }
    std::array<std::string, kMaxDialogEntries> fields;
};

// The check list on the screen over the entries whose mode is not Install (nothing when there is
// none), starting from the marks and leaving them as the user confirmed them: whether the user
// marked each.
std::vector<bool> run_option_list(const std::vector<const DestinationEntry*>& optional,
                                  OptionMarks& marks);

// The check list's key reader: the spacebar types the mark (character 7) into a blank field
// and a blank into a marked one; every other key passes unchanged.
int toggle_mark_key();

// The mark character of a chosen part.
inline constexpr char kOptionMark = 7;

}  // namespace wf
