// How the wrenfold program ends, seen from its terminal: usage errors before any screen, and
// an interrupt that gives the terminal back.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

// Runs the installer in a terminal and judges it by its exit status and the raw bytes it wrote.
// One test passes bad arguments and expects status 1 with no switch to the alternate screen; the
// other interrupts an open screen and expects the switch back. Both search the output for the
// escape sequences defined here.
constexpr const char* kEnterAlternateScreen = "\x1b[?1049h";
constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";

class ProgramExitTest : public ::testing::Test {
  protected:
    // Mapped as C: by the interrupt test; the usage cases never name it.
    HostTempDir drive_c_;
};

TEST_F(ProgramExitTest, UsageErrorsEndBeforeAnyScreen) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
        bool usage;  // a fault of the command line's form; a disk that cannot serve is none
    } cases[] = {
        {{"--machine", "cpu=586"}, "wrenfold: bad --machine item 'cpu=586'", true},
        {{"--frobnicate"}, "wrenfold: unrecognized option '--frobnicate'", true},
        {{"/no/such/disk"}, "wrenfold: /no/such/disk: No such file or directory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        term::Terminal terminal;
        ASSERT_TRUE(terminal.start(c.arguments));
        EXPECT_EQ(terminal.wait_exit(), 1);
        EXPECT_NE(terminal.output().find(c.message), std::string::npos) << terminal.output();
        EXPECT_EQ(
            terminal.output().find("Usage: wrenfold [options] [DISK_DIR ...]") != std::string::npos,
            c.usage);
        EXPECT_EQ(terminal.output().find(kEnterAlternateScreen), std::string::npos);
    }
}

TEST_F(ProgramExitTest, InterruptRestoresTheTerminal) {
    term::Terminal terminal;
    std::string disk = std::string(WF_TEST_DATA) + "/script/unknown_keyword";
    ASSERT_TRUE(terminal.start({"--drive", "C=" + drive_c_.str(), disk}));
    ASSERT_TRUE(terminal.wait_for_text("Press a key to terminate...")) << terminal.screen_text();
    terminal.send_text("\x03");  // Ctrl-C: SIGINT from the terminal
    // The shell's convention of 128 plus the signal number: SIGINT is 2, so the status is 130.
    EXPECT_EQ(terminal.wait_exit(), 128 + 2);
    const std::string& output = terminal.output();
    std::size_t entered = output.find(kEnterAlternateScreen);
    ASSERT_NE(entered, std::string::npos);
    // Searching from the point of entry means that only a leave sequence after it counts.
    EXPECT_NE(output.find(kLeaveAlternateScreen, entered), std::string::npos);
}

}  // namespace
}  // namespace wf
