/*
 * Checks both terminal lookups against named types, whose entries come from the terminfo database
 * of the machine running the test.
 */
#include "ui/terminal_probe.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(TerminalProbe, OnlyATerminalWithCursorAddressingPlacesTheCursor) {
    const struct {
        const char* type;
        bool places;
    } cases[] = {
        {"xterm-256color", true},         {"vt100", true}, {"dumb", false}, {"", false},
        {"no-such-terminal-type", false},
    };
    for (const auto& c : cases) EXPECT_EQ(terminal_places_cursor(c.type), c.places) << c.type;
    // Terminfo knows "dumb" although it fails the cursor check above.
    EXPECT_TRUE(terminal_type_known("dumb"));
    EXPECT_FALSE(terminal_type_known("no-such-terminal-type"));
    EXPECT_FALSE(terminal_type_known(""));
}

}  // namespace
}  // namespace wf
