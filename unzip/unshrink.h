// Method 1 (shrunk): LZW with codes of 9 to 13 bits and partial clearing of the string table.
#pragma once

#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// Decodes the member whose local header was just read into the output file; ends when the
// data runs out. A damaged member shows in the CRC check.
void unshrink_member(ExtractionState& state);

}  // namespace wf
