#include "unzip/unreduce.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "unzip/bit_reader.h"
#include "unzip/sliding_window.h"

namespace wf {

namespace {

using ExpandInput = BitReader<BitsEnd::stop>;

constexpr uint8_t kEscape = 144;
constexpr uint32_t kWindowPlaces = sizeof ExpandLayout::window;
static_assert(sizeof ExpandLayout::followers == sizeof(uint32_t) * 64 * 256);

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

// A character (the low byte) with what decoding the next one needs: in bits 8 to 13 its set's
// index mask, from bit 16 on the bits that a follower from the set takes (the flag bit and the
// index), 0 when the set is empty and every character after it is a plain byte. With the index
// bits in place of the mask, a step is a follower's place in `ExpandLayout::followers`.
using Step = uint32_t;
constexpr uint32_t character_of(Step step) { return step & 0xFF; }
using PlainSteps = std::array<Step, 256>;

// Reads the follower sets, from set 255 down to set 0, and makes the steps: `plain` for each
// character as a plain byte, and in each set's indexable places its followers' steps. An index
// beyond a set's length (damaged data) reads as 0. False when the data runs out.
bool read_follower_sets(ExpandInput& input, ExpandLayout& area, PlainSteps& plain) {
    for (int set = 255; set >= 0; --set) {
        uint32_t length;
        if (!input.take(6, length)) return false;
        area.set_lengths[set] = static_cast<uint8_t>(length);
        for (uint32_t i = 0; i < length; ++i) {
            uint32_t byte;
            if (!input.take(8, byte)) return false;
            area.followers[i][set] = byte;
        }
        const uint32_t width = kIndexBits[length];
        plain[set] = length == 0 ? set : set | ((1u << width) - 1) << 8 | (1 + width) << 16;
    }
    // The places of an empty set are never read.
    for (uint32_t set = 0; set < 256; ++set) {
        const uint32_t length = area.set_lengths[set];
        if (length == 0) continue;
        const uint32_t indexable = 1u << kIndexBits[length];
        for (uint32_t i = 0; i < indexable; ++i) {
            uint32_t& place = area.followers[i][set];
            place = i < length ? plain[place] : plain[0];
        }
    }
    return true;
}

// The next character after `last`, bit by bit: near the end of the member's data or of the input
// buffer, so that the data runs out exactly where its bits do.
bool careful_character(ExpandInput& input, const ExpandLayout& area, uint8_t last,
                       uint32_t& character) {
    const uint32_t length = area.set_lengths[last];
    if (length == 0) return input.take(8, character);
    uint32_t plain;
    if (!input.take(1, plain)) return false;
    if (plain != 0) return input.take(8, character);
    uint32_t index;
    if (!input.take(kIndexBits[length], index)) return false;
    character = character_of(area.followers[index][last]);
    return true;
}

// Copies `length` bytes from `distance` behind `position`; returns the position after them.
// A copy inside the window's written part with 8 bytes to spare before its end goes 8 bytes at
// a time: the bytes written beyond it are overwritten before anything reads them, as no copy
// reaches back almost a whole window. The others take the window's own way.
inline uint32_t copy_bytes(SlidingWindow& window, uint32_t position, uint32_t distance,
                           uint32_t length) {
    if (distance <= position && position + length + 8 <= kWindowPlaces) {
        uint8_t* out = window.data + position;
        const uint8_t* in = out - distance;
        if (distance >= 8) {
            for (uint32_t i = 0; i < length; i += 8) std::memcpy(out + i, in + i, 8);
        } else {
            for (uint32_t i = 0; i < length; ++i) out[i] = in[i];
        }
        return position + length;
    }
    window.position = position;
    window.copy_match(distance, length);
    return window.position;
}

// Decodes the characters after the follower sets. The window position and the counts are held
// in locals too, for the same reason as the bits.
void expand_characters(ExtractionState& state, ExpandInput& careful, ExpandLayout& area,
                       const PlainSteps& plain) {
    const uint32_t factor = state.local.method - 1;
    const uint32_t length_mask = 0xFFu >> factor;
    const uint32_t distance_shift = 8 - factor;
    const uint32_t distance_mask = (1u << factor) - 1;
    SlidingWindow window(state, kWindowPlaces);
    uint8_t* const out = window.data;
    const uint32_t* const followers = &area.followers[0][0];
    uint32_t remaining = state.remaining_uncompressed;
    uint32_t position = 0;
    uint32_t step = plain[0];
    // The reader in a local whose address is never taken, handed to `careful` and back for the
    // bit-by-bit characters.
    ExpandInput input = careful;

    // The next character after the last one. With the 9 bits that the longest character takes
    // at hand, one look at the bits; the bits are topped up while the input buffer and the
    // member hold 8 more bytes, else the character is taken bit by bit. The step carries the
    // next set's code along, so that one load leads from a character to the next.
    auto next = [&](uint32_t& character) {
        if (input.count < 9) {
            if (!input.can_refill_wide()) {
                careful = input;
                uint32_t taken;
                const bool ok = careful_character(careful, area,
                                                  static_cast<uint8_t>(character_of(step)), taken);
                input = careful;
                if (!ok) return false;
                character = taken;
                step = plain[taken];
                return true;
            }
            input.refill_wide();
        }
        const uint32_t look = static_cast<uint32_t>(input.bits);
        const uint32_t follower_used = step >> 16;
        unsigned used;
        if (follower_used == 0) {
            step = plain[look & 0xFF];
            used = 8;
        } else if (look & 1) {
            step = plain[(look >> 1) & 0xFF];
            used = 9;
        } else {
            // The six bits after the flag bit, under the set's mask, beside the set.
            step = followers[step & (0xFF | ((look << 7) & 0x3F00))];
            used = follower_used;
        }
        input.bits >>= used;
        input.count -= used;
        character = character_of(step);
        return true;
    };
    auto put = [&](uint8_t byte) {
        out[position++] = byte;
        if (position == kWindowPlaces) {
            window.position = position;
            window.wrap();
            position = 0;
        }
    };

    // A member whose data runs out stops there, instead of going on with zero bits up to its
    // declared size.
    uint32_t character;
    while (remaining > 0 && next(character)) {
        if (character != kEscape) {
            put(static_cast<uint8_t>(character));
            --remaining;
            continue;
        }
        // 0 after the escape stands for 144 itself; any other byte starts a copy and holds its
        // length bits, all of them set meaning that the next byte adds to the length.
        if (!next(character)) break;
        if (character == 0) {
            put(kEscape);
            --remaining;
            continue;
        }
        const uint32_t copy_byte = character;
        uint32_t length = character & length_mask;
        if (length == length_mask) {
            if (!next(character)) break;
            length += character;
        }
        if (!next(character)) break;
        const uint32_t distance =
            ((copy_byte >> distance_shift) & distance_mask) * 256 + character + 1;
        // Never beyond the declared size, whatever a damaged member says.
        const uint32_t copy_length = std::min(length + 3, remaining);
        remaining -= copy_length;
        position = copy_bytes(window, position, distance, copy_length);
    }
    careful = input;
    window.position = position;
    window.finish();
    state.remaining_uncompressed = remaining;
}

}  // namespace

void expand_member(ExtractionState& state) {
    ExpandLayout& area = state.work->reduce;
    PlainSteps plain;
    ExpandInput input(state);
    if (read_follower_sets(input, area, plain)) expand_characters(state, input, area, plain);
    input.save();
}

}  // namespace wf
