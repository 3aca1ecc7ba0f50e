// CHAIN from the user's side: the installer replaces itself with a fresh run on the disk that
// holds the next module, keeping the drive map and the machine settings.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

TEST(ChainedRunTest, NextModuleRunsFromItsOwnDisk) {
    const HostTempDir drive_c_dir;
    const std::string drive_c = drive_c_dir.str();
    const std::string disks = std::string(WF_TEST_DATA) + "/chain/";
    term::Terminal terminal;
    ASSERT_TRUE(terminal.start(
        {"--drive", "C=" + drive_c, "--machine", "cpu=386", disks + "disk1", disks + "disk2"}));
    ASSERT_TRUE(terminal.wait_for_text("Do you want to install another module?"))
        << terminal.screen_text();
    terminal.send_key("Enter");  // Yes
    ASSERT_TRUE(terminal.wait_for_text("Install Disk and press Enter")) << terminal.screen_text();
    terminal.send_key("Enter");
    ASSERT_TRUE(terminal.wait_for_text("Second module on a 386")) << terminal.screen_text();
    terminal.send_key("Enter");
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
}

}  // namespace
}  // namespace wf
