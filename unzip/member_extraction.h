// Extraction of one archive member: whether it can be extracted at all, the local header, the
// overwrite policy, the output file, the method and the CRC check.
#pragma once

#include "dos/file_replacement.h"
#include "unzip/central_header.h"
#include "unzip/extraction_state.h"

namespace wf {

// Judges the central header just read with `state.name`, fills `info`; 0 accept, 1 reject.
int accept_member(ExtractionState& state, const CentralHeader& header, MemberInfo& info);

// Extracts one accepted member, updating `walk_result`; true when the archive must stop.
bool process_member(ExtractionState& state, const MemberInfo& info, int& walk_result);

// Extracts the member whose local header was just read to `state.name` through `output`, which
// is started unless it is already: the member takes its name when all its bytes are written (a
// member with a bad CRC too), and a member cut short by a write error leaves nothing behind;
// 0, 1 or 50.
int extract_member(ExtractionState& state, const MemberInfo& info, FileReplacement& output);

// Prints the method's label with the output path and runs the method on the member whose local
// header is in `state.local`. Answers 1 after the unknown-method message, else 0; a method's
// own failure shows only in the CRC check.
int decompress_member(ExtractionState& state);

}  // namespace wf
