// Destination directories and their subdirectories.
#pragma once

#include <string>

#include "dos/files.h"
#include "script/entries.h"

namespace wf {

inline constexpr std::size_t kMakePathLimit = 68;
inline constexpr std::size_t kSubdirPathLimit = 65;  // destination path and one SUBDIR name

// Creates the destination directory and the SUBDIR directories of every installed entry;
// ends the run with fatal error 7 when one cannot be made, 26 when a subdirectory's path is
// too long.
void build_directories(EntryList<DestinationEntry>& destinations);

// Creates every missing directory of a DOS path, from the outermost. Returns 0 when no
// creation failed (an existing directory is no failure), else the error number of the first
// failure (ENAMETOOLONG for a path of more than 68 characters).
int make_path(const std::string& path);

}  // namespace wf
