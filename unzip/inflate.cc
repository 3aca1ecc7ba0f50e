#include "unzip/inflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WF_INFLATE_BMI2 1
#endif

#include "unzip/bit_reader.h"
#include "unzip/decoding_table.h"

namespace wf {

namespace {

constexpr uint32_t kWindowBytes = static_cast<uint32_t>(kWindowSize);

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
constexpr uint8_t kInvalidExtra = 99;

enum InflateError : int { kOk = 0, kBadData = 1, kBadCode = 2, kNoMemory = 3 };

// Lookup entries packed into 32 bits, so that one load and a few shifts decode a symbol with
// its extra bits:
//   bits 0-7    bits to drop: the code's length plus its extra bits (a link: the first level's
//               index bits)
//   bits 8-11   the code's length, where the extra bits start (a link: the sub-table's index bits)
//   bits 12-15  flags
//   bits 16-31  the literal byte, the length or distance base, or the sub-table's first index
// Sub-table entries hold the whole code's length and are dropped from the first level's bits.
constexpr uint32_t kLiteralFlag = 0x8000;
constexpr uint32_t kSpecialFlag = 0x4000;  // not a literal, length or distance: see the flags below
constexpr uint32_t kLinkFlag = 0x2000;     // with kSpecialFlag
constexpr uint32_t kEndOfBlockFlag =
    0x1000;  // with kSpecialFlag; kSpecialFlag alone is an invalid code

constexpr unsigned kLiteralLookupBits = 11;
constexpr unsigned kDistanceLookupBits = 8;
constexpr unsigned kCodeLengthLookupBits = 7;
constexpr uint32_t kLiteralMask = (1u << kLiteralLookupBits) - 1;
constexpr uint32_t kDistanceMask = (1u << kDistanceLookupBits) - 1;
// A dynamic block's tables, sized for the worst complete code: the figures are those of zlib's
// "enough" for the same symbols, lengths and first levels. Incomplete codes are not built (the
// block ends at them).
constexpr std::size_t kLiteralEntries = most_table_entries(286, kLiteralLookupBits, 15);
constexpr std::size_t kDistanceEntries = most_table_entries(30, kDistanceLookupBits, 15);
constexpr std::size_t kCodeLengthEntries = most_table_entries(19, kCodeLengthLookupBits, 7);
static_assert(kLiteralEntries == 2340 && kDistanceEntries == 400 && kCodeLengthEntries == 128);
// Sub-table links hold 16-bit indices.
static_assert(kLiteralEntries <= 0xFFFF && kDistanceEntries <= 0xFFFF);

using CodeLengthCounts = std::array<unsigned, kMaxCodeLength + 1>;

struct Table {
    uint32_t* entries;
    std::size_t capacity;
    unsigned lookup_bits = 0;
};

constexpr uint32_t invalid_entry(unsigned bits) { return kSpecialFlag | bits << 8 | bits; }

// Each symbol's entry without its code's length, which build_table adds to both of the low
// fields (a code of n bits adds n << 8 | n).
template <std::size_t N>
constexpr std::array<uint32_t, N> symbol_entries(unsigned simple, const uint16_t* base,
                                                 const uint8_t* extra) {
    std::array<uint32_t, N> entries{};
    for (unsigned symbol = 0; symbol < N; ++symbol) {
        if (symbol < simple) {
            entries[symbol] =
                symbol < 256 ? symbol << 16 | kLiteralFlag : kSpecialFlag | kEndOfBlockFlag;
        } else if (extra[symbol - simple] == kInvalidExtra) {
            entries[symbol] = kSpecialFlag;
        } else {
            entries[symbol] = uint32_t{base[symbol - simple]} << 16 | extra[symbol - simple];
        }
    }
    return entries;
}
constexpr auto kLiteralSymbols = symbol_entries<288>(257, kLengthBase, kLengthExtra);
constexpr auto kDistanceSymbols = symbol_entries<30>(0, kDistanceBase, kDistanceExtra);
constexpr auto kCodeLengthSymbols = symbol_entries<19>(19, nullptr, nullptr);

// Doubles the first `filled` entries until `size` are filled: each code repeats in all the
// entries its low bits reach.
inline void double_entries(uint32_t* entries, uint32_t& filled, uint32_t size) {
    while (filled < size) {
        std::memcpy(entries + filled, entries, filled * sizeof *entries);
        filled *= 2;
    }
}

// Canonical prefix codes (RFC 1951, 3.2.2) as a first-level table indexed by the next
// `lookup_bits` input bits, with sub-tables for longer codes. The first level has that size
// whatever the code, so that the decoders' index masks are constants: a shorter code repeats.
// Symbol s decodes as symbols[s] (one of the tables above) with its code's length added.
// Results as the exploder's tables give; an incomplete code is built only when
// `build_incomplete` (the fixed distance code), its unused code space decoding as invalid.
// `counts`, when given, are the lengths' counts per length, already made.
TableResult build_table(const uint8_t* lengths, unsigned count, const uint32_t* symbols,
                        unsigned lookup_bits, Table& table, bool build_incomplete = false,
                        const CodeLengthCounts* counts = nullptr) {
    CanonicalCode canonical;
    if (counts != nullptr) canonical.counts = *counts;
    if (!(counts != nullptr ? order_counted_code(lengths, count, canonical)
                            : order_canonical_code(lengths, count, canonical)))
        return TableResult::over_subscribed;
    if (canonical.incomplete && !build_incomplete) return TableResult::incomplete;
    const unsigned longest = canonical.longest;
    const unsigned root = lookup_bits;
    const uint32_t root_size = 1u << root;
    uint32_t* entries = table.entries;
    table.lookup_bits = root;
    // Code space left unused decodes as invalid, taking the bits of the longest code, at most a
    // first level's (none for a code without symbols).
    const uint32_t unused = invalid_entry(std::min(root, longest));
    if (longest == 0) {
        std::fill(entries, entries + root_size, unused);
        return TableResult::complete;
    }

    // The first level grows with the code length: the codes of each length are entered once,
    // and doubling the table repeats every shorter code in all the entries its low bits reach.
    uint32_t filled = 1u << std::min(canonical.shortest, root);
    std::fill(entries, entries + filled, unused);
    uint32_t code = 0;  // bit-reversed, so that it indexes the tables directly
    const uint16_t* symbol = canonical.symbols.data();
    for (unsigned length = canonical.shortest; length <= std::min(root, longest); ++length) {
        const unsigned codes = canonical.counts[length];
        if (codes == 0) continue;
        double_entries(entries, filled, 1u << length);
        const uint32_t length_bits = length << 8 | length;
        for (const uint16_t* end = symbol + codes; symbol != end; ++symbol) {
            entries[code] = symbols[*symbol] + length_bits;
            code = next_reversed_code(code, length);
        }
    }
    double_entries(entries, filled, root_size);
    if (longest <= root)
        return canonical.incomplete ? TableResult::incomplete : TableResult::complete;

    // Longer codes: a sub-table for each first-level prefix they share.
    std::array<unsigned, kMaxCodeLength + 1> remaining = canonical.counts;
    uint32_t current_prefix = ~0u;
    std::size_t used = root_size;
    std::size_t sub_start = 0;
    unsigned sub_bits = 0;
    for (const uint16_t* end = canonical.symbols.data() + canonical.coded; symbol != end;
         ++symbol) {
        const unsigned length = lengths[*symbol];
        const uint32_t entry = symbols[*symbol] + (length << 8 | length);
        const uint32_t prefix = code & (root_size - 1);
        if (prefix != current_prefix) {
            sub_bits = sub_table_bits(remaining, length, root, longest);
            sub_start = used;
            used += std::size_t{1} << sub_bits;
            if (used > table.capacity) return TableResult::no_memory;
            std::fill(entries + sub_start, entries + used, invalid_entry(root + sub_bits));
            entries[prefix] = static_cast<uint32_t>(sub_start) << 16 | kSpecialFlag | kLinkFlag |
                              sub_bits << 8 | root;
            current_prefix = prefix;
        }
        for (uint32_t index = code >> root; index < (1u << sub_bits);
             index += 1u << (length - root))
            entries[sub_start + index] = entry;
        --remaining[length];
        code = next_reversed_code(code, length);
    }
    return canonical.incomplete ? TableResult::incomplete : TableResult::complete;
}

// The sub-table entry that a link leads to for the code in the low bits of `bits`.
inline uint32_t linked_entry(const uint32_t* entries, uint32_t link, uint64_t bits) {
    return entries[(link >> 16) + ((bits >> (link & 0xFF)) & ((1u << ((link >> 8) & 0xF)) - 1))];
}

// The entry for the code in the low bits of `bits`, through a link where the code is longer
// than the first level.
inline uint32_t lookup(const uint32_t* entries, uint32_t mask, uint64_t bits) {
    const uint32_t entry = entries[bits & mask];
    return entry & kLinkFlag ? linked_entry(entries, entry, bits) : entry;
}

inline unsigned code_length(uint32_t entry) { return (entry >> 8) & 0xF; }
inline unsigned drop_bits(uint32_t entry) { return entry & 0xFF; }

// Inflate's bits. A refill to 56 valid bits covers the longest symbol with its distance
// (15 + 5 + 15 + 13 bits). Past the member's end the last byte is repeated; a decoder that has
// used any of those bits stops with kBadData, so that damaged data always ends.
using InflateInput = BitReader<BitsEnd::pad>;
constexpr unsigned kSymbolBits = 56;

// The output ring holds two windows. The member's output starts in its second half, so that
// the first half keeps the window the previous member left, which a distance reaching before
// the member's first byte copies from, as in a window of its own. Output passes on a window's
// worth at a time, when that half of the ring is full; the fast loop's copies may overrun a
// match's end within the half being filled, where nothing lies that a later match may copy.
constexpr uint32_t kRingBytes = static_cast<uint32_t>(kInflateRingSize);
constexpr uint32_t kRingMask = kRingBytes - 1;
constexpr uint32_t kHalfMask = kWindowBytes - 1;
// The fast loop's copies write whole words: up to kCopyOverrun bytes past a match's end.
constexpr uint32_t kCopyOverrun = 39;
// The fast loop leaves a half's last bytes to the careful one: room for the longest match and
// its overrun.
constexpr uint32_t kFastRoom = 258 + kCopyOverrun + 1;
// The ring's first bytes again after its end, so that a match in the first half whose source
// starts near the end of the second half reads on there without a test: at least the longest
// match and its overrun. The fast loop starts in the first half only past them, when they are
// final, and copies them there.
constexpr uint32_t kMirrorBytes = 320;
static_assert(kMirrorBytes >= kFastRoom && kInflateOverrun >= kMirrorBytes);
constexpr int kLeaveFastLoop = -1;
// The fast loop used bits beyond the member's end: its symbols are decoded again with every check.
constexpr int kRedoCarefully = -2;

inline void copy_word(uint8_t* to, const uint8_t* from) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

// A copy at least 8 bytes behind in 8-byte words that may write up to kCopyOverrun bytes past
// the end: each word read is complete before it is read, as a byte-by-byte copy in order has
// it. The first five go without a test: most matches are shorter.
inline void copy_words(uint8_t* to, const uint8_t* from, uint32_t length) {
    uint8_t* const end = to + length;
    copy_word(to, from);
    copy_word(to + 8, from + 8);
    copy_word(to + 16, from + 16);
    copy_word(to + 24, from + 24);
    copy_word(to + 32, from + 32);
    to += 40;
    from += 40;
    while (to < end) {
        copy_word(to, from);
        to += 8;
        from += 8;
    }
}

// A match in the half being filled by the fast loop: words from 8 bytes behind, a repeated
// byte for distance 1, byte by byte otherwise.
inline void copy_fast_match(uint8_t* to, const uint8_t* from, uint32_t length, uint32_t distance) {
    if (distance >= 8) {
        copy_words(to, from, length);
    } else if (distance == 1) {
        const uint64_t word = uint64_t{*from} * 0x0101010101010101u;
        uint8_t* const end = to + length;
        std::memcpy(to, &word, 8);
        std::memcpy(to + 8, &word, 8);
        to += 16;
        while (to < end) {
            std::memcpy(to, &word, 8);
            to += 8;
        }
    } else {
        for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
    }
}

// Base plus extra bits of a length or distance entry (no flags set), from the bits that start
// with its code: the shifts take their counts from the entry's low bytes as they are.
inline uint32_t fast_entry_value(uint32_t entry, uint64_t bits) {
    const uint64_t coded = bits & ~(~uint64_t{0} << static_cast<uint8_t>(entry));
    return (entry >> 16) + static_cast<uint32_t>(coded >> ((entry >> 8) & 63));
}

#if WF_INFLATE_BMI2
// The same with BZHI, which takes the bits below the index in the entry's low byte.
[[gnu::target("bmi2")]] inline uint32_t fast_entry_value_bmi2(uint32_t entry, uint64_t bits) {
    const uint64_t coded = _bzhi_u64(bits, entry);
    return (entry >> 16) + static_cast<uint32_t>(coded >> ((entry >> 8) & 63));
}
#endif

struct Inflater {
    ExtractionState& state;
    InflateInput in;
    uint8_t* ring;
    uint32_t position = kWindowBytes;  // next output byte in the ring
    bool half_passed = false;          // a whole window of output has passed on
    uint64_t passed = 0;               // bytes passed on so far

