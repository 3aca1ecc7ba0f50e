/*
 * Decodes a Deflate64 stream block by block, writing its output one byte at a time. The entry
 * function sets up the decoder, whose run loop reads a block header and then either copies stored
 * bytes or gets a literal and a distance table, fixed or read from the stream, and decodes symbols
 * with them. Both ways write through put, which fills the ring and passes a half on once it is
 * complete, so matches copy from the same memory the output leaves from. A last pass_on delivers
 * the unfinished half. The first block that fails ends decoding, and its result number goes back
 * to the caller.
 */
#include "unzip/inflate64.h"

#include <algorithm>
#include <vector>

#include "unzip/bit_reader.h"
#include "unzip/decoding_table.h"

namespace wf {

namespace {

constexpr uint32_t kWindow = 65536;
// Masking replaces a modulo and lets unsigned subtraction wrap correctly, which holds only while
// kWindow is a power of two.
constexpr uint32_t kWindowMask = kWindow - 1;
constexpr uint32_t kHalf = kWindow / 2;

// Length codes 257 to 285; 286 and 287 are invalid. Code 285's extra-bit count 14 is a
// marker: it takes 16 (no other length code has more than 5, so the marker stands apart).
constexpr uint8_t kSixteenBits = 14;
// Indexed by symbol minus 257. A base plus the range of its extra bits ends just before the next
// base: entry 8 is 11 with 1 extra bit, so it covers 11 and 12, and entry 9 starts at 13.
constexpr uint16_t kLengthBase[31] = {3,  4,   5,   6,   7,   8,   9,  10, 11, 13, 15,
                                      17, 19,  23,  27,  31,  35,  43, 51, 59, 67, 83,
                                      99, 115, 131, 163, 195, 227, 3,  0,  0};
constexpr uint8_t kLengthExtra[31] = {0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      1,
                                      1,
                                      1,
                                      1,
                                      2,
                                      2,
                                      2,
                                      2,
                                      3,
                                      3,
                                      3,
                                      3,
                                      4,
                                      4,
                                      4,
                                      4,
                                      5,
                                      5,
                                      5,
                                      5,
                                      kSixteenBits,
                                      kInvalidCode,
                                      kInvalidCode};
// Here 14 extra bits are a plain count, not the marker of the length table: code 31 reaches 49153
// + 16383 = 65536, the whole window.
constexpr uint16_t kDistanceBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                        17,   25,   33,   49,    65,    97,    129,   193,
                                        257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                        4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic header sends the lengths of the code-length code. A header may stop
// after four, leaving the symbols at the end of this list with length 0.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// These numbers leave inflate64_member unchanged, so they have to match the answers its header
// promises.
enum Result : int { kOk = 0, kBadData = 1, kBadCode = 2 };

using Input = BitReader<BitsEnd::pad>;

// The decoder's state: the bit reader over the member's bytes; the window, a ring of 64 KiB
// whose halves pass on as they fill (a half is written again only after the other one).
struct Inflater64 {
    ExtractionState& state;
    Input in;
    std::vector<uint8_t> window;
    uint32_t position = 0;  // next output byte, modulo the window
    uint32_t flushed = 0;   // where the bytes not yet passed on start
    // Never exceeds the stated size, because pass_on cuts each count to the room left; the
    // subtraction there relies on it.
    uint64_t passed = 0;
    bool full = false;  // the stated size is reached: the rest is not passed on, decoding stops

    explicit Inflater64(ExtractionState& extraction)
        : state(extraction), in(extraction), window(kWindow) {}

