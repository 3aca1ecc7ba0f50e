// Unpacking the archives of the UNZip lines into their destinations.
#pragma once

#include "script/entries.h"

namespace wf {

struct RunState;

// Extracts every archive not yet handled of every installed entry into the entry's directory
// and deletes the archive file; the run's front end answers, its ATTRIBSAVE sets attributes.
// The engine's lines go into the active window. Returns only when all succeeded; otherwise the
// run ends in fatal_error (17, 19, 22 or 23).
void install_archives(EntryList<DestinationEntry>& destinations, const RunState& run);

// The path of an archive item: the entry's path and the item's name, ".zip" added when the
// name has no extension, at most 79 characters.
std::string archive_path(const DestinationEntry& entry, const ArchiveItem& item);

}  // namespace wf
