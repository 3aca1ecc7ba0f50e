// A VIEW file of an installation, shown by the wrenfold program in a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// On 80 x 25 the window spans rows 1 to 21 and columns 1 to 76; the text fills rows 2 to 20,
// columns 2 to 75.
constexpr int kTopRow = 2;
constexpr int kBottomRow = 20;
constexpr int kLeftCol = 2;

TEST(ViewerOnScreen, ScrollsTheViewFileAndTheInstallationGoesOn) {
    // Declared before the terminal, the directory behind drive C outlives it.
    HostTempDir drive_c;
    term::Terminal t;
    ASSERT_TRUE(
        t.start({"--drive", "C=" + drive_c.str(), std::string(WF_TEST_DATA) + "/viewer/readme"}));
    ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
    t.send_key("CtrlEnter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("C:\\APP\\README.TXT")) << t.screen_text();
    t.settle();

    // The title starts at column 3, two cells right of the frame's left edge at column 1; the 21
    // characters include both end pieces.
    EXPECT_EQ(t.row_cp437(1).substr(3, 21), "\xB4 C:\\APP\\README.TXT \xC3");
    EXPECT_EQ(t.row_cp437(21).substr(3, 31), "\xB4 \x18\x19\x1A\x1B PgUp PgDn Home End Esc \xC3");
    EXPECT_EQ(t.cell(1, 1).cp437, 0xDA);
    EXPECT_EQ(t.cell(21, 76).cp437, 0xD9);
    auto text_at = [&](int row) { return t.row_cp437(row).substr(kLeftCol, 74); };
    // Each key acts on the position the previous one left, so the order of the calls below
    // matters. A failed ASSERT_TRUE in here leaves only the lambda, and the test goes on with the
    // next key.
    auto expect_top_and_bottom = [&](const char* key, const std::string& top,
                                     const std::string& bottom) {
        t.send_key(key);
        ASSERT_TRUE(t.wait_for_text_at(kTopRow, top)) << key << "\n" << t.screen_text();
        t.settle();
        EXPECT_EQ(text_at(kTopRow).substr(0, top.size()), top) << key;
        EXPECT_EQ(text_at(kBottomRow).substr(0, bottom.size()), bottom) << key;
    };
    EXPECT_EQ(text_at(kTopRow), "Line 01" + std::string(67, ' '));
    EXPECT_EQ(text_at(kTopRow + 6).substr(0, 14), "Line 07 <tab  ");
    EXPECT_EQ(t.attribute(kTopRow, kLeftCol), 0x17);
    EXPECT_EQ(t.attribute(kBottomRow, 75), 0x17);

    expect_top_and_bottom("Down", "Line 02", "Line 20");
    expect_top_and_bottom("Up", "Line 01", "Line 19");
    // A page is the full 19 rows with no line repeated: the top moves from 01 to 20.
    expect_top_and_bottom("PgDn", "Line 20", "Line 38");
    // The last of the 40 lines stops at the bottom row, so the top is 40 - 19 + 1 = 22.
    expect_top_and_bottom("End", "Line 22", "Line 40");
    expect_top_and_bottom("Home", "Line 01", "Line 19");
    t.send_key("Right");
    ASSERT_TRUE(t.wait_for_text_at(kTopRow + 4, "cdefghijkl")) << t.screen_text();
    t.settle();
    EXPECT_EQ(text_at(kTopRow + 4).substr(0, 10), "cdefghijkl");  // from character 10 on
    EXPECT_EQ(text_at(kTopRow), std::string(74, ' '));

    t.send_key("Escape");
    ASSERT_TRUE(t.wait_for_text("All done")) << t.screen_text();
    // The file name stood in the frame's title, so its absence shows that the window was taken
    // down.
    EXPECT_EQ(t.screen_text().find("README.TXT"), std::string::npos) << t.screen_text();
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
}

}  // namespace
}  // namespace wf
