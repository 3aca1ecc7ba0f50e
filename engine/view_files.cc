#include "engine/view_files.h"

#include "script/markers.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "script/text.h"

namespace wf {

void show_view_files(EntryList<ViewItem>& views, EntryList<DestinationEntry>& destinations,
                     const RunState& run) {
    const std::string& program_path = run.program_path();
    for (ViewItem& item : views) {
        // A name too long after the substitution is left out rather than shown cut.
        if (substitute_path_markers(destinations, item.file, program_path, kPathFieldLimit) != 0)
            item.skip = 1;
    }
    for (ViewItem& item : views) {
        if (item.skip != 0) continue;
        for (char& c : item.file) c = upper_case_char(c);
        run.questions.show_view_file(item.file);
        item.skip = 1;
    }
}

}  // namespace wf
