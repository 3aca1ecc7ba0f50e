// Methods 2 to 5 (reduced with compression factors 1 to 4): follower sets, then run lengths and
// copies behind the escape byte 144.
#pragma once

#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// Decodes the member whose local header was just read into the output file, up to its
// uncompressed size. A damaged member shows in the CRC check.
void expand_member(ExtractionState& state);

}  // namespace wf
