/*
 * Turns a list of code lengths into a lookup table for a canonical prefix code. The lengths are
 * counted and checked for overlong or over-subscribed codes, and the coded symbols are then sorted
 * by length and symbol. The table builder walks that order once, stepping a bit-reversed code
 * along with it. Short codes fill repeated slots of the first level, and longer ones go into
 * sub-tables appended to the same vector and reached by index. Every failure to build leaves the
 * table empty.
 */
#include "unzip/decoding_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace wf {

namespace {

constexpr std::size_t kMaxEntries = 65536;  // sub-table links are 16-bit indices

// Without base and extra arrays, a symbol from `simple` on keeps the default operation and so
// decodes as invalid.
DecodingEntry symbol_entry(unsigned symbol, unsigned simple, const uint16_t* base,
                           const uint8_t* extra, unsigned bits) {
    DecodingEntry entry;
    entry.bits = static_cast<uint8_t>(bits);
    if (symbol < simple) {
        entry.operation = symbol < 256 ? kLiteral : kEndOfBlock;
        entry.value = static_cast<uint16_t>(symbol);
    } else if (base != nullptr && extra != nullptr) {
        entry.operation = extra[symbol - simple];
        entry.value = base[symbol - simple];
    }
    return entry;
}

}  // namespace

namespace {

// Eight code lengths as one word, in the order of their symbols.
uint64_t length_word(const uint8_t* lengths) {
    uint64_t word;
    // Copied because `lengths` need not be aligned for a 64-bit read. Byte order does not matter,
    // since callers only look for nonzero or overlong bytes.
    std::memcpy(&word, lengths, 8);
    return word;
}

// Whether a byte of the word is above kMaxCodeLength: adding 111 sets a byte's top bit from 17
// on (a carry out of a byte only comes from one whose top bit is set already).
bool has_overlong_length(uint64_t word) {
    static_assert(kMaxCodeLength == 16);
    // The word itself is or-ed in for bytes whose sum wraps: 0x91 + 0x6F leaves 0x00, with the top
    // bit lost.
    return ((word + 0x6F6F6F6F6F6F6F6Fu) | word) & 0x8080808080808080u;
}

}  // namespace

bool order_canonical_code(const uint8_t* lengths, unsigned count, CanonicalCode& code) {
    // Most symbols of a small code have no code at all and come in runs: eight lengths at a time,
    // a word of zeros skipped whole.
    code.counts.fill(0);
    // Rounded down to a multiple of 8, since a word read over the last few lengths would pass the
    // end of the list: 30 lengths give three words and six single steps.
    const unsigned whole = count & ~7u;
    for (unsigned symbol = 0; symbol < whole; symbol += 8) {
        const uint64_t word = length_word(lengths + symbol);
        if (word == 0) continue;
        // Must come before the counting, where each length is an index into the 17 counts.
        if (has_overlong_length(word)) return false;
        for (unsigned i = 0; i < 8; ++i) ++code.counts[lengths[symbol + i]];
    }
    for (unsigned symbol = whole; symbol < count; ++symbol) {
        if (lengths[symbol] > kMaxCodeLength) return false;
        ++code.counts[lengths[symbol]];
    }
    return order_counted_code(lengths, count, code);
}

