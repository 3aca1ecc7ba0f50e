/*
 * Checks next_token in two ways: the split helper calls it until status 1 and collects each token
 * with the position after it, while the other tests call it directly and look at status, token and
 * position together. The table cases compare only the tokens of a whole line. Positions, the end
 * of a line and the 16-bit limit have tests of their own.
 */
#include "script/tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace wf {
namespace {

// Splits a whole line: every token up to status 1, with the position after each.
struct Split {
    std::vector<std::string> tokens;
    std::vector<uint16_t> positions;
};

// The default capacity of 81 keeps up to 80 characters of a token.
Split split(std::string_view line, int capacity = 81) {
    Split result;
    uint16_t position = 0;
    // next_token clears the buffer whenever it returns 0, so this text would show up among the
    // tokens if a successful call left the buffer alone.
    std::string token = "unchanged";
    while (next_token(token, capacity, line, position) == 0) {
        result.tokens.push_back(token);
        result.positions.push_back(position);
        // Each call that returns 0 consumes at least one character, so n characters give at most n
        // tokens. The break keeps a stuck position from looping forever.
        if (result.tokens.size() > line.size() + 1) break;  // a tokenizer that stops moving
    }
    return result;
}

struct SplitCase {
    const char* what;
    std::string line;
    int capacity;
    std::vector<std::string> tokens;
};

class TokenizerSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TokenizerSplit, GivesTheTokens) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(split(c.line, c.capacity).tokens, c.tokens) << c.what;
}

// Kept as a separate string because a hex escape takes in all hex digits after it: "\xFFb" would
// be read as one escape.
const std::string kFF = "\xFF";

// CR and LF are separators of their own, so "END\r\n" gives END and then an empty token. Lines
// holding a NUL are built with an explicit length, since a plain literal would stop there.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizerSplit,
    ::testing::Values(
        SplitCase{"commas", "FILE,APP,SETUP.EXE\n", 81, {"FILE", "APP", "SETUP.EXE"}},
        SplitCase{"blanks separate too", "SET PATH=X\n", 81, {"SET", "PATH=X"}},
        SplitCase{"blanks around commas make no empty token", "A , B ,C\n", 81, {"A", "B", "C"}},
        SplitCase{"two separators give an empty token", "A,,B\n", 81, {"A", "", "B"}},
        SplitCase{"leading comma", ",A\n", 81, {"", "A"}},
        SplitCase{"only blanks", "   ", 81, {""}},
        SplitCase{"CR LF gives one empty token before the end", "END\r\n", 81, {"END", ""}},
        SplitCase{"blanks after the last separator", "A,  ", 81, {"A", ""}},
        SplitCase{"no line end", "A,B", 81, {"A", "B"}},
        SplitCase{"double quotes keep commas", "\"a,b\",c\n", 81, {"a,b", "c"}},
        SplitCase{"quotes keep blanks", "' Yes ',x\n", 81, {" Yes ", "x"}},
        SplitCase{"other quote inside is ordinary",
                  "\"it's\",'say \"hi\"'\n",
                  81,
                  {"it's", "say \"hi\""}},
        SplitCase{"doubled apostrophe closes and reopens", "'It''s'\n", 81, {"It", "s"}},
        SplitCase{"quote ends a word and opens a token", "ab\"c d\"\n", 81, {"ab", "c d"}},
        SplitCase{
            "text after a closing quote starts a token", "\"ab\"cd,e\n", 81, {"ab", "cd", "e"}},
        SplitCase{"unclosed quote takes the rest with line ends", "\"ab,c\r\n", 81, {"ab,c\r\n"}},
        SplitCase{"escaped comma inside a word", "a" + kFF + ",b,c\n", 81, {"a,b", "c"}},
        SplitCase{"escape starts a word", kFF + "\"x\n", 81, {"\"x"}},
        SplitCase{"escape inside quotes", "'a" + kFF + "'b'\n", 81, {"a'b"}},
        SplitCase{"escape after an ended token is left", "'a'" + kFF + "b\n", 81, {"a", "b"}},
        SplitCase{"escape last on the line is stored", "ab" + kFF, 81, {"ab" + kFF}},
        SplitCase{"escape last after ended token joins it", "ab " + kFF, 81, {"ab" + kFF}},
        SplitCase{"escape last before a NUL", kFF + std::string("\0x", 2), 81, {kFF}},
        SplitCase{"high bytes are ordinary", "\x80\xFE,\xE9\n", 81, {"\x80\xFE", "\xE9"}},
        SplitCase{"NUL ends the line", std::string("A,B\0C,D", 7), 81, {"A", "B"}},
        SplitCase{"N - 1 characters kept whole", "ABCD,E\n", 5, {"ABCD", "E"}},
        SplitCase{"longer token cut, rest skipped", "ABCDEFG,E\n", 5, {"ABCD", "E"}},
        SplitCase{"capacity 1 stores nothing", "AB,C\n", 1, {"", ""}}));

