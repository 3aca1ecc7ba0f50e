// The methods wrenfold-unzip takes from the distribution's libraries: bzip2 (12, libbz2), LZMA
// (14, liblzma's .lzma decoder behind the ZIP form's own header), Zstandard (93, libzstd) and
// XZ (95, liblzma). They read the member's bytes from the engine's input and hand what they
// make to its output, so that the CRC check and the write errors are the engine's own.
#pragma once

#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// Whether the method is one of these.
bool library_decodes(uint16_t method);

// Decodes the member whose local header was just read; a failure shows in the CRC check.
void library_decode(ExtractionState& state);

// The method's name for a listing ("deflated", "bzip2", ...).
const char* method_name(uint16_t method);

}  // namespace wf
