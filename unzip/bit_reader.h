// Taking bits from the member's shared bit buffer, for unshrinking and expanding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The bit buffer and the input position held in locals by a decoding loop, so that they stay in
// registers: the loop's byte stores could otherwise alias every field of the state. The same
// bits as take_bits: while the input buffer and the member hold 8 more bytes it tops up with
// fill_bit_buffer's whole-bytes load, else it leaves the taking to take_bits.
class BitCursor {
  public:
    explicit BitCursor(ExtractionState& state) : state_(state) { load(); }

    // Hands the bits and the input position back to the state, before anything else takes
    // bits from it or the decoding ends.
    void save() {
        const std::size_t taken = static_cast<std::size_t>(in_ - start_);
        if (taken > 0) {
            state_.input_position += taken;
            state_.input_unread -= taken;
            state_.remaining_compressed -= static_cast<int32_t>(taken);
            state_.last_byte = in_[-1];
        }
        state_.bit_buffer = bits;
        state_.bit_count = count;
    }

    // Takes them from the state again.
    void load() {
        bits = state_.bit_buffer;
        count = state_.bit_count;
        start_ = in_ = state_.input.data() + state_.input_position;
        const std::size_t member = state_.remaining_compressed > 0
                                       ? static_cast<std::size_t>(state_.remaining_compressed)
                                       : 0;
        end_ = in_ + std::min(state_.input_unread, member);
    }

    bool can_load_bytes() const { return end_ - in_ >= 8; }

    // Whole bytes up to 56 valid bits in one load (count is below 25); can_load_bytes() holds.
    void load_bytes() {
        uint64_t next = get_le64(in_);
        const unsigned bytes = (63 - count) >> 3;
        next &= (uint64_t{1} << (bytes * 8)) - 1;
        bits |= next << count;
        count += bytes * 8;
        in_ += bytes;
    }

    // take_bits on the locals.
    bool take(uint32_t n, uint32_t& value) {
        if (count < n) {
            if (!can_load_bytes()) {
                save();
                const bool taken = take_bits(state_, n, value);
                load();
                return taken;
            }
            load_bytes();
        }
        value = static_cast<uint32_t>(bits) & ((1u << n) - 1);
        bits >>= n;
        count -= n;
        return true;
    }

    uint64_t bits = 0;
    unsigned count = 0;

  private:
    ExtractionState& state_;
    const uint8_t* start_ = nullptr;  // the input position when last loaded
    const uint8_t* in_ = nullptr;
    const uint8_t* end_ = nullptr;  // where the input buffer or the member ends
};

}  // namespace wf
