// Canonical prefix codes: the codes in canonical order and the sizing of multi-level lookup
// tables, which inflate and explode share, and the table of DecodingEntry that explode decodes
// with (inflate builds entries of its own from the same order and sizes).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wf {

// One lookup entry. `operation`:
//   0 to 13   a length or distance code: `value` is its base, this many extra bits follow;
//   15        end of block;
//   16        a literal: `value` is the byte;
//   17 to 32  a link: `value` is the index of a sub-table indexed by (operation - 16) more bits;
//   99        an invalid code.
// `bits` is the number of bits the code occupies at this level.
struct DecodingEntry {
    uint8_t operation = 99;
    uint8_t bits = 0;
    uint16_t value = 0;
};

constexpr uint8_t kEndOfBlock = 15;
constexpr uint8_t kLiteral = 16;
constexpr uint8_t kInvalidCode = 99;
constexpr unsigned kMaxCodeLength = 16;
constexpr unsigned kMaxSymbols = 288;

// The first level holds 1 << lookup_bits entries at index 0; sub-tables follow in the same block.
struct DecodingTable {
    std::vector<DecodingEntry> entries;
    unsigned lookup_bits = 0;
};

enum class TableResult { complete = 0, incomplete = 1, over_subscribed = 2, no_memory = 3 };

// A code-length list in canonical order (RFC 1951, 3.2.2): the codes of each length, the
// symbols sorted by code length and then by symbol, and whether code space is left over.
struct CanonicalCode {
    std::array<unsigned, kMaxCodeLength + 1> counts{};  // counts[0] is not used
    std::array<uint16_t, kMaxSymbols> symbols;          // the first `coded` have a code
    unsigned coded = 0;                                 // symbols with a code
    unsigned shortest = 0;
    unsigned longest = 0;     // 0: no codes at all
    bool incomplete = false;  // code space left over and the longest code longer than 1 bit
};

// Orders `count` code lengths (at most kMaxSymbols). False when a length is over 16 or more
// codes of some length are used than the code space left allows (over-subscribed).
bool order_canonical_code(const uint8_t* lengths, unsigned count, CanonicalCode& code);
// The same with `code.counts` already counted by the caller (none of the lengths over 16).
bool order_counted_code(const uint8_t* lengths, unsigned count, CanonicalCode& code);

// Steps a bit-reversed canonical code of `length` bits to the next code: the ones above its
// highest zero bit are cleared and that bit is set (the reversed form of adding 1); 0 after the
// last code. Inline: the table builders step once per symbol.
inline uint32_t next_reversed_code(uint32_t code, unsigned length) {
    const uint32_t zeros = ~code & ((1u << length) - 1);
    if (zeros == 0) return 0;
    const uint32_t bit = uint32_t{1} << std::bit_width(zeros >> 1);
    return (code & (bit - 1)) | bit;
}

// Index bits of the sub-table that a code of `length` bits (beyond the `root` bits of the first
// level) opens: grown until the codes still to come (`remaining` per length) fill it, or up to
// the longest code.
unsigned sub_table_bits(const std::array<unsigned, kMaxCodeLength + 1>& remaining, unsigned length,
                        unsigned root, unsigned longest);

// The most entries that build tables for a complete code of up to `symbols` symbols, none longer
// than `longest` bits, with a first level of `root` bits: what zlib's "enough" program counts for
// its inflate tables, for the same sub-table sizing. Codes are laid out in canonical order, so
// the sub-tables take the long codes in order of length, and each one is as wide as its longest
// code reaches (sub_table_bits stops where its codes fill it). With m the longest code of the
// last sub-table, its codes and those of the K - 1 before it cost at least m - root + 1 + X
// symbols and give X + 2^(m - root) entries, X being the sum of the earlier sub-tables' sizes
// (each a power of two from 2 to 2^(m - root)); the first level's unused slots take one code per
// bit of 2^root - K. The most is found over m and K, with the largest X the symbols allow.
constexpr std::size_t most_table_entries(unsigned symbols, unsigned root, unsigned longest) {
    std::size_t most = std::size_t{1} << root;
    for (unsigned m = root + 1; m <= longest; ++m) {
        const std::size_t last = std::size_t{1} << (m - root);
        for (std::size_t k = 1; k <= symbols && k <= (std::size_t{1} << root); ++k) {
            const std::size_t fixed =
                (m - root + 1) +
                static_cast<std::size_t>(std::popcount((std::size_t{1} << root) - k));
            std::size_t terms = k - 1;
            if (symbols < fixed || symbols - fixed < 2 * terms) continue;
            std::size_t budget = symbols - fixed;
            std::size_t earlier = 0;
            // The largest sizes first, each as often as leaves 2 symbols for every later one.
            for (std::size_t size = last; size >= 4; size /= 2) {
                const std::size_t count = std::min(terms, (budget - 2 * terms) / (size - 2));
                earlier += count * size;
                budget -= count * size;
                terms -= count;
            }
            earlier += 2 * terms;
            most = std::max(most, (std::size_t{1} << root) + earlier + last);
        }
    }
    return most;
}

// Builds the table for `count` code lengths (0 = unused symbol, at most 16 bits). Symbols below
// `simple` decode directly (below 256 as literals, the others as end of block); a symbol s from
// `simple` on takes base[s - simple] and extra[s - simple]. `lookup_bits` is the wanted
// first-level width and comes back as the one used. An incomplete table is still built (its
// unused codes decode as invalid); on over-subscription or no memory the table is left empty.
TableResult build_decoding_table(const uint8_t* lengths, unsigned count, unsigned simple,
                                 const uint16_t* base, const uint8_t* extra, unsigned& lookup_bits,
                                 DecodingTable& table);

void free_decoding_table(DecodingTable& table);

// Finds the entry for the code in the low bits of `bits` (least significant bit first),
// following links; `consumed` receives the code's full length. `bits` must hold at least the
// table's longest code. Explode passes its bits complemented, as its codes are sent inverted.
inline const DecodingEntry& find_entry(const DecodingTable& table, uint64_t bits,
                                       unsigned& consumed) {
    const DecodingEntry* entry = &table.entries[bits & ((1u << table.lookup_bits) - 1)];
    consumed = 0;
    while (entry->operation > kLiteral && entry->operation != kInvalidCode) {
        consumed += entry->bits;
        unsigned width = entry->operation - kLiteral;
        entry = &table.entries[entry->value + ((bits >> consumed) & ((1u << width) - 1))];
    }
    consumed += entry->bits;
    return *entry;
}

}  // namespace wf
