// Unpacking the archives of the UNZip lines into their destinations.
#pragma once

#include "script/entries.h"

namespace wf {

// Extracts every archive not yet handled of every installed entry into the entry's directory
// and deletes the archive file. The engine's lines go into the active window. Returns only when
// all succeeded; otherwise the run ends in fatal_error (17, 19, 22 or 23).
void install_archives(EntryList<DestinationEntry>& destinations);

// The path of an archive item: the entry's path and the item's name, ".zip" added when the
// name has no extension, at most 79 characters.
std::string archive_path(const DestinationEntry& entry, const ArchiveItem& item);

}  // namespace wf