    // Passes output on, held to the member's stated size: what lies past it is not passed on,
    // and the input ends there, so that the decoder stops at its next check (as explode and
    // expand stop at the stated size); the CRC check then reports the member.
    void pass_on(const uint8_t* data, uint32_t count) {
        const uint64_t room = state.stated_size - passed;
        if (count > room) {
            count = static_cast<uint32_t>(room);
            in.cut_off();
        }
        pass_to_output(state, data, count);
        passed += count;
    }
    // Ends a full half: passes it on, and goes round to the ring's start after its end.
    void next_half() {
        pass_on(ring + position - kWindowBytes, kWindowBytes);
        half_passed = true;
        if (position == kRingBytes) position = 0;
    }
    void put(uint8_t byte) {
        ring[position++] = byte;
        if ((position & kHalfMask) == 0) next_half();
    }
    // Leaves the ring's first half as a window of its own would be: each place holding the
    // last byte written at an output offset of that remainder (modulo the window's size).
    void settle_window() {
        const uint32_t in_half = position & kHalfMask;
        if (half_passed && position < kWindowBytes) {
            std::memcpy(ring + in_half, ring + kWindowBytes + in_half, kWindowBytes - in_half);
        } else {
            std::memcpy(ring, ring + kWindowBytes, in_half);
        }
    }

