// How far a long piece of a transfer has come (a file copied, an archive member written), for
// the front end to show. The loops that move the bytes report as they go; what reaches the
// front end is paced: nothing for a piece done within half a second, then a figure at most ten
// times a second when it changes, and 100 when a piece that showed one is whole.
#pragma once

#include <cstdint>

namespace wf {

class Questions;

inline constexpr int kProgressDelayMs = 500;
inline constexpr int kProgressIntervalMs = 100;

// `done` of `total` bytes, for the front end; done 0 starts a piece (the figure of the one
// before goes), done of total or more ends it. Cheap enough for every block of data. The
// pacing keeps one piece per process, as there is one screen it paces.
void note_transfer_progress(Questions& questions, uint64_t done, uint64_t total);

}  // namespace wf
