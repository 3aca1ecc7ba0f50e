// Extraction of one archive member: the method dispatch and the shared stored copy.
#pragma once

#include "unzip/extraction_state.h"

namespace wf {

// Prints the method's label with the output path and runs the method on the member whose local
// header is in `state.local`. Answers 1 after the unknown-method message, else 0; a method's
// own failure shows only in the CRC check.
int decompress_member(ExtractionState& state);

}  // namespace wf
