// Test support: the bundled two-disk example (examples/disk1, examples/disk2) installed on the
// full screen with both optional parts, the script's directories and Yes to every system file,
// the answers the other front ends' tests give it too.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/term/term_harness.h"

namespace wf {

inline std::filesystem::path example_disks() {
    return std::filesystem::path(WF_TEST_DATA).parent_path().parent_path() / "examples";
}

// Answers every question of the example on the started terminal, up to its end with status 0.
inline void answer_example_on_the_screen(term::Terminal& t) {
    auto wait_for = [&](const char* text) {
        ASSERT_TRUE(t.wait_for_text(text, 20000)) << "missing: " << text << "\n" << t.screen_text();
        t.settle(50);
    };
    wait_for("Welcome to Star Chart 2.1");
    t.send_key("Space");
    wait_for("Star Chart needs a 286");
    t.send_key("Space");
    wait_for("Guided tours");
    t.send_key("Space");
    t.send_key("Enter");
    t.send_key("Space");
    t.send_key("CtrlEnter");
    wait_for("Are these entries okay?");
    t.send_key("Enter");
    wait_for("Destination Directory Entry");
    t.send_key("CtrlEnter");
    wait_for("Are these entries okay?");
    t.send_key("Enter");
    wait_for("README.TXT");
    t.send_key("Escape");
    wait_for("Please insert Disk 2");
    t.send_key("Enter");
    for (const char* question :
         {"Config.sys may need", "does not have the PATH entry", "environmental variables"}) {
        wait_for(question);
        t.send_key("Enter");
    }
    wait_for("Reminder");
    t.send_key("Space");
    wait_for("Star Chart 2.1 is now installed.");
    t.send_key("Space");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen_text();
}

}  // namespace wf