TEST(Tokenizer, AtTheEndLeavesBufferAndPositionAlone) {
    std::string token = "kept";
    uint16_t position = 0;
    EXPECT_EQ(next_token(token, 81, "", position), 1);
    EXPECT_EQ(next_token(token, 81, std::string_view("\0abc", 4), position), 1);
    EXPECT_EQ(token, "kept");
    EXPECT_EQ(position, 0);

    // The line has six characters: 6 is exactly its end and 200 lies far past it, and both must
    // give status 1.
    position = 6;
    EXPECT_EQ(next_token(token, 81, "ISVGA\n", position), 1);
    position = 200;  // beyond the view
    EXPECT_EQ(next_token(token, 81, "ISVGA\n", position), 1);
    EXPECT_EQ(token, "kept");
}

TEST(Tokenizer, SingleWordLineLeavesTheWordInTheBuffer) {
    std::string token;
    uint16_t position = 0;
    EXPECT_EQ(next_token(token, 81, "ISVGA\n", position), 0);
    EXPECT_EQ(token, "ISVGA");
    EXPECT_EQ(position, 6);
    EXPECT_EQ(next_token(token, 81, "ISVGA\n", position), 1);
    EXPECT_EQ(token, "ISVGA");
}

// In the second line the first call stops at index 3, on the opening quote, which it leaves for
// the next call. In the third the cut token is still consumed through its comma at index 7, hence
// 8.
TEST(Tokenizer, PositionStopsAfterSeparatorOrBeforeWhatIsLeft) {
    EXPECT_EQ(split("AB,C\n").positions, (std::vector<uint16_t>{3, 5}));
    EXPECT_EQ(split("AB \"C\"\n").positions, (std::vector<uint16_t>{3, 7}));
    EXPECT_EQ(split("ABCDEFG,E\n", 3).positions, (std::vector<uint16_t>{8, 10}));
}

// Index 5 is the A of APP; the comma at index 8 is consumed too, which gives 9.
TEST(Tokenizer, StartsFromTheCallersPosition) {
    std::string token;
    uint16_t position = 5;
    EXPECT_EQ(next_token(token, 81, "FILE,APP,X\n", position), 0);
    EXPECT_EQ(token, "APP");
    EXPECT_EQ(position, 9);
}

// The view is cut to 65535 characters. Without that, 70000 would wrap to 4464 in the 16-bit
// position and the line would be read again.
TEST(Tokenizer, ViewLongerThanThePositionCanReachEnds) {
    std::string line(70000, 'a');
    std::string token;
    uint16_t position = 0;
    EXPECT_EQ(next_token(token, 81, line, position), 0);
    EXPECT_EQ(token.size(), 80u);
    EXPECT_EQ(position, UINT16_MAX);
    EXPECT_EQ(next_token(token, 81, line, position), 1);
}

}  // namespace
}  // namespace wf
