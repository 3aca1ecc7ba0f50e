// Method 8: a Deflate stream (RFC 1951).
#pragma once

#include "unzip/extraction_state.h"

namespace wf {

// Decodes the member into the window and the output. Answers 0, or the failing block's error:
// 1 bad data (also when the stream needs more bytes than the member has), 2 block type 3 or an
// over-subscribed code, 3 no memory for a table.
int inflate_member(ExtractionState& state);

}  // namespace wf
