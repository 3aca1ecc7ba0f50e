// The installation locks on host directories: one installation (or undo) at a time writes a
// directory that stands for a drive. Each root is locked exclusively (flock on the directory
// itself, so nothing is created on the drive) and each of its ancestors shared, so that a run on
// a directory and a run on one inside it exclude each other too. Every lock of every process is
// taken in one order, by device and inode, after merging the directories met twice (one directory
// under two drive letters, a drive inside another), so that two runs waiting for each other's
// drives can never wait for ever.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace wf {

// Told with the index (in `roots`) of a root that another process holds, once before the wait
// (waiting true) and once when it is free. Null: no wait, the lock fails with EWOULDBLOCK.
using LockWait = std::function<void(std::size_t root, bool waiting)>;

// Locks `roots` and their ancestors into `held`. Returns 0 or an error number, with `failed`
// the index of the root concerned. A root that does not exist is passed when `skip_missing`.
int lock_directory_roots(const std::vector<std::string>& roots, const LockWait& wait,
                         bool skip_missing, std::vector<UniqueFd>& held, std::size_t& failed);

}  // namespace wf
