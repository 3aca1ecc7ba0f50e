#include "unzip/unreduce.h"

#include <gtest/gtest.h>

#include "unzip/method_test_support.h"

namespace wf {
namespace {

using testing::BitWriter;
using testing::FixtureCase;

class ExpandFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ExpandFixture, DecodesToItsInput) { testing::expect_fixture_decodes(GetParam()); }

// Every factor; rep_ holds long copies across many window wraps, min_ the shortest copies,
// zeros_ copies that reach back before the first byte.
const FixtureCase kFixtures[] = {
    {"reduce1.zip", "TEXT.TXT", "TEXT.TXT"},
    {"reduce1.zip", "BINARY.BIN", "BINARY.BIN"},
    {"reduce1.zip", "EMPTY.DAT", "EMPTY.DAT"},
    {"reduce1.zip", "ONE.BIN", "ONE.BIN"},
    {"reduce2.zip", "TEXT.TXT", "TEXT.TXT"},
    {"reduce2.zip", "BINARY.BIN", "BINARY.BIN"},
    {"reduce2.zip", "ONE.BIN", "ONE.BIN"},
    {"reduce3.zip", "TEXT.TXT", "TEXT.TXT"},
    {"reduce3.zip", "BINARY.BIN", "BINARY.BIN"},
    {"reduce3.zip", "EMPTY.DAT", "EMPTY.DAT"},
    {"reduce4.zip", "TEXT.TXT", "TEXT.TXT"},
    {"reduce4.zip", "BINARY.BIN", "BINARY.BIN"},
    {"reduce4.zip", "EMPTY.DAT", "EMPTY.DAT"},
    {"reduce4.zip", "ONE.BIN", "ONE.BIN"},
    {"rep_reduce1.zip", "Repeat.Dat", "REPEAT.DAT"},
    {"rep_reduce2.zip", "Repeat.Dat", "REPEAT.DAT"},
    {"rep_reduce3.zip", "Repeat.Dat", "REPEAT.DAT"},
    {"rep_reduce4.zip", "Repeat.Dat", "REPEAT.DAT"},
    {"min_reduce1.zip", "TEXT.TXT", "TEXT.TXT"},
    {"min_reduce2.zip", "BINARY.BIN", "BINARY.BIN"},
    {"min_reduce3.zip", "TEXT.TXT", "TEXT.TXT"},
    {"min_reduce4.zip", "BINARY.BIN", "BINARY.BIN"},
    {"zeros_reduce1.zip", "ZEROS.BIN", "zeros/REDUCE1.BIN"},
    {"zeros_reduce2.zip", "ZEROS.BIN", "zeros/REDUCE2.BIN"},
    {"zeros_reduce3.zip", "ZEROS.BIN", "zeros/REDUCE3.BIN"},
    {"zeros_reduce4.zip", "ZEROS.BIN", "zeros/REDUCE4.BIN"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, ExpandFixture, ::testing::ValuesIn(kFixtures));

// Writes a reduced stream with empty follower sets (every character a plain byte) and keeps the
// output it stands for.
class ReduceWriter {
  public:
    explicit ReduceWriter(unsigned factor) : factor_(factor) {
        for (int set = 0; set < 256; ++set) bits_.put(0, 6);
    }

    void byte(uint8_t value) {
        bits_.put(value, 8);
        if (value == 144) bits_.put(0, 8);
        expected_.push_back(value);
    }

    // length 3 or more; a copy of 3 must reach back more than 256 bytes (its first byte is not 0).
    void copy(uint32_t distance, uint32_t length) {
        const uint32_t extra = length - 3;
        const uint32_t high = (distance - 1) >> 8;
        bits_.put(144, 8).put(high << (8 - factor_) | std::min(extra, length_mask()), 8);
        if (extra >= length_mask()) bits_.put(extra - length_mask(), 8);
        bits_.put((distance - 1) & 0xFF, 8);
        for (uint32_t i = 0; i < length; ++i) {
            expected_.push_back(
                distance <= expected_.size() ? expected_[expected_.size() - distance] : 0);
        }
    }

    testing::MethodRun run() const {
        return testing::run_method(static_cast<uint16_t>(factor_ + 1), 0, bits_.bytes(),
                                   static_cast<uint32_t>(expected_.size()));
    }
    const std::vector<uint8_t>& expected() const { return expected_; }
    uint32_t length_mask() const { return 0xFFu >> factor_; }
    uint32_t longest_copy() const { return length_mask() + 255 + 3; }
    uint32_t farthest_copy() const { return 256u << factor_; }

  private:
    unsigned factor_;
    BitWriter bits_;
    std::vector<uint8_t> expected_;
};

class ExpandFactor : public ::testing::TestWithParam<unsigned> {};

TEST_P(ExpandFactor, EscapePairLongestCopyAndZerosBeforeTheStart) {
    ReduceWriter writer(GetParam());
    writer.byte('A');
    writer.byte(144);                        // sent as 144, 0
    writer.copy(2, writer.longest_copy());   // all length bits set: one more length byte
    writer.copy(writer.farthest_copy(), 4);  // before the first byte: zeros
    EXPECT_EQ(writer.run().output, writer.expected());
}

TEST_P(ExpandFactor, CopiesReachTheWholeDistanceAcrossWindowWraps) {
    ReduceWriter writer(GetParam());
    for (uint32_t i = 0; i < writer.farthest_copy(); ++i)
        writer.byte(static_cast<uint8_t>(i % 253));
    while (writer.expected().size() < 40000)
        writer.copy(writer.farthest_copy(), writer.longest_copy());
    testing::MethodRun run = writer.run();
    ASSERT_EQ(run.output.size(), writer.expected().size());
    EXPECT_EQ(run.output, writer.expected());
}

// Copies that overlap their source by less than 8 bytes, by 8 or more, and not at all, each ending
// 9, 8, 7, 1 and 0 bytes before the end of the window (16384 bytes): word copies where there is
// room to spare, the window's own copy elsewhere.
TEST_P(ExpandFactor, CopiesOfEveryShapeUpToTheWindowsEnd) {
    ReduceWriter writer(GetParam());
    const std::pair<uint32_t, uint32_t> shapes[] = {{3, 50}, {8, 40}, {13, 100}, {200, 60}};
    std::size_t window_end = 16384;
    for (const auto& [distance, length] : shapes) {
        for (std::size_t gap : {9, 8, 7, 1, 0}) {
            while (writer.expected().size() + length + gap < window_end)
                writer.byte(static_cast<uint8_t>(writer.expected().size() * 37 + 11));
            writer.copy(distance, length);
            window_end += 16384;
        }
    }
    testing::MethodRun run = writer.run();
    ASSERT_EQ(run.output.size(), writer.expected().size());
    EXPECT_EQ(run.output, writer.expected());
}

INSTANTIATE_TEST_SUITE_P(Factors, ExpandFactor, ::testing::Values(1, 2, 3, 4));

TEST(Expand, FollowerSetsChooseTheNextCharacter) {
    BitWriter bits;
    // Set 0 (the one before the first character) holds 'x', 'y', 'z'; set 'z' holds 'q'.
    for (int set = 255; set >= 0; --set) {
        if (set == 0) {
            bits.put(3, 6).put('x', 8).put('y', 8).put('z', 8);
        } else if (set == 'z') {
            bits.put(1, 6).put('q', 8);
        } else {
            bits.put(0, 6);
        }
    }
    bits.put(0, 1).put(2, 2);    // 'z' from set 0
    bits.put(0, 1).put(0, 1);    // 'q' from set 'z'
    bits.put('z', 8);            // set 'q' is empty: a plain byte
    bits.put(1, 1).put('!', 8);  // a plain byte although set 'z' is not empty
    testing::MethodRun run = testing::run_method(2, 0, bits.bytes(), 4);
    EXPECT_EQ(std::string(run.output.begin(), run.output.end()), "zqz!");
}

}  // namespace
}  // namespace wf
