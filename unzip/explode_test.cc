/*
 * Tests the explode decoder on archive fixtures, on streams built here and on hand-written bytes.
 * ImplodeWriter encodes literals and matches while keeping the output they stand for, so a test
 * writes symbols, calls run and compares the two. The parameterized tests repeat this for the four
 * combinations of dictionary size and literal tree. The last tests feed raw bytes to
 * explode_member and read_code_lengths to check result codes and run expansion.
 */
#include "unzip/explode.h"

#include <gtest/gtest.h>

#include "unzip/method_test_support.h"

namespace wf {
namespace {

using testing::BitWriter;
using testing::FixtureCase;
using testing::MethodHarness;

class ExplodeFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ExplodeFixture, DecodesToItsInput) { testing::expect_fixture_decodes(GetParam()); }

// Every variant; rep_ holds long and maximum-length matches across many window wraps, min_ the
// shortest matches, zeros_ matches that reach back before the first byte.
const FixtureCase kFixtures[] = {
    {"implode4.zip", "TEXT.TXT", "TEXT.TXT"},
    {"implode4.zip", "BINARY.BIN", "BINARY.BIN"},
    {"implode4.zip", "EMPTY.DAT", "EMPTY.DAT"},
    {"implode4.zip", "ONE.BIN", "ONE.BIN"},
    {"implode4lit.zip", "TEXT.TXT", "TEXT.TXT"},
    {"implode4lit.zip", "BINARY.BIN", "BINARY.BIN"},
    {"implode4lit.zip", "EMPTY.DAT", "EMPTY.DAT"},
    {"implode4lit.zip", "ONE.BIN", "ONE.BIN"},
    {"implode8.zip", "TEXT.TXT", "TEXT.TXT"},
    {"implode8.zip", "BINARY.BIN", "BINARY.BIN"},
    {"implode8.zip", "EMPTY.DAT", "EMPTY.DAT"},
    {"implode8.zip", "ONE.BIN", "ONE.BIN"},
    {"implode8lit.zip", "TEXT.TXT", "TEXT.TXT"},
    {"implode8lit.zip", "BINARY.BIN", "BINARY.BIN"},
    {"implode8lit.zip", "EMPTY.DAT", "EMPTY.DAT"},
    {"implode8lit.zip", "ONE.BIN", "ONE.BIN"},
    {"rep_implode4.zip", "Repeat.Dat", "REPEAT.DAT"},
    {"rep_implode4lit.zip", "Repeat.Dat", "REPEAT.DAT"},
    {"rep_implode8.zip", "Repeat.Dat", "REPEAT.DAT"},
    {"rep_implode8lit.zip", "Repeat.Dat", "REPEAT.DAT"},
    {"min_implode4.zip", "BINARY.BIN", "BINARY.BIN"},
    {"min_implode4lit.zip", "TEXT.TXT", "TEXT.TXT"},
    {"min_implode8.zip", "TEXT.TXT", "TEXT.TXT"},
    {"min_implode8lit.zip", "BINARY.BIN", "BINARY.BIN"},
    {"zeros_implode4.zip", "ZEROS.BIN", "zeros/IMPLODE4.BIN"},
    {"zeros_implode4lit.zip", "ZEROS.BIN", "zeros/IMPLODE4LIT.BIN"},
    {"zeros_implode8.zip", "ZEROS.BIN", "zeros/IMPLODE8.BIN"},
    {"zeros_implode8lit.zip", "ZEROS.BIN", "zeros/IMPLODE8LIT.BIN"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, ExplodeFixture, ::testing::ValuesIn(kFixtures));

// Writes an imploded stream with flat trees (every length and distance code 6 bits, every
// literal code 8 bits), so that symbol s is sent as the complement of s, and keeps the output
// the stream stands for.
class ImplodeWriter {
  public:
    explicit ImplodeWriter(uint16_t flags)
        : flags_(flags), large_(flags & 2), literal_tree_(flags & 4) {
        if (literal_tree_) {
            // The count is sent less one, as are both halves of a run byte: 0xF7 is 15 + 1 codes
            // of 7 + 1 bits, and 16 such runs cover the 256 literals.
            bits_.put(15, 8);
            for (int run = 0; run < 16; ++run) bits_.put(0xF7, 8);  // 16 codes of 8 bits
        }
        // The length tree, then the distance tree, after any literal tree: the order in which the
        // decoder reads them. Four runs of 16 codes make 64.
        for (int tree = 0; tree < 2; ++tree) {
            bits_.put(3, 8);
            for (int run = 0; run < 4; ++run) bits_.put(0xF5, 8);  // 16 codes of 6 bits
        }
    }

    void literal(uint8_t byte) {
        bits_.put(1, 1);
        if (literal_tree_) {
            // The complement sets the bits above the byte too, so it is masked: 0x41 is sent as
            // 0xBE.
            bits_.put_code(~byte & 0xFFu, 8);
        } else {
            bits_.put(byte, 8);
        }
        expected_.push_back(byte);
    }

    void match(uint32_t distance, uint32_t length) {
        const unsigned low_bits = large_ ? 7 : 6;
        // The low bits go out plain and before the code for the high bits. With a 4 KB dictionary,
        // distance 4096 becomes low bits 63 and code 63, which the decoder turns back into 63 + 1
        // + 64 * 63. A distance must be at least 1.
        bits_.put(0, 1).put(distance - 1, low_bits);
        bits_.put_code(~((distance - 1) >> low_bits) & 63u, 6);
        const uint32_t code = length - (literal_tree_ ? 3 : 2);
        bits_.put_code(~std::min(code, 63u) & 63u, 6);
        // Code 63 always carries 8 extra bits, even when they are 0. With a literal tree, length
        // 321 gives 318, sent as code 63 and extra 255: 3 + 63 + 255 = 321.
        if (code >= 63) bits_.put(code - 63, 8);
        // Goes byte by byte because a match longer than its distance reads bytes it has just
        // added. Positions before the start count as zeros.
        for (uint32_t i = 0; i < length; ++i) {
            expected_.push_back(
                distance <= expected_.size() ? expected_[expected_.size() - distance] : 0);
        }
    }

    // The declared size is that of the expected output, and the decoder stops on reaching it.
    testing::MethodRun run() const {
        return testing::run_method(6, flags_, bits_.bytes(),
                                   static_cast<uint32_t>(expected_.size()));
    }
    const std::vector<uint8_t>& expected() const { return expected_; }
    uint32_t longest_match() const { return literal_tree_ ? 321 : 320; }
    uint32_t shortest_match() const { return literal_tree_ ? 3 : 2; }
    uint32_t dictionary() const { return large_ ? 8192 : 4096; }

  private:
    uint16_t flags_;
    bool large_;
    bool literal_tree_;
    BitWriter bits_;
    std::vector<uint8_t> expected_;
};

class ExplodeVariant : public ::testing::TestWithParam<uint16_t> {};

TEST_P(ExplodeVariant, ShortestAndLongestMatchesAndZerosBeforeTheStart) {
    ImplodeWriter writer(GetParam());
    writer.match(40, 5);  // before the first byte: zeros
    writer.literal('A');
    // Distance 1 overlaps itself and repeats the 'A' for the whole match.
    writer.match(1, writer.longest_match());
    writer.literal('B');
    writer.match(2, writer.shortest_match());
    EXPECT_EQ(writer.run().output, writer.expected());
}

TEST_P(ExplodeVariant, MatchesReachTheWholeDictionaryAcrossWindowWraps) {
    ImplodeWriter writer(GetParam());
    // Fills the dictionary first, so that the matches below copy real bytes. A period of 251 does
    // not line up with powers of two, so a copy off by a window or dictionary size shows up.
    for (uint32_t i = 0; i < writer.dictionary(); ++i)
        writer.literal(static_cast<uint8_t>(i % 251));
    // 70000 bytes pass the end of the 32768-byte window twice.
    while (writer.expected().size() < 70000)
        writer.match(writer.dictionary(), writer.longest_match());
    testing::MethodRun run = writer.run();
    ASSERT_EQ(run.output.size(), writer.expected().size());
    EXPECT_EQ(run.output, writer.expected());
}

INSTANTIATE_TEST_SUITE_P(Flags, ExplodeVariant, ::testing::Values(0, 2, 4, 6));

std::vector<uint8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

struct ResultCase {
    const char* what;
    uint16_t flags;
    std::vector<uint8_t> stream;
    int result;
};

TEST(Explode, ResultsForBadTreesAndLeftOverBytes) {
    // 17 runs: the first 16 describe all 256 literals, and the last asks for one code more.
    std::vector<uint8_t> literal_257 = bytes_of({16});
    literal_257.insert(literal_257.end(), 16, 0xF7);
    literal_257.push_back(0x07);
    // Two flat trees, then 9 bits for the literal 'A': 0x83 holds the flag bit 1 and the low 7
    // bits of 0x41, and the next byte its top bit 0.
    std::vector<uint8_t> flat_and_one_literal =
        bytes_of({3, 0xF5, 0xF5, 0xF5, 0xF5, 3, 0xF5, 0xF5, 0xF5, 0xF5, 0x83, 0x00});
    std::vector<uint8_t> left_over = flat_and_one_literal;
    left_over.insert(left_over.end(), {1, 2, 3});
    // The tree cases differ in the code space their 64 lengths take: 0xF0 gives 64 codes of 1 bit,
    // far too many, and 0xF6 gives 64 of the 128 possible 7-bit codes. {0, 0xF5} is a single run
    // that stops at 16 lengths.
    const ResultCase cases[] = {
        {"257 literal codes", 4, literal_257, 4},
        {"16 of 64 length codes", 0, bytes_of({0, 0xF5}), 4},
        {"over-subscribed length tree", 0, bytes_of({3, 0xF0, 0xF0, 0xF0, 0xF0}), 2},
        {"incomplete length tree", 0, bytes_of({3, 0xF6, 0xF6, 0xF6, 0xF6}), 1},
        {"one literal", 0, flat_and_one_literal, 0},
        {"bytes left over", 0, left_over, 5},
        {"no data at all", 0, {}, 4},
    };
    for (const ResultCase& c : cases) {
        // A new harness for each case, since decoding uses up the state's byte counts.
        MethodHarness harness(6, c.flags, c.stream, 1);
        EXPECT_EQ(explode_member(harness.state), c.result) << c.what;
    }
}

TEST(Explode, ReadCodeLengthsExpandsRuns) {
    // Three runs: 0x12 is two codes of 3 bits, 0x00 one code of 1 bit and 0xF3 sixteen codes of 4
    // bits, together the 19 wanted.
    MethodHarness harness(6, 0, bytes_of({2, 0x12, 0x00, 0xF3}), 0);
    ExplodeInput input{harness.state};
    uint8_t lengths[19] = {};
    ASSERT_EQ(read_code_lengths(input, lengths, 19), 0);
    const uint8_t expected[19] = {3, 3, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    EXPECT_TRUE(std::equal(lengths, lengths + 19, expected));
}

}  // namespace
}  // namespace wf