    // Passes on the bytes from `flushed` to `position`, held to the member's stated size.
    void pass_on() {
        uint32_t count = (position - flushed) & kWindowMask;
        if (count == 0 && (position & (kHalf - 1)) == 0 && position != flushed) count = kHalf;
        const uint64_t room = state.stated_size - passed;
        // With a stated size of 40000 the first half passes 32768 bytes and leaves room for 7232,
        // so a complete second half is cut to 7232 and sets full. Output that exactly fills the
        // room does not set it.
        if (count > room) {
            count = static_cast<uint32_t>(room);
            full = true;
        }
        // The bytes are contiguous: put calls this at both half boundaries, so the pending range
        // never wraps past the window's end.
        pass_to_output(state, window.data() + flushed, count);
        passed += count;
        flushed = position;
    }
    void put(uint8_t byte) {
        window[position] = byte;
        position = (position + 1) & kWindowMask;
        if ((position & (kHalf - 1)) == 0) pass_on();
    }
    uint32_t bits(unsigned n) {
        in.refill(n);
        return in.take(n);
    }
    int stored_block();
    int read_dynamic_tables(DecodingTable& literals, DecodingTable& distances);
    int codes(const DecodingTable& literals, const DecodingTable& distances);
    int run();
};

// The next symbol's entry; 16 bits are enough for every code.
const DecodingEntry& next_entry(Input& in, const DecodingTable& table) {
    // Near the end of the input fewer bits may be held than the code found needs, hence the limit
    // on the drop below. Callers check overrun afterwards.
    in.refill(kMaxCodeLength);
    unsigned consumed = 0;
    const DecodingEntry& entry = find_entry(table, in.bits, consumed);
    in.drop(std::min(consumed, in.count));
    return entry;
}

int Inflater64::stored_block() {
    // Stored data starts on a byte boundary, so the rest of the current byte is skipped: with 13
    // bits held, 5 go and one whole byte stays.
    in.drop(in.count & 7);
    const uint32_t length = bits(16);
    const uint32_t complement = bits(16);
    // The mask removes the upper 16 bits that the 32-bit inversion sets. A length of 5 needs the
    // complement 0xFFFA.
    if (in.overrun() || length != (~complement & 0xFFFF)) return kBadData;
    for (uint32_t i = 0; i < length && !full; ++i) {
        put(static_cast<uint8_t>(bits(8)));
        if (in.overrun()) return kBadData;
    }
    return kOk;
}

int Inflater64::codes(const DecodingTable& literals, const DecodingTable& distances) {
    while (!full) {
        const DecodingEntry& symbol = next_entry(in, literals);
        if (in.overrun()) return kBadData;
        if (symbol.operation == kLiteral) {
            put(static_cast<uint8_t>(symbol.value));
            continue;
        }
        if (symbol.operation == kEndOfBlock) return kOk;
        // Literals and end of block are handled above, so what remains is an extra-bit count, the
        // marker 14, or an invalid code, which lies above the marker.
        if (symbol.operation > kSixteenBits) return kBadCode;
        const unsigned length_bits = symbol.operation == kSixteenBits ? 16 : symbol.operation;
        const uint32_t length = symbol.value + bits(length_bits);
        const DecodingEntry& distance_code = next_entry(in, distances);
        if (distance_code.operation > kSixteenBits) return kBadCode;
        const uint32_t distance = distance_code.value + bits(distance_code.operation);
        // One check covers the length's extra bits, the distance code and its extra bits, before a
        // byte is copied. The copy then goes byte by byte because source and target may overlap:
        // distance 1 repeats the last byte. Distance 65536 masks to the current position, whose
        // old byte is read before put overwrites it.
        if (in.overrun()) return kBadData;
        // A distance before the member's first byte reads the window's zeros, as inflate's
        // fresh window would.
        for (uint32_t i = 0; i < length; ++i) put(window[(position - distance) & kWindowMask]);
    }
    return kBadData;  // more output than the member states
}

int Inflater64::read_dynamic_tables(DecodingTable& literals, DecodingTable& distances) {
    const unsigned literal_count = bits(5) + 257;
    const unsigned distance_count = bits(5) + 1;
    const unsigned length_count = bits(4) + 4;
    // Holds the largest header: 288 literal and length codes plus 32 distance codes.
    uint8_t lengths[320] = {};
    for (unsigned i = 0; i < length_count; ++i)
        lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(bits(3));
    if (in.overrun()) return kBadData;
    DecodingTable code_lengths;
    unsigned lookup = 7;
    if (build_decoding_table(lengths, 19, 19, nullptr, nullptr, lookup, code_lengths) !=
        TableResult::complete)
        return kBadCode;
    const unsigned total = literal_count + distance_count;
    std::fill(std::begin(lengths), std::end(lengths), uint8_t{0});
    // Literal and distance lengths form one sequence, so a repeat may run from the first group
    // into the second.
    for (unsigned i = 0; i < total;) {
        const DecodingEntry& entry = next_entry(in, code_lengths);
        if (in.overrun() || entry.operation != kLiteral) return kBadData;
        const unsigned symbol = entry.value;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        // Symbol 16 repeats the previous length, so it cannot come first.
        if (symbol == 16 && i == 0) return kBadData;
        const uint8_t repeated = symbol == 16 ? lengths[i - 1] : 0;
        const unsigned count = symbol == 16   ? 3 + bits(2)
                               : symbol == 17 ? 3 + bits(3)
                                              : 11 + bits(7);
        // Keeps the fill inside the announced lengths: with 260 in total, a repeat of 3 at index
        // 258 is refused.
        if (i + count > total) return kBadData;
        std::fill_n(lengths + i, count, repeated);
        i += count;
    }
    // Without a code for symbol 256 the block could not end.
    if (lengths[256] == 0) return kBadCode;
    lookup = 10;
    if (build_decoding_table(lengths, literal_count, 257, kLengthBase, kLengthExtra, lookup,
                             literals) == TableResult::over_subscribed)
        return kBadCode;
    lookup = 8;
    // The distance lengths follow directly after the literal ones. The 0 means that no symbol
    // stands for itself, so all take their base and extra bits from the tables, whereas the
    // literal table does so from 257 on.
    if (build_decoding_table(lengths + literal_count, distance_count, 0, kDistanceBase,
                             kDistanceExtra, lookup, distances) == TableResult::over_subscribed)
        return kBadCode;
    return kOk;
}

int Inflater64::run() {
    DecodingTable fixed_literals, fixed_distances;
    bool last = false;
    while (!last) {
        last = bits(1) != 0;
        const uint32_t type = bits(2);
        if (in.overrun()) return kBadData;
        int result = kOk;
        if (type == 0) {
            result = stored_block();
        } else if (type == 1) {
            // Built at the first fixed block and kept for later ones in the same member. Lengths
            // are set for 286 and 287 too, as they take part in the fixed code although they are
            // invalid as symbols.
            if (fixed_literals.entries.empty()) {
                uint8_t lengths[320];
                std::fill_n(lengths, 144, uint8_t{8});
                std::fill_n(lengths + 144, 112, uint8_t{9});
                std::fill_n(lengths + 256, 24, uint8_t{7});
                std::fill_n(lengths + 280, 8, uint8_t{8});
                std::fill_n(lengths + 288, 32, uint8_t{5});
                unsigned lookup = 9;
                build_decoding_table(lengths, 288, 257, kLengthBase, kLengthExtra, lookup,
                                     fixed_literals);
                lookup = 5;
                build_decoding_table(lengths + 288, 32, 0, kDistanceBase, kDistanceExtra, lookup,
                                     fixed_distances);
            }
            result = codes(fixed_literals, fixed_distances);
        } else if (type == 2) {
            DecodingTable literals, distances;
            result = read_dynamic_tables(literals, distances);
            if (result == kOk) result = codes(literals, distances);
        } else {
            result = kBadCode;
        }
        if (result != kOk) return result;
    }
    return kOk;
}

}  // namespace

int inflate64_member(ExtractionState& state) {
    Inflater64 inflater(state);
    const int result = inflater.run();
    // Runs after a failure as well, so the bytes decoded before the error still reach the output.
    inflater.pass_on();
    inflater.in.save();
    return result;
}

}  // namespace wf
