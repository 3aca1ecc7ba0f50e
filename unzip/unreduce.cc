#include "unzip/unreduce.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "unzip/bit_reader.h"
#include "unzip/sliding_window.h"

namespace wf {

namespace {

constexpr uint8_t kEscape = 144;

// Index bits for a follower set of n entries (n = 0 is never indexed).
constexpr std::array<uint8_t, 64> kIndexBits = [] {
    std::array<uint8_t, 64> bits{};
    for (uint32_t n = 1; n < 64; ++n) {
        uint32_t width = 1;
        while ((1u << width) < n) ++width;
        bits[n] = static_cast<uint8_t>(width);
    }
    return bits;
}();

// Reads the follower sets, from set 255 down to set 0. False when the data runs out. An index
// beyond a set's length (damaged data) reads as 0.
bool read_follower_sets(ExtractionState& state, ExpandLayout& area) {
    std::memset(area.followers, 0, sizeof area.followers);
    for (int set = 255; set >= 0; --set) {
        uint32_t length;
        if (!take_bits(state, 6, length)) return false;
        area.set_lengths[set] = static_cast<uint8_t>(length);
        for (uint32_t i = 0; i < length; ++i) {
            uint32_t byte;
            if (!take_bits(state, 8, byte)) return false;
            area.followers[set][i] = static_cast<uint8_t>(byte);
        }
    }
    return true;
}

// The next character after `last`: from its follower set or as a plain byte.
bool next_character(ExtractionState& state, const ExpandLayout& area, uint8_t last,
                    uint32_t& character) {
    const uint32_t length = area.set_lengths[last];
    // With the 9 bits that the longest character takes at hand, one look at the bits; near
    // the member's end bit by bit, so that the data runs out where it did.
    if (state.bit_count < 9 && state.input_unread >= 8 && state.remaining_compressed >= 8)
        fill_bit_buffer(state);
    if (state.bit_count >= 9) {
        const uint32_t bits = static_cast<uint32_t>(state.bit_buffer);
        unsigned used;
        if (length == 0) {
            character = bits & 0xFF;
            used = 8;
        } else if (bits & 1) {
            character = (bits >> 1) & 0xFF;
            used = 9;
        } else {
            const unsigned width = kIndexBits[length];
            character = area.followers[last][(bits >> 1) & ((1u << width) - 1)];
            used = 1 + width;
        }
        state.bit_buffer >>= used;
        state.bit_count -= used;
        return true;
    }
    if (length == 0) return take_bits(state, 8, character);
    uint32_t plain;
    if (!take_bits(state, 1, plain)) return false;
    if (plain != 0) return take_bits(state, 8, character);
    uint32_t index;
    if (!take_bits(state, kIndexBits[length], index)) return false;
    character = area.followers[last][index];
    return true;
}

// States of the run-length and copy coding.
enum class ReduceState {
    plain,        // a byte is output; 144 escapes
    escaped,      // 0 outputs 144; any other byte starts a copy and holds its length bits
    more_length,  // the byte is added to the copy's length
    distance,     // the byte is the low part of the copy's distance; the copy is made
};

}  // namespace

void expand_member(ExtractionState& state) {
    ExpandLayout& area = state.work->reduce;
    if (!read_follower_sets(state, area)) return;

    const uint32_t factor = state.local.method - 1;
    const uint32_t length_mask = 0xFFu >> factor;
    const uint32_t distance_shift = 8 - factor;
    const uint32_t distance_mask = (1u << factor) - 1;

    SlidingWindow window(state, sizeof area.window);
    uint32_t& remaining = state.remaining_uncompressed;
    ReduceState mode = ReduceState::plain;
    uint8_t last = 0;
    uint32_t copy_byte = 0;
    uint32_t length = 0;
    uint32_t character;
    // A member whose data runs out stops there, instead of going on with zero bits up to its
    // declared size.
    while (remaining > 0 && next_character(state, area, last, character)) {
        switch (mode) {
            case ReduceState::plain:
                if (character == kEscape) {
                    mode = ReduceState::escaped;
                } else {
                    window.put(static_cast<uint8_t>(character));
                    --remaining;
                }
                break;
            case ReduceState::escaped:
                if (character == 0) {
                    window.put(kEscape);
                    --remaining;
                    mode = ReduceState::plain;
                } else {
                    copy_byte = character;
                    length = character & length_mask;
                    mode = length == length_mask ? ReduceState::more_length : ReduceState::distance;
                }
                break;
            case ReduceState::more_length:
                length += character;
                mode = ReduceState::distance;
                break;
            case ReduceState::distance: {
                const uint32_t distance =
                    ((copy_byte >> distance_shift) & distance_mask) * 256 + character + 1;
                // Never beyond the declared size, whatever a damaged member says.
                const uint32_t copy_length = std::min(length + 3, remaining);
                remaining -= copy_length;
                window.copy_match(distance, copy_length);
                mode = ReduceState::plain;
                break;
            }
        }
        last = static_cast<uint8_t>(character);
    }
    window.finish();
}

}  // namespace wf
