// CHAIN from the user's side: the installer replaces itself with a fresh run on the disk that
// holds the next module, keeping the drive map and the machine settings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/term/term_harness.h"

namespace wf {
namespace {

TEST(ChainedRunTest, NextModuleRunsFromItsOwnDisk) {
    std::string pattern = (std::filesystem::temp_directory_path() / "wf-chain-XXXXXX").string();
    const std::string drive_c = mkdtemp(pattern.data());
    const std::string disks = std::string(WF_TEST_DATA) + "/chain/";
    term::Terminal terminal;
    ASSERT_TRUE(terminal.start({"--drive", "C=" + drive_c, "--machine", "cpu=386",
                                disks + "disk1", disks + "disk2"}));
    ASSERT_TRUE(terminal.wait_for_text("Do you want to install another module?"))
        << terminal.screen_text();
    terminal.send_key("Enter");  // Yes
    ASSERT_TRUE(terminal.wait_for_text("Install Disk and press Enter")) << terminal.screen_text();
    terminal.send_key("Enter");
    ASSERT_TRUE(terminal.wait_for_text("Second module on a 386")) << terminal.screen_text();
    terminal.send_key("Enter");
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    std::error_code ignored;
    std::filesystem::remove_all(drive_c, ignored);
}

}  // namespace
}  // namespace wf
