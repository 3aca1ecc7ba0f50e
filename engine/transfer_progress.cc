/*
 * Thins out the byte counts of a running transfer into percentages for the front end, remembering
 * in one static record when the piece began and what was last shown.
 */
#include "engine/transfer_progress.h"

#include <chrono>

#include "script/questions.h"

namespace wf {

namespace {

using Clock = std::chrono::steady_clock;

struct PieceProgress {
    Clock::time_point started{};
    Clock::time_point shown_at{};
    int shown = -1;  // the figure on show, -1 for none
};

PieceProgress& piece() {
    static PieceProgress instance;
    return instance;
}

void show(Questions& questions, PieceProgress& p, int percent, Clock::time_point now) {
    p.shown = percent;
    p.shown_at = now;
    questions.show_transfer_progress(percent);
}

}  // namespace

void note_transfer_progress(Questions& questions, uint64_t done, uint64_t total) {
    PieceProgress& p = piece();
    const Clock::time_point now = Clock::now();
    if (done == 0) {
        if (p.shown >= 0) questions.show_transfer_progress(-1);
        p = PieceProgress{now, {}, -1};
    }
    // Also catches a total of 0, so the division below never sees it; such a piece ends without a
    // figure.
    if (done >= total) {
        if (p.shown >= 0 && p.shown < 100) show(questions, p, 100, now);
        return;
    }
    if (now - p.started < std::chrono::milliseconds(kProgressDelayMs)) return;
    if (p.shown >= 0 && now - p.shown_at < std::chrono::milliseconds(kProgressIntervalMs)) return;
    // Rounds down: 999 of 1000 gives 99, so 100 comes only from the branch above.
    const int percent = static_cast<int>(done * 100 / total);
    if (percent != p.shown) show(questions, p, percent, now);
}

}  // namespace wf
