// The terminal as the installer leaves it: the modes `stty -g` shows before the program starts
// and after it has ended are the same, whichever way it ends, and a resize never crashes it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& relative) {
    return std::string(WF_TEST_DATA) + "/" + relative;
}

class TerminalRestore : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(work_.path().empty());
        fs::create_directory(work_.path() / "c");
    }

    // Starts the installer on the disk through a shell that records `stty -g` first.
    bool start(term::Terminal& t, const std::string& disk) {
        return t.start_program(
            "/bin/sh", {"-c", "stty -g > \"$0\" && exec \"$@\"", (work_.path() / "before").string(),
                        WF_BINARY, "--drive", "C=" + (work_.path() / "c").string(), disk});
    }
    std::string modes_before() const { return read_host_file(work_.path() / "before"); }
    static std::string modes_now(const term::Terminal& t) {
        return run_host_command("stty -g -F " + t.device_name()).out;
    }

    HostTempDir work_;
};

TEST_F(TerminalRestore, ModesAreTheSameAfterEveryEnd) {
    struct Case {
        const char* name;
        std::string disk;
        const char* wait_for;
        int signal_number;  // 0: keys end it
        const char* key;    // pressed until the program ends
        int status;
    };
    const std::string hello = fixture("ui/hello30");
    const std::string empty = (work_.path() / "c").string();  // no INSTALL.001 there
    const Case cases[] = {
        {"normal end", hello, "Hello line 14", 0, "Enter", 0},
        {"Escape, confirmed", fixture("ui/two_disks/disk1"), "Destination Directory Entry", 0,
         "Escape", 6},
        {"SIGINT", hello, "Hello line 14", SIGINT, nullptr, 128 + SIGINT},
        {"SIGTERM", hello, "Hello line 14", SIGTERM, nullptr, 128 + SIGTERM},
        {"SIGHUP", hello, "Hello line 14", SIGHUP, nullptr, 128 + SIGHUP},
        {"SIGQUIT in a dialog", fixture("ui/two_disks/disk1"), "Destination Directory Entry",
         SIGQUIT, nullptr, 128 + SIGQUIT},
        {"fatal 2, no module", empty, "Press a key to terminate", 0, "Space", 2},
        {"fatal 3, missing field", fixture("script/language"), "Press a key", 0, "Space", 3},
        {"fatal 10, no END", fixture("script/no_end"), "Press a key", 0, "Space", 10},
        {"fatal 11, no label", fixture("script/label_not_found"), "Press a key", 0, "Space", 11},
        {"fatal 29, bad command", fixture("script/garbage"), "Press a key", 0, "Space", 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        term::Terminal t;
        ASSERT_TRUE(start(t, c.disk));
        ASSERT_TRUE(t.wait_for_text(c.wait_for)) << t.screen_text();
        const std::string before = modes_before();
        ASSERT_FALSE(before.empty());
        EXPECT_NE(modes_now(t), before) << "the installer runs in its own terminal modes";
        if (c.signal_number != 0) t.send_signal(c.signal_number);
        for (int presses = 0; c.key && presses < 5 && t.running(); ++presses) {
            t.send_key(c.key);
            t.settle(100, 1000);
        }
        EXPECT_EQ(t.wait_exit(), c.status) << t.screen_text();
        EXPECT_EQ(modes_now(t), before);
        EXPECT_TRUE(t.cursor_visible());
    }
}

// Ctrl-\ while a large file is copied: the terminal comes back as it was.
TEST_F(TerminalRestore, SigquitDuringACopyRestoresTheModes) {
    const fs::path disk = work_.path() / "disk";
    fs::create_directory(disk);
    write_host_file(disk / "INSTALL.001", "USER,APP,App,C:\\APP\nFILE,APP,BIG.DAT\nEND\n");
    write_host_file(disk / "BIG.DAT", "");
    fs::resize_file(disk / "BIG.DAT", 1u << 30);  // sparse
    term::Terminal t;
    ASSERT_TRUE(start(t, disk.string()));
    ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
    t.send_key("Enter");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("BIG.DAT")) << t.screen_text();
    t.send_signal(SIGQUIT);
    EXPECT_EQ(t.wait_exit(), 128 + SIGQUIT) << t.screen_text();
    EXPECT_EQ(modes_now(t), modes_before());
    EXPECT_TRUE(t.cursor_visible());
    // Never partial under its name, and the temporary file went with the signal.
    EXPECT_TRUE(fs::is_empty(work_.path() / "c" / "APP"));
}

TEST_F(TerminalRestore, ResizingDuringARunDoesNotCrash) {
    term::Terminal t;
    ASSERT_TRUE(start(t, fixture("ui/hello30")));
    ASSERT_TRUE(t.wait_for_text("Hello line 14")) << t.screen_text();
    // Larger, smaller than the installer needs, tiny, and back.
    for (auto [rows, columns] : {std::pair{40, 132}, {24, 79}, {5, 10}, {1, 1}, {25, 80}}) {
        t.resize(rows, columns);
        t.settle(100, 1000);
    }
    t.send_key("Enter");
    t.settle(100, 1000);
    for (int presses = 0; presses < 5 && t.running(); ++presses) {
        t.send_key("Enter");
        t.settle(100, 1000);
    }
    // The run goes on to its normal end.
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
    EXPECT_EQ(modes_now(t), modes_before());
}

}  // namespace
}  // namespace wf
