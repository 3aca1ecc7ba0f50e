// The output window that exploding and expanding share: bytes go in at `position`, matches are
// copied from behind it, and a full window is handed to `flush_window`.
#pragma once

#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// The window lies at the start of the work area, where flush_window takes its bytes; `size` is a
// power of two. `first_pass` stays set until the window is flushed for the first time: until
// then a source at or after `position` lies before the member's first byte and reads as zeros.
struct SlidingWindow {
    SlidingWindow(ExtractionState& extraction, uint32_t window_size)
        : state(extraction), data(extraction.work->window), size(window_size) {}

    ExtractionState& state;
    uint8_t* data;
    uint32_t size;
    uint32_t position = 0;
    bool first_pass = true;

    void put(uint8_t byte) {
        data[position++] = byte;
        if (position == size) wrap();
    }

    // distance is 1 to size.
    void copy_match(uint32_t distance, uint32_t length);

    // Hands over the bytes written since the last wrap.
    void finish() { flush_window(state, position); }

    // Hands over the full window and starts its next pass; `position` is `size`.
    void wrap();
};

}  // namespace wf
