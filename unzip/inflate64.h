// Method 9: Deflate64 ("enhanced deflate"), Deflate with a 64 KiB window: distance codes 30
// and 31 (14 extra bits) reach back 65,536 bytes and length code 285 carries 16 extra bits
// (lengths 3 to 65,538). A plain decoder beside inflate: the archives that use it are few, and
// inflate's fast loops are built around the 32 KiB window and lengths up to 258.
#pragma once

#include "unzip/extraction_state.h"

namespace wf {

// Decodes the member into the output. Answers 0, or 1 for bad data (also when the stream needs
// more bytes than the member has), 2 for a bad code.
int inflate64_member(ExtractionState& state);

}  // namespace wf
