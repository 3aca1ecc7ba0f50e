// The VIEW step: the script's view files, each handed to the front end once.
#pragma once

#include "script/entries.h"

namespace wf {

struct RunState;

// Shows every view file not yet shown nor left out, in list order, each once over the whole
// installation. A file named through the marker of a destination the user did not choose is
// never shown.
// Each goes to the front end's show_view_file.
void show_view_files(EntryList<ViewItem>& views, EntryList<DestinationEntry>& destinations,
                     const RunState& run);

}  // namespace wf
