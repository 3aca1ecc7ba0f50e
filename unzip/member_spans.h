// The check that no two members of an archive share bytes: each member's local header, name,
// extra field and data must lie apart from every other's and from the central directory. An
// archive whose directory points several entries at the same bytes (or one into another's
// data) would make the engine decode those bytes again and again, the work growing with the
// entry count rather than with the archive's size; such an archive is refused before anything
// is extracted.
#pragma once

#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// Reads the central directory from its start (the input is positioned there) and every local
// header it names, and answers whether the members' spans overlap one another or the central
// directory, which ends at the file position `directory_end`. Entries the walk could not read
// or whose local header is not there are left out: the walk reports them and extracts nothing
// of them. Time: one pass over the directory, one local header read per entry and a sort;
// memory: 16 bytes per entry. The input is left anywhere.
bool members_overlap(ExtractionState& state, int64_t directory_end);

}  // namespace wf
