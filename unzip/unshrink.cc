#include "unzip/unshrink.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "unzip/bit_reader.h"

namespace wf {

namespace {

using UnshrinkInput = BitReader<BitsEnd::stop>;

constexpr uint32_t kControlCode = 256;
constexpr uint32_t kFirstStringCode = 257;
constexpr uint32_t kNoFreeCode = 8192;
constexpr uint32_t kFirstCodeSize = 9;
constexpr uint32_t kLastCodeSize = 13;

static_assert((1u << kLastCodeSize) == kNoFreeCode);
static_assert(sizeof(UnshrinkLayout::stack) >= kNoFreeCode - kFirstStringCode + 1,
              "the longest string of a sound member fits the stack");

uint32_t next_free_code(const UnshrinkLayout& area, uint32_t from) {
    while (from < kNoFreeCode && area.prefix[from] != kUnusedCode) ++from;
    return from;
}

// Partial clearing: every string code below the first free code that no other such code
// extends is freed; new codes then reuse the freed ones, lowest first.
void prune_leaves(UnshrinkLayout& area, uint32_t& free_code) {
    const uint32_t end = free_code;
    std::array<bool, kNoFreeCode> extended{};
    for (uint32_t code = kFirstStringCode; code < end; ++code) {
        uint32_t parent = area.prefix[code];
        if (parent < kNoFreeCode) extended[parent] = true;
    }
    for (uint32_t code = kFirstStringCode; code < end; ++code) {
        if (!extended[code]) area.prefix[code] = kUnusedCode;
    }
    free_code = next_free_code(area, kFirstStringCode);
}

// Reads the next string code, acting on the control codes before it. False when the data has
// run out.
bool read_code(UnshrinkInput& input, UnshrinkLayout& area, uint32_t& code_size, uint32_t& free_code,
               uint32_t& code) {
    if (!input.take(code_size, code)) return false;
    while (code == kControlCode) {
        uint32_t control;
        if (!input.take(code_size, control)) return false;
        // A raise beyond 13 bits only occurs in damaged data; it is ignored.
        if (control == 1 && code_size < kLastCodeSize) ++code_size;
        if (control == 2) prune_leaves(area, free_code);
        if (!input.take(code_size, code)) return false;
    }
    return true;
}

void output_bytes(ExtractionState& state, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        size_t piece = std::min(count, kOutputBlockSize - state.output_count);
        std::memcpy(state.output_buffer.data() + state.output_count, bytes, piece);
        state.output_count += piece;
        bytes += piece;
        count -= piece;
        if (state.output_count == kOutputBlockSize) flush_output(state);
    }
}

void start_string_table(UnshrinkLayout& area) {
    for (uint32_t code = 0; code < 256; ++code) {
        area.prefix[code] = 0;
        area.suffix[code] = static_cast<uint8_t>(code);
    }
    std::fill(std::begin(area.prefix) + 256, std::end(area.prefix), kUnusedCode);
    std::fill(std::begin(area.suffix) + 256, std::end(area.suffix), 0);
}

// Decodes the codes until the data runs out (or a damaged member ends it).
void decode_codes(ExtractionState& state, UnshrinkInput& input, UnshrinkLayout& area) {
    uint32_t code_size = kFirstCodeSize;
    uint32_t free_code = kFirstStringCode;
    uint32_t previous;
    if (!input.take(code_size, previous)) return;
    uint8_t previous_first = static_cast<uint8_t>(previous);
    output_bytes(state, &previous_first, 1);

    uint8_t* const stack_end = area.stack + sizeof area.stack;
    uint32_t code;
    while (read_code(input, area, code_size, free_code, code)) {
        const uint32_t this_code = code;
        uint8_t* top = stack_end;
        // A code not yet defined is the previous string plus its own first byte. A damaged
        // member can chain prefixes beyond the stack or in a circle: it ends as if its data
        // had run out.
        while (code >= kFirstStringCode) {
            if (top == area.stack) return;
            if (area.prefix[code] == kUnusedCode) {
                *--top = previous_first;
                code = previous;
            } else {
                *--top = area.suffix[code];
                code = area.prefix[code];
            }
        }
        if (top == area.stack) return;
        const uint8_t first = area.suffix[code];
        *--top = first;
        const size_t length = static_cast<size_t>(stack_end - top);
        if (length <= 8 && state.output_count + length < kOutputBlockSize) {
            // Most strings are a few bytes long and fit the output buffer as they are.
            uint8_t* out = state.output_buffer.data() + state.output_count;
            for (size_t i = 0; i < length; ++i) out[i] = top[i];
            state.output_count += length;
        } else {
            output_bytes(state, top, length);
        }

        if (free_code < kNoFreeCode) {
            area.prefix[free_code] = static_cast<uint16_t>(previous);
            area.suffix[free_code] = first;
            free_code = next_free_code(area, free_code + 1);
        }
        previous = this_code;
        previous_first = first;
    }
}

}  // namespace

void unshrink_member(ExtractionState& state) {
    UnshrinkLayout& area = state.work->shrink;
    start_string_table(area);
    UnshrinkInput input(state);
    decode_codes(state, input, area);
    input.save();
}

}  // namespace wf
