// Where a screen reader looks: the terminal cursor stands on the selected item of the option
// list and of a yes/no box, and a terminal without colours shows the selection reversed even
// when the script's COLORS line gives it the window's shades.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

std::string fixture(const std::string& name) { return std::string(WF_TEST_DATA) + "/ui/" + name; }

void wait(term::Terminal& t, const std::string& text) {
    ASSERT_TRUE(t.wait_for_text(text)) << t.screen_text();
    t.settle();
}

// The cell where the text starts on the screen.
std::pair<int, int> place_of(const term::Terminal& t, const std::string& text) {
    int row = t.row_of(text);
    return {row, row < 0 ? -1 : t.column_of(row, text)};
}

TEST(Selection, TheCursorStandsOnTheSelectedItem) {
    HostTempDir drive_c;
    term::Terminal t;
    ASSERT_TRUE(t.start({"--drive", "C=" + drive_c.str(), fixture("options")}));
    wait(t, "Optional Installation Selection");
    // The marks of the three parts on rows 12 to 14, column 22, under the description pop-up.
    EXPECT_EQ(t.cursor(), std::make_pair(12, 22)) << t.screen_text();
    t.send_key("Tab");
    wait(t, "Extra tools");
    EXPECT_EQ(t.cursor(), std::make_pair(13, 22));
    t.send_key("Down");
    t.settle();
    EXPECT_EQ(t.cursor(), std::make_pair(14, 22));
    t.send_key("Up");
    t.settle();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 22));

    t.send_key("CtrlEnter");
    wait(t, "Are these entries okay?");
    EXPECT_EQ(t.cursor(), place_of(t, "Yes  ")) << t.screen_text();
    t.send_key("Right");
    t.settle();
    EXPECT_EQ(t.cursor(), place_of(t, "No  "));
    t.send_key("Right");  // round to the first again
    t.settle();
    EXPECT_EQ(t.cursor(), place_of(t, "Yes  "));
    t.send_key("Enter");
    wait(t, "Destination Directory Entry");
    t.send_key("CtrlEnter");
    wait(t, "Are these entries okay?");
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
}

// A terminal without colours: no colours in its terminfo entry, or NO_COLOR set.
class Colourless : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(Colourless, ShowsTheSelectionReversedWhateverTheColorsLine) {
    HostTempDir drive_c;
    term::Terminal t(term::Options{25, 80, {}, {GetParam()}});
    ASSERT_TRUE(t.start({"--drive", "C=" + drive_c.str(), fixture("plain_highlight")}));
    wait(t, "Destination Directory Entry");
    // The script's highlight is white on blue, as its windows would be on a colour display.
    auto [row, drive] = place_of(t, "C:\\APP\\");
    ASSERT_GE(row, 0) << t.screen_text();
    EXPECT_TRUE(t.cell(row, drive).reverse) << "the field being edited";
    EXPECT_FALSE(t.cell(row, drive + 3).reverse) << "the directory field";
    EXPECT_FALSE(t.cell(row, drive - 2).reverse) << "the window";
    t.send_key("Tab");
    t.settle();
    EXPECT_FALSE(t.cell(row, drive).reverse);
    EXPECT_TRUE(t.cell(row, drive + 3).reverse);

    t.send_key("CtrlEnter");
    wait(t, "Are these entries okay?");
    auto [bar_row, yes] = place_of(t, "Yes  ");
    auto no = t.column_of(bar_row, "No  ");
    EXPECT_TRUE(t.cell(bar_row, yes).reverse) << t.screen_text();
    EXPECT_FALSE(t.cell(bar_row, no).reverse);
    t.send_key("Right");
    t.settle();
    EXPECT_FALSE(t.cell(bar_row, yes).reverse);
    EXPECT_TRUE(t.cell(bar_row, no).reverse);
    t.send_key("Left");
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
}

INSTANTIATE_TEST_SUITE_P(Terminals, Colourless,
                         ::testing::Values(std::make_pair("TERM", "vt100"),
                                           std::make_pair("NO_COLOR", "1")),
                         [](const auto& instance) { return std::string(instance.param.first); });

}  // namespace
}  // namespace wf
