// Output names of archive members: the mapping to paths DOS file systems accept, the
// directories on the way, and the date comparison with an existing file.
#pragma once

#include <cstdint>
#include <string>

#include "unzip/extraction_state.h"

namespace wf {

// Turns `state.name` into an output path below the current directory and makes the missing
// directories on the way (not when only testing). Answers 0 (the name is now the path), 2 (a
// directory entry: nothing to extract) or 3 (the name cannot be used). No path leaves the
// current directory: ".." and absolute names cannot come out of the mapping, and a directory
// on the way that is a symbolic link is refused.
int mapname(ExtractionState& state);

// -1 no such file, 0 the file is older than the member's date and time, 1 as new or newer.
int compare_with_existing(const std::string& path, uint16_t dos_date, uint16_t dos_time);

// An MS-DOS local date and time as seconds since 1970 UTC, by the local zone's rules.
int64_t packed_time_to_seconds(uint16_t dos_date, uint16_t dos_time);

}  // namespace wf