    void copy_match(uint32_t length, uint32_t distance);
    int stored_block();
    int copy_stored(uint32_t length);
    template <bool Bmi2>
    [[gnu::always_inline]] inline int fast_symbols(const Table& literals, const Table& distances);
    int fast_symbols_plain(const Table& literals, const Table& distances);
#if defined(__x86_64__) || defined(__i386__)
    [[gnu::target("bmi2")]] int fast_symbols_bmi2(const Table& literals, const Table& distances);
#endif
    int careful_symbols(const Table& literals, const Table& distances, bool to_block_end);
    int decode_symbols(const Table& literals, const Table& distances);
    int fixed_block();
    int read_code_lengths(const uint32_t* entries, uint8_t* lengths, unsigned literal_count,
                          unsigned total, CodeLengthCounts (&counts)[2]);
    int dynamic_block();
};

// Byte by byte in order, so that a source closer behind than the length repeats its pattern;
// the half is passed on whenever it fills.
void Inflater::copy_match(uint32_t length, uint32_t distance) {
    uint32_t source = (position - distance) & kRingMask;
    while (length > 0) {
        ring[position++] = ring[source];
        source = (source + 1) & kRingMask;
        --length;
        if ((position & kHalfMask) == 0) next_half();
    }
}

int Inflater::stored_block() {
    in.drop(in.count % 8);
    in.refill(kSymbolBits);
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
    in.save();
    const int result = copy_stored(length);
    in.load();
    return result;
}

// The rest of a stored block, straight from the archive input.
int Inflater::copy_stored(uint32_t length) {
    while (length > 0) {
        if (state.remaining_compressed <= 0) return kBadData;
        if (state.input_unread == 0 && !refill_input(state)) return kBadData;
        const auto remaining = static_cast<uint64_t>(state.remaining_compressed);
        uint32_t piece = std::min({length, static_cast<uint32_t>(state.input_unread),
                                   kWindowBytes - (position & kHalfMask)});
        if (piece > remaining) piece = static_cast<uint32_t>(remaining);
        std::memcpy(ring + position, state.input.data() + state.input_position, piece);
        state.input_position += piece;
        state.input_unread -= piece;
        state.remaining_compressed -= piece;
        state.last_byte = ring[position + piece - 1];
        position += piece;
        length -= piece;
        if ((position & kHalfMask) == 0) next_half();
    }
    return kOk;
}

// Symbols straight from the input buffer, one branch-free refill per symbol (three literals fit
// in the 56 bits it leaves, as do a length and a distance with their extra bits). Answers kOk at
// the end of the block, kBadData at an invalid code, or kLeaveFastLoop when the input or the half
// being filled comes near its end; the caller starts it only where it has room. A symbol's bits go
// by subtracting its whole entry from the bit count, whose low byte alone counts until the loop
// ends.
template <bool Bmi2>
inline int Inflater::fast_symbols(const Table& literals, const Table& distances) {
    const auto value = [](uint32_t entry, uint64_t bits) {
#if WF_INFLATE_BMI2
        if constexpr (Bmi2) return fast_entry_value_bmi2(entry, bits);
#endif
        return fast_entry_value(entry, bits);
    };
    const uint32_t half_end = (position | kHalfMask) + 1;
    if (position < kWindowBytes) std::memcpy(ring + kRingBytes, ring, kMirrorBytes);
    const uint32_t fast_end = half_end - kFastRoom;
    const uint32_t* const literal_entries = literals.entries;
    const uint32_t* const distance_entries = distances.entries;
    uint8_t* const out = ring;
    // A copy in a local, which the output stores cannot alias. The loop may read on past the
    // member's end while the buffer has bytes there, so that a small member is not left to the
    // careful loop: when it used bits from there after all (a damaged stream), it is undone.
    InflateInput input = in;
    uint64_t& bits = input.bits;
    unsigned& count = input.count;
    uint32_t at = position;
    int result = kLeaveFastLoop;
    // Each symbol's entry is looked up before the refill that precedes its use: the refill
    // leaves the low bits as they are, and the input's bits behind `count` are already there.
    // A first-level entry may be a link, resolved where it is not a literal.
    input.refill_wide_low_count();
    uint32_t entry = literal_entries[bits & kLiteralMask];
    while (input.can_refill_past_end() && at < fast_end) {
        input.refill_wide_low_count();
        if (entry & kLiteralFlag) {
            bits >>= entry & 63;
            count -= entry;
            out[at++] = static_cast<uint8_t>(entry >> 16);
            entry = literal_entries[bits & kLiteralMask];
            if (!(entry & kLiteralFlag)) continue;
            bits >>= entry & 63;
            count -= entry;
            out[at++] = static_cast<uint8_t>(entry >> 16);
            entry = literal_entries[bits & kLiteralMask];
            if (!(entry & kLiteralFlag)) continue;
            bits >>= entry & 63;
            count -= entry;
            out[at++] = static_cast<uint8_t>(entry >> 16);
            entry = literal_entries[bits & kLiteralMask];
            continue;
        }
        if (entry & kSpecialFlag) {
            if (entry & kLinkFlag) entry = linked_entry(literal_entries, entry, bits);
            if (entry & kLiteralFlag) {
                bits >>= entry & 63;
                count -= entry;
                out[at++] = static_cast<uint8_t>(entry >> 16);
                entry = literal_entries[bits & kLiteralMask];
                continue;
            }
            if (entry & kSpecialFlag) {
                // An end of block or an invalid code: its bits are its code's.
                bits >>= entry & 63;
                count -= entry;
                result = entry & kEndOfBlockFlag ? kOk : kBadData;
                break;
            }
        }
        const uint32_t length = value(entry, bits);
        bits >>= entry & 63;
        count -= entry;
        entry = distance_entries[bits & kDistanceMask];
        if (entry & kSpecialFlag) {
            if (entry & kLinkFlag) entry = linked_entry(distance_entries, entry, bits);
            if (entry & kSpecialFlag) {
                result = kBadData;
                break;
            }
        }
        const uint32_t distance = value(entry, bits);
        bits >>= entry & 63;
        count -= entry;
        entry = literal_entries[bits & kLiteralMask];
        // A source before the ring's start lies in the second half (only from the first half,
        // at least kMirrorBytes behind), and one that goes on past the ring's end reads the
        // mirror of its first bytes.
        copy_fast_match(out + at, out + ((at - distance) & kRingMask), length, distance);
        at += length;
    }
    count &= 0xFF;
    if (!input.settle_at_member_end()) return kRedoCarefully;  // `in` and `position` as they were
    in = input;
    position = at;
    return result;
}

int Inflater::fast_symbols_plain(const Table& literals, const Table& distances) {
    return fast_symbols<false>(literals, distances);
}

#if defined(__x86_64__) || defined(__i386__)
// The same loop with BMI2's shifts and bit extraction, which take their counts from any
// register: fewer instructions per symbol.
int Inflater::fast_symbols_bmi2(const Table& literals, const Table& distances) {
    return fast_symbols<true>(literals, distances);
}

bool has_bmi2() {
    static const bool supported = __builtin_cpu_supports("bmi2");
    return supported;
}
#endif

// Whether the fast loop may run: 8 bytes of input, room for a longest match in the half, and in
// the first half only past its mirrored bytes.
inline bool fast_loop_fits(const InflateInput& input, uint32_t position) {
    return input.can_refill_past_end() && ((position | kHalfMask) + 1) - position > kFastRoom &&
           position >= kMirrorBytes;
}

// Symbols with every check, near the end of the input or of the half: at least one (the fast loop
// may have left without one), then until the fast loop fits again (kLeaveFastLoop) or, with
// `to_block_end`, until the block ends. The bit reader and the output
// position are kept in locals, which the output's byte stores cannot alias, and handed back around
// every call that uses them.
int Inflater::careful_symbols(const Table& literals, const Table& distances, bool to_block_end) {
    InflateInput input = in;
    uint32_t at = position;
    uint8_t* const out = ring;
    int result = kLeaveFastLoop;
    do {
        input.refill(kSymbolBits);
        uint32_t entry = lookup(literals.entries, kLiteralMask, input.bits);
        input.drop(code_length(entry));
        if (input.overrun()) {
            result = kBadData;
            break;
        }
        if (entry & kLiteralFlag) {
            out[at++] = static_cast<uint8_t>(entry >> 16);
            if ((at & kHalfMask) == 0) {
                in = input;
                position = at;
                next_half();
                input = in;
                at = position;
            }
            continue;
        }
        if (entry & kSpecialFlag) {
            result = entry & kEndOfBlockFlag ? kOk : kBadData;
            break;
        }
        const uint32_t length = (entry >> 16) + input.take(drop_bits(entry) - code_length(entry));
        entry = lookup(distances.entries, kDistanceMask, input.bits);
        input.drop(code_length(entry));
        if (entry & kSpecialFlag) {
            result = kBadData;
            break;
        }
        const uint32_t distance = (entry >> 16) + input.take(drop_bits(entry) - code_length(entry));
        if (input.overrun()) {
            result = kBadData;
            break;
        }
        in = input;
        position = at;
        copy_match(length, distance);
        input = in;
        at = position;
    } while (to_block_end || !fast_loop_fits(input, at));
    in = input;
    position = at;
    return result;
}

int Inflater::decode_symbols(const Table& literals, const Table& distances) {
    for (;;) {
        // Tested here, not in the fast loop's own function: near a member's end each symbol
        // would otherwise pay for its call.
        if (fast_loop_fits(in, position)) {
#if defined(__x86_64__) || defined(__i386__)
            const int fast = has_bmi2() ? fast_symbols_bmi2(literals, distances)
                                        : fast_symbols_plain(literals, distances);
#else
            const int fast = fast_symbols_plain(literals, distances);
#endif
            if (fast == kRedoCarefully) return careful_symbols(literals, distances, true);
            if (fast != kLeaveFastLoop) return fast;
        }
        const int careful = careful_symbols(literals, distances, false);
        if (careful != kLeaveFastLoop) return careful;
    }
}

// The fixed codes' tables, built once.
struct FixedTables {
    std::array<uint32_t, 1u << kLiteralLookupBits> literal_entries;
    std::array<uint32_t, 1u << kDistanceLookupBits> distance_entries;
    Table literals{literal_entries.data(), literal_entries.size()};
    Table distances{distance_entries.data(), distance_entries.size()};

