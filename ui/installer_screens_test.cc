// The installer's own screens as the wrenfold program shows them in a terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const std::string kDisk = std::string(WF_TEST_DATA) + "/ui/hello30";

class InstallerScreens : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(drive_c_.path().empty()); }
    bool start(std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"--drive", "C=" + drive_c_.str(), kDisk};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return t_.start(arguments);
    }

    HostTempDir drive_c_;
    term::Terminal t_;
};

// The script: COLORS 1E4F (windows yellow on blue 0xE1, alerts 0xF4), a banner, 30 HELLO lines.
TEST_F(InstallerScreens, ColorsLineAndHelloPagesOf14_14_2) {
    ASSERT_TRUE(start({}));
    ASSERT_TRUE(t_.wait_for_text("Hello line 14")) << t_.screen_text();
    t_.settle();
    EXPECT_EQ(t_.attribute(2, 40), 0xE1);   // banner window
    EXPECT_EQ(t_.attribute(7, 40), 0xE1);   // hello page
    EXPECT_EQ(t_.attribute(8, 49), 0x08);   // its shadow
    EXPECT_EQ(t_.attribute(0, 0), 0x17);    // background
    EXPECT_EQ(t_.attribute(24, 20), 0x79);  // bottom line
    EXPECT_EQ(t_.column_of(7, "Hello line 1 "), 33);
    EXPECT_EQ(t_.column_of(20, "Hello line 14"), 33);
    EXPECT_FALSE(t_.wait_for_text("Hello line 15", 100));
    t_.send_key("Enter");
    ASSERT_TRUE(t_.wait_for_text_at(20, "Hello line 28")) << t_.screen_text();
    EXPECT_TRUE(t_.wait_for_text_at(7, "Hello line 15"));
    t_.send_key("Enter");
    ASSERT_TRUE(t_.wait_for_text_at(14, "Hello line 30")) << t_.screen_text();
    EXPECT_TRUE(t_.wait_for_text_at(13, "Hello line 29"));
    // The last page replaces the second in one frame that may arrive in pieces: what counts is
    // the screen once it is all written.
    t_.settle();
    EXPECT_EQ(t_.row_of("Hello line 28"), -1) << t_.screen_text();
    t_.send_key("Enter");
    EXPECT_EQ(t_.wait_exit(), 0) << t_.screen_text();
}

TEST_F(InstallerScreens, MonochromeOptionOverridesTheColorsLine) {
    ASSERT_TRUE(start({"/M"}));
    ASSERT_TRUE(t_.wait_for_text("Hello line 14")) << t_.screen_text();
    t_.settle();
    EXPECT_EQ(t_.attribute(2, 40), 0x07);
    EXPECT_EQ(t_.attribute(7, 40), 0x07);
    EXPECT_EQ(t_.attribute(8, 49), 0x00);
    EXPECT_EQ(t_.cell(8, 49).cp437, 0xB1);  // the shadow keeps the shade beneath
    EXPECT_EQ(t_.attribute(0, 0), 0x17);
    EXPECT_EQ(t_.attribute(24, 20), 0x07);
    for (int page = 0; page < 3; ++page) t_.send_key("Enter");
    EXPECT_EQ(t_.wait_exit(), 0) << t_.screen_text();
}

// Whichever way the program ends, the terminal is given back: the full-screen mode is left
// (the installer's screen is gone) and the cursor shows.
TEST_F(InstallerScreens, TerminalIsRestoredAtTheEndAndOnSignals) {
    struct Case {
        const char* name;
        int signal_number;  // 0: answer the pages
        int status;
    };
    for (const Case& c : {Case{"normal end", 0, 0}, Case{"SIGTERM", SIGTERM, 128 + SIGTERM},
                          Case{"SIGHUP", SIGHUP, 128 + SIGHUP}}) {
        term::Terminal t;
        std::vector<std::string> arguments = {"--drive", "C=" + drive_c_.str(), kDisk};
        ASSERT_TRUE(t.start(arguments));
        ASSERT_TRUE(t.wait_for_text("Hello line 14")) << t.screen_text();
        EXPECT_FALSE(t.cursor_visible());
        if (c.signal_number != 0) {
            t.send_signal(c.signal_number);
        } else {
            for (int page = 0; page < 3; ++page) t.send_key("Enter");
        }
        EXPECT_EQ(t.wait_exit(), c.status) << c.name;
        EXPECT_TRUE(t.wait_for_text_gone("Hello line", 2000)) << c.name << "\n" << t.screen_text();
        EXPECT_TRUE(t.cursor_visible()) << c.name;
    }
}

}  // namespace
}  // namespace wf
