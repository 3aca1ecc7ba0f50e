#include "unzip/sliding_window.h"

#include <algorithm>
#include <cstring>

namespace wf {

void SlidingWindow::wrap() {
    flush_window(state, size);
    first_pass = false;
    position = 0;
}

void SlidingWindow::copy_match(uint32_t distance, uint32_t length) {
    uint32_t source = (position - distance) & (size - 1);
    while (length > 0) {
        // Each piece ends where the source or the destination reaches the window's end.
        uint32_t piece = std::min({length, size - source, size - position});
        uint8_t* out = data + position;
        if (first_pass && source >= position) {
            std::memset(out, 0, piece);
        } else if (source < position && position - source < piece) {
            // Overlapping: byte by byte, so a short pattern repeats.
            const uint8_t* in = data + source;
            for (uint32_t i = 0; i < piece; ++i) out[i] = in[i];
        } else {
            std::memmove(out, data + source, piece);
        }
        length -= piece;
        source = (source + piece) & (size - 1);
        position += piece;
        if (position == size) wrap();
    }
}

}  // namespace wf
