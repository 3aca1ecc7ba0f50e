#include "unzip/explode.h"

#include <algorithm>
#include <array>

#include "unzip/decoding_table.h"
#include "unzip/sliding_window.h"

namespace wf {

namespace {

constexpr unsigned kLiteralCodes = 256;
constexpr unsigned kLengthCodes = 64;
constexpr unsigned kDistanceCodes = 64;
constexpr uint32_t kLargeMember = 200000;  // above this the distance table gets 8 lookup bits

// Flag bits of the local header that choose the variant.
constexpr uint16_t kDictionary8K = 0x0002;
constexpr uint16_t kLiteralTree = 0x0004;

template <uint16_t first>
constexpr std::array<uint16_t, kLengthCodes> length_bases() {
    std::array<uint16_t, kLengthCodes> bases{};
    for (unsigned code = 0; code < kLengthCodes; ++code)
        bases[code] = static_cast<uint16_t>(first + code);
    return bases;
}

template <uint16_t step>
constexpr std::array<uint16_t, kDistanceCodes> distance_bases() {
    std::array<uint16_t, kDistanceCodes> bases{};
    for (unsigned code = 0; code < kDistanceCodes; ++code)
        bases[code] = static_cast<uint16_t>(1 + step * code);
    return bases;
}

constexpr auto kLengthBasesWithLiterals = length_bases<3>();
constexpr auto kLengthBasesWithoutLiterals = length_bases<2>();
constexpr auto kDistanceBases4K = distance_bases<64>();
constexpr auto kDistanceBases8K = distance_bases<128>();

constexpr std::array<uint8_t, kLengthCodes> kLengthExtraBits = [] {
    std::array<uint8_t, kLengthCodes> extra{};
    extra[kLengthCodes - 1] = 8;
    return extra;
}();
constexpr std::array<uint8_t, kDistanceCodes> kNoExtraBits{};

// The next n bits (at most 24).
uint32_t next_bits(ExplodeInput& input, unsigned n) {
    input.refill(n);
    return input.take(n);
}

// The format's Shannon-Fano codes are the complements of the canonical codes that
// build_decoding_table assigns, so every lookup indexes with the next bits inverted.
// Returns nullptr for an invalid code.
const DecodingEntry* decode(ExplodeInput& input, const DecodingTable& table) {
    input.refill(kMaxCodeLength);
    unsigned consumed;
    const DecodingEntry& entry = find_entry(table, ~uint64_t{input.bits}, consumed);
    if (entry.operation == kInvalidCode) return nullptr;
    input.drop(consumed);
    return &entry;
}

// Reads one code-length list and builds its table. Returns 0 or the member's result.
int read_table(ExplodeInput& input, unsigned codes, unsigned simple, const uint16_t* bases,
               const uint8_t* extra_bits, unsigned lookup_bits, DecodingTable& table) {
    std::array<uint8_t, kLiteralCodes> lengths{};
    if (read_code_lengths(input, lengths.data(), codes) != 0) return 4;
    TableResult result =
        build_decoding_table(lengths.data(), codes, simple, bases, extra_bits, lookup_bits, table);
    if (result != TableResult::complete) free_decoding_table(table);
    return static_cast<int>(result);
}

}  // namespace

int read_code_lengths(ExplodeInput& input, uint8_t* lengths, unsigned wanted) {
    uint32_t runs = next_bits(input, 8) + 1;
    unsigned filled = 0;
    for (uint32_t run = 0; run < runs; ++run) {
        uint32_t byte = next_bits(input, 8);
        unsigned repeat = (byte >> 4) + 1;
        if (repeat > wanted - filled) return 4;
        std::fill_n(lengths + filled, repeat, static_cast<uint8_t>((byte & 0x0F) + 1));
        filled += repeat;
    }
    return filled == wanted ? 0 : 4;
}

namespace {

// The trees and the data; 0 or the member's result, before the check for bytes left over.
int explode_data(ExtractionState& state, ExplodeInput& input) {
    const bool large_dictionary = (state.local.flags & kDictionary8K) != 0;
    const bool literal_tree = (state.local.flags & kLiteralTree) != 0;
    // Nothing has been read yet, so the remaining count is the compressed size.
    const unsigned distance_lookup_bits =
        state.remaining_compressed > static_cast<int32_t>(kLargeMember) ? 8 : 7;

    DecodingTable literals, lengths, distances;
    int result = 0;
    if (literal_tree) {
        result = read_table(input, kLiteralCodes, kLiteralCodes, nullptr, nullptr, 9, literals);
        if (result != 0) return result;
    }
    result = read_table(
        input, kLengthCodes, 0,
        literal_tree ? kLengthBasesWithLiterals.data() : kLengthBasesWithoutLiterals.data(),
        kLengthExtraBits.data(), 7, lengths);
    if (result != 0) return result;
    result = read_table(input, kDistanceCodes, 0,
                        large_dictionary ? kDistanceBases8K.data() : kDistanceBases4K.data(),
                        kNoExtraBits.data(), distance_lookup_bits, distances);
    if (result != 0) return result;

    const uint32_t low_distance_bits = large_dictionary ? 7 : 6;
    SlidingWindow window(state, kWindowSize);
    uint32_t& remaining = state.remaining_uncompressed;
    // A damaged member stops once its real input is used up instead of producing up to the
    // declared size from repeated bytes.
    while (remaining > 0 && !input.overrun()) {
        // The flag and a plain literal in one go: every path reads at least that far, so the
        // input is read up to the same byte as field by field.
        input.refill(9);
        const auto head = static_cast<uint32_t>(input.bits);
        if (head & 1) {
            uint32_t byte;
            if (literal_tree) {
                input.drop(1);
                const DecodingEntry* entry = decode(input, literals);
                if (entry == nullptr) return 1;
                byte = entry->value;
            } else {
                byte = (head >> 1) & 0xFF;
                input.drop(9);
            }
            window.put(static_cast<uint8_t>(byte));
            --remaining;
            continue;
        }
        input.drop(1);
        uint32_t distance = next_bits(input, low_distance_bits);
        const DecodingEntry* entry = decode(input, distances);
        if (entry == nullptr) return 1;
        distance += entry->value;
        entry = decode(input, lengths);
        if (entry == nullptr) return 1;
        uint32_t length = entry->value + next_bits(input, entry->operation);
        // Never beyond the declared size, whatever a damaged member says.
        length = std::min(length, remaining);
        remaining -= length;
        window.copy_match(distance, length);
    }
    window.finish();
    return 0;
}

}  // namespace

int explode_member(ExtractionState& state) {
    ExplodeInput input{state};
    const int result = explode_data(state, input);
    input.save();
    return result == 0 && state.remaining_compressed > 0 ? 5 : result;
}

}  // namespace wf
