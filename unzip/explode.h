// Method 6 (imploded): a sliding dictionary of 4 or 8 KB with Shannon-Fano coded lengths,
// distances and, optionally, literals.
#pragma once

#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// Explode's bit reader. `bits` holds `count` valid bits, the next one at bit 0; whole bytes are
// appended above them. Once the member's compressed bytes are used up the byte last delivered
// (`last_byte` of the state) is appended again; `phantom_bits` counts those bits, so that
// `exhausted` can tell when the decoder has started to consume them.
struct ExplodeInput {
    ExtractionState& state;
    uint32_t bits = 0;
    uint32_t count = 0;
    uint32_t phantom_bits = 0;

    // n is at most 24.
    void need(uint32_t n) {
        while (count < n) append_byte();
    }
    void drop(uint32_t n) {
        bits >>= n;
        count -= n;
    }
    uint32_t take(uint32_t n) {
        need(n);
        uint32_t value = bits & ((1u << n) - 1);
        drop(n);
        return value;
    }
    bool exhausted() const { return phantom_bits > count; }

  private:
    void append_byte() {
        uint8_t byte;
        if (!next_compressed_byte(state, byte)) {
            byte = state.last_byte;
            phantom_bits += 8;
        }
        bits |= uint32_t{byte} << count;
        count += 8;
    }
};

// Reads a run-length coded list of `wanted` code lengths (1 to 16 each) into `lengths`. Returns
// 0, or 4 when the runs describe more or fewer codes than wanted.
int read_code_lengths(ExplodeInput& input, uint8_t* lengths, unsigned wanted);

// Decodes the member whose local header was just read into the output file. Returns 0; 1 for an
// invalid code; 2 or 3 when a table cannot be built (bad lengths, no memory); 4 for a bad
// code-length list; 5 when compressed bytes are left over at the end.
int explode_member(ExtractionState& state);

}  // namespace wf
