// CHAIN's search for the disk of a further installation among the disk directories.
#pragma once

#include <string>

namespace wf {

// Makes the distribution drive the disk that holds a further installation's first module:
// the disks listed after the one in use first, since the disk in use holds the module that
// is running, and then the disk in use itself (its medium may have been swapped) unless
// only listed disks count. False, with drive A: as it was, when no disk holds one.
bool find_next_installation_disk(const std::string& program_path, bool listed_only);

}  // namespace wf