    FixedTables() {
        std::array<uint8_t, 288> lengths;
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        build_table(lengths.data(), 288, kLiteralSymbols.data(), kLiteralLookupBits, literals);
        std::fill(lengths.begin(), lengths.begin() + 30, 5);
        // Incomplete: distance codes 30 and 31 decode as invalid.
        build_table(lengths.data(), 30, kDistanceSymbols.data(), kDistanceLookupBits, distances,
                    true);
    }
};

int Inflater::fixed_block() {
    static const FixedTables tables;
    return decode_symbols(tables.literals, tables.distances);
}

// The code lengths of a dynamic block's two codes, `total` of them, into `lengths`. A refill
// leaves room for a code length's longest code with its extra bits (7 + 7). The bits are
// checked once at the end: a decoder that has used bits beyond the member's end goes on using
// them, so an overrun anywhere in the list is still one there.
int Inflater::read_code_lengths(const uint32_t* entries, uint8_t* lengths, unsigned literal_count,
                                unsigned total, CodeLengthCounts (&counts)[2]) {
    constexpr uint32_t kCodeLengthMask = (1u << kCodeLengthLookupBits) - 1;
    // A copy in a local, which the stores into `lengths` cannot alias.
    InflateInput input = in;
    int result = kOk;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        if (input.count < 14) input.refill(kSymbolBits);
        const uint32_t entry = entries[input.bits & kCodeLengthMask];
        input.drop(code_length(entry));
        if (!(entry & kLiteralFlag)) {
            result = kBadData;
            break;
        }
        const unsigned symbol = entry >> 16;
        if (symbol < 16) {
            ++counts[i >= literal_count ? 1 : 0][symbol];
            lengths[i++] = static_cast<uint8_t>(symbol);
            previous = symbol;
            continue;
        }
        unsigned repeat;
        if (symbol == 16) {
            repeat = 3 + input.take(2);
        } else {
            repeat = symbol == 17 ? 3 + input.take(3) : 11 + input.take(7);
            previous = 0;
        }
        if (i + repeat > total) {
            result = kBadData;
            break;
        }
        std::memset(lengths + i, static_cast<int>(previous), repeat);
        // A run may go on from the literal/length code's lengths into the distance code's.
        const unsigned literal_part = i < literal_count ? std::min(repeat, literal_count - i) : 0;
        counts[0][previous] += literal_part;
        counts[1][previous] += repeat - literal_part;
        i += repeat;
    }
    if (input.overrun()) result = kBadData;
    in = input;
    return result;
}

int Inflater::dynamic_block() {
    in.refill(kSymbolBits);
    unsigned literal_count = in.take(5) + 257;
    unsigned distance_count = in.take(5) + 1;
    unsigned code_length_count = in.take(4) + 4;
    if (in.overrun() || literal_count > 286 || distance_count > 30) return kBadData;

    std::array<uint8_t, 19> code_length_lengths{};
    for (unsigned i = 0; i < code_length_count; ++i) {
        if (in.count < 3) in.refill(kSymbolBits);
        code_length_lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.take(3));
    }
    if (in.overrun()) return kBadData;
    std::array<uint32_t, kCodeLengthEntries> code_length_entries;
    Table code_lengths{code_length_entries.data(), code_length_entries.size()};
    TableResult built = build_table(code_length_lengths.data(), 19, kCodeLengthSymbols.data(),
                                    kCodeLengthLookupBits, code_lengths);
    if (built != TableResult::complete) return static_cast<int>(built);

