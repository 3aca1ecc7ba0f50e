#include "unzip/inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "unzip/decoding_table.h"

namespace wf {

namespace {

constexpr uint32_t kWindowBytes = static_cast<uint32_t>(kWindowSize);
constexpr uint32_t kWindowMask = kWindowBytes - 1;

// Length codes 257 to 285; 286 and 287 are invalid.
constexpr uint16_t kLengthBase[31] = {3,  4,   5,   6,   7,   8,   9,   10, 11, 13, 15,
                                      17, 19,  23,  27,  31,  35,  43,  51, 59, 67, 83,
                                      99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
constexpr uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

enum InflateError : int { kOk = 0, kBadData = 1, kBadCode = 2, kNoMemory = 3 };

// Bit input. `bits` holds `count` valid bits, the next one lowest. Refills add whole bytes
// until at least 56 bits are valid, so one refill covers the longest symbol with its distance
// (15 + 5 + 15 + 13 bits). Once the member's bytes are used up the last byte is added again as
// the format's readers do; those bytes are counted in `phantom`, and a decoder that has used
// any of their bits stops with kBadData, so that damaged data always ends.
struct BitReader {
    ExtractionState* state;
    uint64_t bits = 0;
    unsigned count = 0;
    unsigned phantom = 0;  // bits at the top of the valid ones that the member does not have

    void refill() {
        if (count >= 56) return;
        if (phantom == 0 && state->input_unread >= 8 && state->remaining_compressed >= 8) {
            uint64_t next;
            std::memcpy(&next, state->input.data() + state->input_position, 8);
            if constexpr (std::endian::native == std::endian::big) next = __builtin_bswap64(next);
            unsigned bytes = (63 - count) >> 3;
            next &= (uint64_t{1} << (bytes * 8)) - 1;
            bits |= next << count;
            count += bytes * 8;
            state->input_position += bytes;
            state->input_unread -= bytes;
            state->remaining_compressed -= static_cast<int32_t>(bytes);
            state->last_byte = static_cast<uint8_t>(next >> (bytes * 8 - 8));
            return;
        }
        while (count < 56) {
            uint8_t byte;
            if (phantom > 0 || !next_compressed_byte(*state, byte)) {
                byte = state->last_byte;
                phantom += 8;
            }
            bits |= uint64_t{byte} << count;
            count += 8;
        }
    }
    bool overrun() const { return count < phantom; }
    // At most 32 bits; the caller has refilled.
    uint32_t peek(unsigned n) const {
        return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1));
    }
    void drop(unsigned n) {
        bits >>= n;
        count -= n;
    }
    uint32_t take(unsigned n) {
        uint32_t value = peek(n);
        drop(n);
        return value;
    }
};

// A match at least 8 bytes behind, in 8-byte words that never write past its end: each word
// is complete before it is read even where source and destination overlap, and the window
// beyond the match keeps the history that later matches may still copy.
inline void copy_far_match(uint8_t* to, const uint8_t* from, uint32_t length) {
    uint32_t done = 0;
    for (; done + 8 <= length; done += 8) std::memcpy(to + done, from + done, 8);
    if (done == length) return;
    if (length >= 8) {
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else {
        for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
    }
}

struct Inflater {
    ExtractionState& state;
    BitReader in;
    uint8_t* window;
    uint32_t position = 0;

    void put(uint8_t byte) {
        window[position++] = byte;
        if (position == kWindowBytes) wrap();
    }
    void wrap() {
        flush_window(state, kWindowBytes);
        position = 0;
    }

    void copy_match(uint32_t length, uint32_t distance);
    int stored_block();
    int decode_symbols(const DecodingTable& literals, const DecodingTable& distances);
    int fixed_block();
    int dynamic_block();
};

// Copies in pieces that end at the window's end for the source or the destination; a piece
// whose source is closer behind than its length repeats the pattern byte by byte.
void Inflater::copy_match(uint32_t length, uint32_t distance) {
    while (length > 0) {
        uint32_t source = (position - distance) & kWindowMask;
        uint32_t piece = std::min(length, kWindowBytes - std::max(source, position));
        if (source == position) {
            // A distance of the whole window: the bytes are already in place.
        } else if (source > position || position - source >= piece) {
            std::memmove(window + position, window + source, piece);
        } else {
            for (uint32_t i = 0; i < piece; ++i) window[position + i] = window[source + i];
        }
        position += piece;
        length -= piece;
        if (position == kWindowBytes) wrap();
    }
}

int Inflater::stored_block() {
    in.drop(in.count % 8);
    in.refill();
    uint32_t length = in.take(16);
    uint32_t complement = in.take(16);
    if (in.overrun() || length != (~complement & 0xFFFF)) return kBadData;
    // First the whole bytes already in the bit buffer, then straight from the archive input.
    while (length > 0 && in.count > 0) {
        if (in.overrun()) return kBadData;
        put(static_cast<uint8_t>(in.take(8)));
        --length;
    }
    if (in.overrun()) return kBadData;
    while (length > 0) {
        if (state.remaining_compressed <= 0) return kBadData;
        if (state.input_unread == 0 && !refill_input(state)) return kBadData;
        uint32_t piece =
            std::min({length, static_cast<uint32_t>(state.input_unread),
                      static_cast<uint32_t>(state.remaining_compressed), kWindowBytes - position});
        std::memcpy(window + position, state.input.data() + state.input_position, piece);
        state.input_position += piece;
        state.input_unread -= piece;
        state.remaining_compressed -= static_cast<int32_t>(piece);
        state.last_byte = window[position + piece - 1];
        position += piece;
        length -= piece;
        if (position == kWindowBytes) wrap();
    }
    return kOk;
}

int Inflater::decode_symbols(const DecodingTable& literals, const DecodingTable& distances) {
    // Local copies of the bit input and the position: the stores into the window cannot change
    // them, so they stay in registers.
    BitReader bits = in;
    uint32_t at = position;
    auto finish = [&](int result) {
        in = bits;
        position = at;
        return result;
    };
    auto put_literal = [&](uint16_t value) {
        window[at++] = static_cast<uint8_t>(value);
        if (at == kWindowBytes) {
            position = at;
            wrap();
            at = 0;
        }
    };
    for (;;) {
        bits.refill();
        unsigned consumed;
        const DecodingEntry* entry = &find_entry(literals, bits.bits, consumed);
        bits.drop(consumed);
        if (entry->operation == kLiteral) {
            if (bits.overrun()) return finish(kBadData);
            put_literal(entry->value);
            // A second literal often follows within the bits already there.
            if (bits.count >= 15 + bits.phantom) {
                entry = &find_entry(literals, bits.bits, consumed);
                if (entry->operation == kLiteral) {
                    bits.drop(consumed);
                    put_literal(entry->value);
                }
            }
            continue;
        }
        if (bits.overrun()) return finish(kBadData);
        if (entry->operation == kEndOfBlock) return finish(kOk);
        if (entry->operation == kInvalidCode) return finish(kBadData);
        uint32_t length = entry->value + bits.take(entry->operation);
        entry = &find_entry(distances, bits.bits, consumed);
        bits.drop(consumed);
        if (entry->operation == kInvalidCode) return finish(kBadData);
        uint32_t distance = entry->value + bits.take(entry->operation);
        if (bits.overrun()) return finish(kBadData);
        uint32_t source = at - distance;
        if (distance <= at && at + length < kWindowBytes) {
            // Neither end wraps: the common case, without the piecewise copy.
            if (distance >= 8) {
                copy_far_match(window + at, window + source, length);
            } else if (distance == 1) {
                std::memset(window + at, window[source], length);
            } else {
                for (uint32_t i = 0; i < length; ++i) window[at + i] = window[source + i];
            }
            at += length;
            continue;
        }
        position = at;
        copy_match(length, distance);
        at = position;
    }
}

int Inflater::fixed_block() {
    std::array<uint8_t, 288> lengths;
    std::fill(lengths.begin(), lengths.begin() + 144, 8);
    std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
    std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
    std::fill(lengths.begin() + 280, lengths.end(), 8);
    DecodingTable literals;
    DecodingTable distances;
    unsigned literal_bits = 7;
    TableResult built = build_decoding_table(lengths.data(), 288, 257, kLengthBase, kLengthExtra,
                                             literal_bits, literals);
    if (built != TableResult::complete) return static_cast<int>(built);
    std::fill(lengths.begin(), lengths.begin() + 30, 5);
    unsigned distance_bits = 5;
    built = build_decoding_table(lengths.data(), 30, 0, kDistanceBase, kDistanceExtra,
                                 distance_bits, distances);
    if (built > TableResult::incomplete) return static_cast<int>(built);
    return decode_symbols(literals, distances);
}

int Inflater::dynamic_block() {
    in.refill();
    unsigned literal_count = in.take(5) + 257;
    unsigned distance_count = in.take(5) + 1;
    unsigned code_length_count = in.take(4) + 4;
    if (in.overrun() || literal_count > 286 || distance_count > 30) return kBadData;

    std::array<uint8_t, 19> code_length_lengths{};
    for (unsigned i = 0; i < code_length_count; ++i) {
        in.refill();
        code_length_lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.take(3));
    }
    if (in.overrun()) return kBadData;
    DecodingTable code_lengths;
    unsigned code_length_bits = 7;
    TableResult built = build_decoding_table(code_length_lengths.data(), 19, 19, nullptr, nullptr,
                                             code_length_bits, code_lengths);
    if (built != TableResult::complete) return static_cast<int>(built);

    // Literal/length and distance code lengths form one list.
    std::array<uint8_t, 286 + 30> lengths{};
    unsigned total = literal_count + distance_count;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        in.refill();
        unsigned consumed;
        const DecodingEntry& entry = find_entry(code_lengths, in.bits, consumed);
        in.drop(consumed);
        if (entry.operation == kInvalidCode) return kBadData;
        unsigned symbol = entry.value;
        unsigned repeat;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            previous = symbol;
            repeat = 0;
        } else if (symbol == 16) {
            repeat = 3 + in.take(2);
        } else {
            repeat = symbol == 17 ? 3 + in.take(3) : 11 + in.take(7);
            previous = 0;
        }
        if (in.overrun() || i + repeat > total) return kBadData;
        for (; repeat > 0; --repeat) lengths[i++] = static_cast<uint8_t>(previous);
    }
    free_decoding_table(code_lengths);

    DecodingTable literals;
    unsigned literal_bits = 9;
    built = build_decoding_table(lengths.data(), literal_count, 257, kLengthBase, kLengthExtra,
                                 literal_bits, literals);
    if (built == TableResult::incomplete) state.output->print_error(" incomplete literal tree\n");
    if (built != TableResult::complete) return static_cast<int>(built);
    DecodingTable distances;
    unsigned distance_bits = 6;
    built = build_decoding_table(lengths.data() + literal_count, distance_count, 0, kDistanceBase,
                                 kDistanceExtra, distance_bits, distances);
    if (built == TableResult::incomplete) state.output->print_error(" incomplete distance tree\n");
    if (built != TableResult::complete) return static_cast<int>(built);
    return decode_symbols(literals, distances);
}

}  // namespace

int inflate_member(ExtractionState& state) {
    Inflater inflater{state, BitReader{&state}, state.work->window};
    for (;;) {
        BitReader& in = inflater.in;
        in.refill();
        bool last = in.take(1) != 0;
        uint32_t type = in.take(2);
        if (in.overrun()) return kBadData;
        int result;
        switch (type) {
            case 0:
                result = inflater.stored_block();
                break;
            case 1:
                result = inflater.fixed_block();
                break;
            case 2:
                result = inflater.dynamic_block();
                break;
            default:
                result = kBadCode;
                break;
        }
        if (result != kOk) return result;
        if (last) break;
    }
    flush_window(state, inflater.position);
    return kOk;
}

}  // namespace wf
