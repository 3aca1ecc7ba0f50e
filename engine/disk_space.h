// The SPACE check at each disk: the needs of the installed entries per drive against the
// drives' free space.
#pragma once

#include <array>
#include <cstdint>

#include "script/entries.h"

namespace wf {

class Questions;

inline constexpr int kSpaceAbortStatus = 14;

// Bytes needed per drive letter A to Z by the installed entries. Every entry's space needed is
// consumed (set to 0), installed or not, so the next module starts from nothing. The sums are
// 64-bit: two large amounts on one drive must not wrap round to a total that seems to fit.
std::array<int64_t, 26> collect_drive_totals(EntryList<DestinationEntry>& destinations);

// For each drive in letter order whose total is not 0 and exceeds its free space, asks the
// front end whether to continue; Abort ends the program with status 14.
void check_disk_space(EntryList<DestinationEntry>& destinations, Questions& questions);

}  // namespace wf