bool order_counted_code(const uint8_t* lengths, unsigned count, CanonicalCode& code) {
    code.counts[0] = 0;
    const unsigned whole = count & ~7u;
    code.longest = kMaxCodeLength;
    while (code.longest > 0 && code.counts[code.longest] == 0) --code.longest;
    code.coded = 0;
    code.incomplete = false;
    // Without this exit the search for the shortest length would find no nonzero count to stop at.
    if (code.longest == 0) return true;
    code.shortest = 1;
    while (code.counts[code.shortest] == 0) ++code.shortest;

    // Free codes at each length, doubling with every added bit. Lengths 1, 2, 2 give 1, then 0:
    // complete. Three codes of length 1 give 2 - 3 = -1: over-subscribed.
    int space_left = 1;
    for (unsigned length = 1; length <= code.longest; ++length) {
        space_left = (space_left << 1) - static_cast<int>(code.counts[length]);
        if (space_left < 0) return false;
    }
    code.incomplete = space_left > 0 && code.longest > 1;

    // The symbols of each word with a code are placed without a branch, those without a code
    // behind the others; the first `coded` are the code's.
    std::array<unsigned, kMaxCodeLength + 1> offsets;
    // Each length starts where the shorter ones end. Lengths 2, 0, 1, 2 give offsets 0 for length
    // 1, 1 for length 2 and 3 for no code, so the symbols come out as 2, 0, 3, then the uncoded 1.
    offsets[1] = 0;
    for (unsigned length = 1; length < kMaxCodeLength; ++length)
        offsets[length + 1] = offsets[length] + code.counts[length];
    code.coded = offsets[kMaxCodeLength] + code.counts[kMaxCodeLength];
    offsets[0] = code.coded;
    for (unsigned symbol = 0; symbol < whole; symbol += 8) {
        if (length_word(lengths + symbol) == 0) continue;
        for (unsigned i = symbol; i < symbol + 8; ++i)
            code.symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
    }
    for (unsigned symbol = whole; symbol < count; ++symbol)
        code.symbols[offsets[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    return true;
}

// `remaining` must still include the code that opens the sub-table. With root 9, longest 12 and 1,
// 1 and 2 codes left of 10, 11 and 12 bits, the width grows from 1 to 3, and the codes fill 4 + 2
// + 1 + 1 = 8 entries.
unsigned sub_table_bits(const std::array<unsigned, kMaxCodeLength + 1>& remaining, unsigned length,
                        unsigned root, unsigned longest) {
    unsigned bits = length - root;
    int left = 1 << bits;
    while (bits + root < longest) {
        left -= static_cast<int>(remaining[bits + root]);
        if (left <= 0) break;
        ++bits;
        left <<= 1;
    }
    return bits;
}

TableResult build_decoding_table(const uint8_t* lengths, unsigned count, unsigned simple,
                                 const uint16_t* base, const uint8_t* extra, unsigned& lookup_bits,
                                 DecodingTable& table) {
    free_decoding_table(table);
    // Checked first because the sorted symbols go into an array of fixed size.
    if (count > kMaxSymbols) return TableResult::over_subscribed;

    CanonicalCode canonical;
    if (!order_canonical_code(lengths, count, canonical)) return TableResult::over_subscribed;
    const unsigned longest = canonical.longest;
    try {
        if (longest == 0) {
            // No codes at all: one entry that decodes as invalid.
            table.entries.assign(1, DecodingEntry{});
            table.lookup_bits = lookup_bits = 0;
            return TableResult::complete;
        }
        // At least the shortest code and at most the longest: a wanted 7 becomes 5 when no code is
        // longer than 5 bits.
        const unsigned root = std::min(std::max(lookup_bits, canonical.shortest), longest);

        const uint32_t root_mask = (1u << root) - 1;
        table.entries.assign(std::size_t{1} << root,
                             DecodingEntry{kInvalidCode, static_cast<uint8_t>(root), 0});
        std::array<unsigned, kMaxCodeLength + 1> remaining = canonical.counts;
        uint32_t code = 0;  // bit-reversed, so that it indexes the tables directly
        // No masked prefix has this value, so the first long code always opens a sub-table.
        uint32_t current_prefix = ~0u;
        std::size_t sub_start = 0;
        unsigned sub_bits = 0;
        for (unsigned i = 0; i < canonical.coded; ++i) {
            unsigned symbol = canonical.symbols[i];
            unsigned length = lengths[symbol];
            if (length <= root) {
                DecodingEntry entry = symbol_entry(symbol, simple, base, extra, length);
                // Bits above the code belong to whatever follows it, so every such slot gets the
                // entry: code 1 of 2 bits with a root of 3 fills slots 1 and 5.
                for (uint32_t index = code; index <= root_mask; index += 1u << length)
                    table.entries[index] = entry;
            } else {
                uint32_t prefix = code & root_mask;
                // Canonical order keeps codes with the same first `root` bits together, so one
                // open sub-table is enough.
                if (prefix != current_prefix) {
                    sub_bits = sub_table_bits(remaining, length, root, longest);
                    sub_start = table.entries.size();
                    if (sub_start + (std::size_t{1} << sub_bits) > kMaxEntries) {
                        free_decoding_table(table);
                        return TableResult::no_memory;
                    }
                    table.entries.resize(
                        sub_start + (std::size_t{1} << sub_bits),
                        DecodingEntry{kInvalidCode, static_cast<uint8_t>(sub_bits), 0});
                    // The link consumes `root` bits, and its operation tells find_entry how many
                    // more to index with.
                    table.entries[prefix] =
                        DecodingEntry{static_cast<uint8_t>(kLiteral + sub_bits),
                                      static_cast<uint8_t>(root), static_cast<uint16_t>(sub_start)};
                    current_prefix = prefix;
                }
                DecodingEntry entry = symbol_entry(symbol, simple, base, extra, length - root);
                for (uint32_t index = code >> root; index < (1u << sub_bits);
                     index += 1u << (length - root))
                    table.entries[sub_start + index] = entry;
            }
            // Only after the code is placed, as sub_table_bits counts the current code too.
            --remaining[length];
            // Moving to a longer length needs no shift: the zeros appended to a canonical code are
            // high bits in reversed form.
            code = next_reversed_code(code, length);
        }
        table.lookup_bits = lookup_bits = root;
        return canonical.incomplete ? TableResult::incomplete : TableResult::complete;
    } catch (const std::bad_alloc&) {
        free_decoding_table(table);
        return TableResult::no_memory;
    }
}

void free_decoding_table(DecodingTable& table) {
    // Clearing alone would keep the vector's capacity.
    table.entries.clear();
    table.entries.shrink_to_fit();
    table.lookup_bits = 0;
}

}  // namespace wf
