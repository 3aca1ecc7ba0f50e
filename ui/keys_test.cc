// Key sequences after an Escape, in the dialects terminals send whatever TERM says.
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace wf {
namespace {

struct SequenceCase {
    const char* after_escape;
    int key;
};

// Each common encoding of the cursor, editing and function keys.
constexpr SequenceCase kKeySequences[] = {
    {"[A", kKeyUp},
    {"OA", kKeyUp},
    {"[1;2A", kKeyUp},
    {"[B", kKeyDown},
    {"OB", kKeyDown},
    {"[C", kKeyRight},
    {"OC", kKeyRight},
    {"[D", kKeyLeft},
    {"OD", kKeyLeft},
    {"[H", kKeyHome},
    {"OH", kKeyHome},
    {"[1~", kKeyHome},
    {"[7~", kKeyHome},
    {"[1;1H", kKeyHome},
    {"[F", kKeyEnd},
    {"OF", kKeyEnd},
    {"[4~", kKeyEnd},
    {"[8~", kKeyEnd},
    {"[8$", kKeyEnd},
    {"[5~", kKeyPgUp},
    {"[6~", kKeyPgDn},
    {"[2~", kKeyInsert},
    {"[3~", kKeyDelete},
    {"[3;2~", kKeyDelete},
    {"OP", kKeyF1},
    {"[11~", kKeyF1},
    {"[[A", kKeyF1},
    {"[1;2P", kKeyF1},
    {"O2P", kKeyF1},
    {"OQ", kKeyF2},
    {"[12~", kKeyF2},
    {"[[B", kKeyF2},
    {"OR", kKeyF3},
    {"[13~", kKeyF3},
    {"[[C", kKeyF3},
    {"OS", kKeyF4},
    {"[14~", kKeyF4},
    {"[[D", kKeyF4},
    {"[15~", kKeyF5},
    {"[[E", kKeyF5},
    {"[17~", kKeyF6},
    {"[18~", kKeyF7},
    {"[19~", kKeyF8},
    {"[20~", kKeyF9},
    {"[21~", kKeyF10},
    {"[Z", kKeyShiftTab},
    {"[13;5u", kKeyCtrlEnter},
    {"[27;5;13~", kKeyCtrlEnter},
};

TEST(EscapeSequences, EveryCommonEncodingIsItsKey) {
    for (const SequenceCase& c : kKeySequences) {
        std::string sequence = c.after_escape;
        EscapeDecoding whole = decode_escape_sequence(sequence);
        EXPECT_EQ(whole.kind, EscapeSequence::Key) << sequence;
        EXPECT_EQ(whole.key, c.key) << sequence;
        // Every shorter start asks for more, so the sequence is read to its end.
        for (size_t n = 1; n < sequence.size(); ++n)
            EXPECT_EQ(decode_escape_sequence(sequence.substr(0, n)).kind, EscapeSequence::Partial)
                << sequence.substr(0, n);
    }
}

TEST(EscapeSequences, UnknownOnesAreDroppedWhole) {
    // Keys of no PC meaning here, Ctrl and Alt forms, private replies, bracketed paste marks,
    // a control character inside, Alt with a letter: all end the sequence as unknown.
    for (const char* sequence : {"[E",      "OE",
                                 "[16~",    "[23~",
                                 "[99~",    "[1;5H",
                                 "[1;3A",   "[5;5~",
                                 "[?1;2c",  "[200~",
                                 "[201~",   "[2^",
                                 "[M",      "[\r",
                                 "O~",      "O5A",
                                 "[1;2;3H", "x",
                                 "\r",      "[[Z",
                                 "[12345~", "[1111111111111111"})
        EXPECT_EQ(decode_escape_sequence(sequence).kind, EscapeSequence::Unknown) << sequence;
    EXPECT_EQ(decode_escape_sequence("").kind, EscapeSequence::Partial);
    EXPECT_EQ(decode_escape_sequence("[").kind, EscapeSequence::Partial);
    EXPECT_EQ(decode_escape_sequence("[1;").kind, EscapeSequence::Partial);
    // A second Escape: the first was a key of its own.
    EXPECT_EQ(decode_escape_sequence("\x1B").kind, EscapeSequence::NotSequence);
}

}  // namespace
}  // namespace wf
