// Test support: destination entries as a USER line would make them.
#pragma once

#include "script/entries.h"

namespace wf {

// An entry labelled and captioned `label`, with the path and option mode given.
inline DestinationEntry make_destination(const char* label, const char* path,
                                         OptionMode mode = OptionMode::Install) {
    DestinationEntry entry;
    entry.label = label;
    entry.caption = label;
    entry.path = path;
    entry.option_mode = mode;
    return entry;
}

}  // namespace wf