    // Literal/length and distance code lengths form one list.
    std::array<uint8_t, 286 + 30> lengths;  // every one of `total` is set below
    const unsigned total = literal_count + distance_count;
    // Each code's lengths counted as they are read: no pass over them to count.
    CodeLengthCounts counts[2] = {};
    if (read_code_lengths(code_length_entries.data(), lengths.data(), literal_count, total,
                          counts) != kOk)
        return kBadData;

    std::array<uint32_t, kLiteralEntries> literal_entries;
    Table literals{literal_entries.data(), literal_entries.size()};
    built = build_table(lengths.data(), literal_count, kLiteralSymbols.data(), kLiteralLookupBits,
                        literals, false, &counts[0]);
    if (built == TableResult::incomplete) state.output->print_error(" incomplete literal tree\n");
    if (built != TableResult::complete) return static_cast<int>(built);
    std::array<uint32_t, kDistanceEntries> distance_entries;
    Table distances{distance_entries.data(), distance_entries.size()};
    built = build_table(lengths.data() + literal_count, distance_count, kDistanceSymbols.data(),
                        kDistanceLookupBits, distances, false, &counts[1]);
    if (built == TableResult::incomplete) state.output->print_error(" incomplete distance tree\n");
    if (built != TableResult::complete) return static_cast<int>(built);
    return decode_symbols(literals, distances);
}

}  // namespace

int inflate_member(ExtractionState& state) {
    Inflater inflater{state, InflateInput{state}, state.work->inflate_ring};
    int result = kOk;
    for (bool last = false; !last && result == kOk;) {
        InflateInput& in = inflater.in;
        in.refill(kSymbolBits);
        last = in.take(1) != 0;
        uint32_t type = in.take(2);
        if (in.overrun()) {
            result = kBadData;
            break;
        }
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
    }
    inflater.in.save();
    if (result == kOk)
        inflater.pass_on(inflater.ring + (inflater.position & ~kHalfMask),
                         inflater.position & kHalfMask);
    inflater.settle_window();
    return result;
}

}  // namespace wf
