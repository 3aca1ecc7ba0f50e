// Paced terminal updates as a user sees them: lines that come faster than the frame interval
// reach the terminal once the interval has passed or when the program leaves, never later.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"
#include "ui/window.h"

namespace wf {
namespace {

// Lines far faster than one a frame interval, then a note in a file that they are all
// written into the window, then work that touches the screen no more. Only a signal ends it.
int burst_program(const std::filesystem::path& written, bool update_when_due) {
    install_signal_handlers();
    init_text_windows();
    open_window(2, 2, 12, 60, kBorderSingle, 0x17, 0x17);
    for (int line = 0; line < 300; ++line) print_formatted("line %d\n", line);
    if (update_when_due) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        update_screen_if_due();
    }
    std::ofstream(written) << "done";
    for (;;) {  // long work, with its safe points
        signal_safe_point();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool wait_for_file(const std::filesystem::path& path) {
    for (int tries = 0; tries < 1000 && !std::filesystem::exists(path); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(path);
}

TEST(ScreenPacing, LongWorkShowsThePendingLinesOnceTheIntervalHasPassed) {
    HostTempDir dir;
    const std::filesystem::path written = dir.path() / "written";
    term::Terminal t;
    ASSERT_TRUE(t.start_function([&] { return burst_program(written, true); }));
    ASSERT_TRUE(wait_for_file(written));
    EXPECT_TRUE(t.wait_for_text("line 299", 3000)) << t.screen_text();
    EXPECT_EQ(t.row_of("line 299"), 10) << t.screen_text();
    EXPECT_EQ(t.row_of("line 292"), 3) << t.screen_text();
    t.send_signal(SIGTERM);
    EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
}

// On a terminal without a screen of its own for full-screen programs, what the program showed
// last stays there after it.
TEST(ScreenPacing, ASignalWritesThePendingLinesBeforeTheTerminalIsGivenBack) {
    HostTempDir dir;
    const std::filesystem::path written = dir.path() / "written";
    term::Options options;
    options.environment = {{"TERM", "linux"}};
    term::Terminal t(options);
    ASSERT_TRUE(t.start_function([&] { return burst_program(written, false); }));
    ASSERT_TRUE(wait_for_file(written));
    t.send_signal(SIGTERM);
    EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
    EXPECT_EQ(t.row_of("line 299"), 10) << t.screen_text();
    EXPECT_EQ(t.row_of("line 292"), 3) << t.screen_text();
}

}  // namespace
}  // namespace wf
