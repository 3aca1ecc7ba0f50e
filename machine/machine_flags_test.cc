/*
 * Runs a table of probe answers through machine_flags_from, without asking the real machine, and
 * compares the whole flag byte, so a stray extra bit fails a case as surely as a missing one.
 */
#include "machine/machine_flags.h"

#include <gtest/gtest.h>

#include <bit>

namespace wf {
namespace {

struct FlagsCase {
    const char* what;
    MachineProbeResults probes;
    MachineFlags expected;
};

const FlagsCase kFlagsCases[] = {
    {"mode 7 on a VGA counts as monochrome",
     {486, 7, true, 0x08, 0x0002},
     kFlagMono | kFlag486 | kFlagFpu},
    {"colour mode, CGA code", {286, 3, true, 0x02, 0}, kFlagCga | kFlag286},
    {"colour mode, code 1", {386, 3, true, 0x01, 0}, kFlagCga | kFlag386},
    {"colour mode, code 0xFF is no display", {386, 3, true, 0xFF, 0}, kFlagCga | kFlag386},
    {"no answer to the query", {386, 3, false, 0x08, 0}, kFlagCga | kFlag386},
    {"colour mode, VGA code", {386, 3, true, 0x08, 0}, kFlagVga | kFlag386},
    {"EGA code answering the query", {286, 3, true, 0x04, 0}, kFlagVga | kFlag286},
    {"486 with coprocessor", {486, 3, true, 0x08, 0x0002}, kFlagVga | kFlag486 | kFlagFpu},
    {"other equipment bits do not mean a coprocessor",
     {286, 3, true, 0x08, 0xFFFD},
     kFlagVga | kFlag286},
    {"8086 class", {86, 3, false, 0, 0}, kFlagCga | kFlag86},
    {"unknown class counts as 86", {586, 3, true, 0x08, 0}, kFlagVga | kFlag86},
};

TEST(MachineFlags, BuiltFromProbes) {
    for (const FlagsCase& c : kFlagsCases) {
        MachineFlags flags = machine_flags_from(c.probes);
        EXPECT_EQ(flags, c.expected) << c.what;
        // Mask 0x07 holds the three display bits and 0x78 the four processor bits. A count of 1 in
        // each group checks that one kind is chosen and no two are combined, apart from the
        // expected value in the table.
        EXPECT_EQ(std::popcount(unsigned(flags & 0x07)), 1) << c.what;
        EXPECT_EQ(std::popcount(unsigned(flags & 0x78)), 1) << c.what;
    }
}

}  // namespace
}  // namespace wf
