// Taking bits from the member's shared bit buffer, for unshrinking and expanding.
#pragma once

#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// Takes the low n bits (n at most 13). Fewer than n bits left after filling means the data
// has run out: the end-of-data flag is set and nothing is taken.
inline bool take_bits(ExtractionState& state, uint32_t n, uint32_t& value) {
    if (state.bit_count < n) {
        fill_bit_buffer(state);
        if (state.bit_count < n) {
            state.end_of_data = true;
            return false;
        }
    }
    value = static_cast<uint32_t>(state.bit_buffer) & ((1u << n) - 1);
    state.bit_buffer >>= n;
    state.bit_count -= n;
    return true;
}

}  // namespace wf
