// Method 6 (imploded): a sliding dictionary of 4 or 8 KB with Shannon-Fano coded lengths,
// distances and, optionally, literals.
#pragma once

#include <cstdint>

#include "unzip/bit_reader.h"
#include "unzip/extraction_state.h"

namespace wf {

// Explode's bits: refills add only the bytes a step needs, and past the member's end the last
// byte is repeated, counted so that the decoding can stop once it uses them.
using ExplodeInput = BitReader<BitsEnd::pad>;

// Reads a run-length coded list of `wanted` code lengths (1 to 16 each) into `lengths`. Returns
// 0, or 4 when the runs describe more or fewer codes than wanted.
int read_code_lengths(ExplodeInput& input, uint8_t* lengths, unsigned wanted);

// Decodes the member whose local header was just read into the output file. Returns 0; 1 for an
// invalid code; 2 or 3 when a table cannot be built (bad lengths, no memory); 4 for a bad
// code-length list; 5 when compressed bytes are left over at the end.
int explode_member(ExtractionState& state);

}  // namespace wf
