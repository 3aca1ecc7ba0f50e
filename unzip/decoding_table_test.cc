/*
 * Checks build_decoding_table and find_entry against canonical codes worked out by a separate,
 * slower method. The main helper gives one list of code lengths to both, then looks up each
 * symbol's bit-reversed code and expects the symbol, its length and its kind back. Short lists
 * then pin down the result values, the bases of long symbols and the lookup width, which the
 * builder changes in place and which is therefore set before each build.
 */
#include "unzip/decoding_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace wf {
namespace {

// Reverses the low `length` bits: codes are sent most significant bit first.
uint32_t reversed(uint32_t code, unsigned length) {
    uint32_t out = 0;
    // Bit i moves to position length - 1 - i: 110 with length 3 becomes 011.
    for (unsigned i = 0; i < length; ++i) out |= ((code >> i) & 1u) << (length - 1 - i);
    return out;
}

// Canonical codes of RFC 1951 section 3.2.2, computed the slow way.
std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& lengths) {
    unsigned counts[17] = {};
    for (uint8_t length : lengths) ++counts[length];
    // Symbols of length 0 have no code; their count would otherwise shift the first code of each
    // length.
    counts[0] = 0;
    uint32_t next[17] = {};
    uint32_t code = 0;
    for (unsigned bits = 1; bits <= 16; ++bits) {
        // The first code of a length is the one after the last shorter code, with a 0 appended.
        // Lengths {1, 2, 3, 3} give 0, (0 + 1) << 1 = 2 and (2 + 1) << 1 = 6, in binary 0, 10 and
        // 110.
        code = (code + counts[bits - 1]) << 1;
        next[bits] = code;
    }
    // Symbols of length 0 keep code 0, which a real symbol can also have, so callers must test the
    // length.
    std::vector<uint32_t> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

void expect_every_code_decodes(const std::vector<uint8_t>& lengths, unsigned lookup) {
    DecodingTable table;
    unsigned bits = lookup;
    auto result =
        build_decoding_table(lengths.data(), static_cast<unsigned>(lengths.size()),
                             static_cast<unsigned>(lengths.size()), nullptr, nullptr, bits, table);
    ASSERT_EQ(result, TableResult::complete);
    std::vector<uint32_t> codes = canonical_codes(lengths);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (!lengths[s]) continue;
        unsigned consumed;
        // Random-looking bits above the code must not change the answer.
        uint64_t input = reversed(codes[s], lengths[s]) | (0xA5A5A5A5ull << lengths[s]);
        const DecodingEntry& entry = find_entry(table, input, consumed);
        EXPECT_EQ(consumed, lengths[s]) << s;
        EXPECT_EQ(entry.value, s) << s;
        // All symbols are passed as simple, so those from 257 up also come back as end of block,
        // not as lengths.
        EXPECT_EQ(entry.operation, s < 256 ? kLiteral : kEndOfBlock) << s;
    }
}

TEST(BuildDecodingTable, DecodesCompleteCodesThroughSubTables) {
    std::vector<uint8_t> fixed(288);
    for (unsigned s = 0; s < 288; ++s) fixed[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    // With 7 lookup bits the codes of 8 and 9 bits need a sub-table; with 9 the first level holds
    // them all.
    expect_every_code_decodes(fixed, 7);
    expect_every_code_decodes(fixed, 9);
    // Lengths up to 16, far beyond the first level.
    std::vector<uint8_t> deep = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16};
    expect_every_code_decodes(deep, 7);
    expect_every_code_decodes(deep, 2);
}

TEST(BuildDecodingTable, LookupBitsFollowTheCodeLengths) {
    DecodingTable table;
    std::vector<uint8_t> lengths = {3, 3, 3, 3, 3, 3, 3, 3};
    unsigned bits = 9;
    build_decoding_table(lengths.data(), 8, 8, nullptr, nullptr, bits, table);
    EXPECT_EQ(bits, 3u);  // lowered to the longest code
    bits = 1;
    build_decoding_table(lengths.data(), 8, 8, nullptr, nullptr, bits, table);
    EXPECT_EQ(bits, 3u);  // raised to the shortest code
}

TEST(BuildDecodingTable, Results) {
    // A code of n bits takes 1/2^n of the code space. {1, 2} fills 3/4 and is incomplete, {1, 1,
    // 1} fills 3/2 and is over-subscribed; an empty list and a single one-bit code count as
    // complete although they leave space.
    struct Case {
        std::vector<uint8_t> lengths;
        TableResult result;
    } cases[] = {
        {{0, 0, 0}, TableResult::complete},  // empty
        {{1, 0}, TableResult::complete},     // one code of one bit
        {{1, 1}, TableResult::complete},
        {{1, 2}, TableResult::incomplete},  // space left, longest above 1
        {{2, 2, 2}, TableResult::incomplete},
        {{1, 1, 1}, TableResult::over_subscribed},
        {{2, 2, 2, 2, 2}, TableResult::over_subscribed},
        {{17, 1}, TableResult::over_subscribed},  // no such length
    };
    for (const Case& c : cases) {
        DecodingTable table;
        unsigned bits = 7;
        EXPECT_EQ(build_decoding_table(c.lengths.data(), static_cast<unsigned>(c.lengths.size()), 0,
                                       nullptr, nullptr, bits, table),
                  c.result);
    }
}

TEST(BuildDecodingTable, UnusedCodesAndBasesOfLongSymbols) {
    // Symbols 0 and 1 simple, 2 and 3 take base and extra bits; code "11" is unused.
    std::vector<uint8_t> lengths = {2, 2, 2, 0};
    // Indexed by symbol minus the 2 simple ones, so symbol 2 gets base 100 and 5 extra bits.
    // Symbol 3 has length 0, so its 200 and 99 must not turn up.
    const uint16_t base[] = {100, 200};
    const uint8_t extra[] = {5, 99};
    DecodingTable table;
    unsigned bits = 7;
    // An incomplete code still leaves a usable table, which the lookups below rely on.
    ASSERT_EQ(build_decoding_table(lengths.data(), 4, 2, base, extra, bits, table),
              TableResult::incomplete);
    unsigned consumed;
    EXPECT_EQ(find_entry(table, reversed(2, 2), consumed).value, 100);
    EXPECT_EQ(find_entry(table, reversed(2, 2), consumed).operation, 5);
    EXPECT_EQ(find_entry(table, reversed(3, 2), consumed).operation, kInvalidCode);
    // Explode reads its codes complemented.
    EXPECT_EQ(find_entry(table, ~uint64_t{reversed(0, 2)}, consumed).value, 0);
    free_decoding_table(table);
    EXPECT_TRUE(table.entries.empty());
}

}  // namespace
}  // namespace wf
