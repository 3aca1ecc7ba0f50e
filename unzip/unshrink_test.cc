#include "unzip/unshrink.h"

#include <gtest/gtest.h>

#include "unzip/method_test_support.h"

namespace wf {
namespace {

using testing::BitWriter;
using testing::FixtureCase;

class UnshrinkFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(UnshrinkFixture, DecodesToItsInput) { testing::expect_fixture_decodes(GetParam()); }

// BINARY.BIN fills the table at 13 bits and is pruned several times; EMPTY.DAT has no data.
const FixtureCase kFixtures[] = {
    {"shrink.zip", "TEXT.TXT", "TEXT.TXT"},         {"shrink.zip", "BINARY.BIN", "BINARY.BIN"},
    {"shrink.zip", "EMPTY.DAT", "EMPTY.DAT"},       {"shrink.zip", "ONE.BIN", "ONE.BIN"},
    {"rep_shrink.zip", "Repeat.Dat", "REPEAT.DAT"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, UnshrinkFixture, ::testing::ValuesIn(kFixtures));

// A stream of codes; `size` is the code size each is written with.
struct Code {
    uint32_t value;
    unsigned size = 9;
};

std::string unshrink(std::initializer_list<Code> codes) {
    BitWriter bits;
    for (const Code& code : codes) bits.put(code.value, code.size);
    testing::MethodRun run = testing::run_method(1, 0, bits.bytes(), 0);
    return std::string(run.output.begin(), run.output.end());
}

TEST(Unshrink, PartialClearFreesLeavesAndReusesThemLowestFirst) {
    // 257 "ab", 258 "ba", 259 "abb", 260 "baa"; the clear frees the leaves 259 and 260, so
    // 259 becomes "abc" and 260 "ca".
    EXPECT_EQ(unshrink({{'a'}, {'b'}, {257}, {258}, {257}, {256}, {2}, {'c'}, {259}, {260}}),
              "ababbaabcabcca");
}

TEST(Unshrink, CodeSizeGrowsToThirteenBitsAndNoFurther) {
    // Five raises reach 13 bits; the sixth is ignored.
    EXPECT_EQ(unshrink({{'x'},
                        {256},
                        {1},
                        {'y', 10},
                        {256, 10},
                        {1, 10},
                        {256, 11},
                        {1, 11},
                        {256, 12},
                        {1, 12},
                        {256, 13},
                        {1, 13},
                        {256, 13},
                        {1, 13},
                        {'z', 13},
                        {257, 13}}),
              "xyzxy");
}

TEST(Unshrink, UndefinedCodeRepeatsThePreviousFirstByte) {
    EXPECT_EQ(unshrink({{'a'}, {257}, {258}}), "aaaaaa");
}

TEST(Unshrink, CircularPrefixChainEndsTheMember) {
    // After the clear frees 257 and 258, the next entry 257 gets itself as prefix.
    EXPECT_EQ(unshrink({{'a'}, {'b'}, {257}, {256}, {2}, {'c'}, {257}, {'d'}}), "ababc");
}

TEST(Unshrink, EmptyDataGivesNothing) { EXPECT_EQ(unshrink({}), ""); }

}  // namespace
}  // namespace wf
