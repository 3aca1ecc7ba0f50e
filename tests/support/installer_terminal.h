// Test support: the wrenfold program in a terminal, on disks and a drive C: in a private
// directory (see InstallRoot), with the steps every installation starts with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {

class InstallerTerminalTest : public ::testing::Test, protected InstallRoot {
  protected:
    // Waits for the text, then for the output to pause.
    void wait_for(const std::string& text) {
        ASSERT_TRUE(terminal_->wait_for_text(text)) << "missing: " << text << "\n"
                                                    << terminal_->screen_text();
        terminal_->settle(50);
    }

    // Confirms the destinations as the script gives them: through every field (two for an
    // entry the user may change, one for a NOMOD entry), then Yes.
    void accept_destinations(int fields = 2) {
        wait_for("Destination Directory Entry");
        for (int field = 0; field < fields; ++field) terminal_->send_key("Enter");
        wait_for("Are these entries okay?");
        terminal_->send_key("Enter");
    }

    // The installation log of a run started with "--log" and this path: it keeps every line of
    // the transfer window, also those the screen passed over between two of its frames.
    std::filesystem::path install_log() const { return root() / "install.log"; }
    void expect_logged(const std::vector<std::string>& lines) const {
        const std::string log = read_host_file(install_log());
        for (const std::string& line : lines)
            EXPECT_NE(log.find(line), std::string::npos) << "not logged: " << line << "\n" << log;
    }

    std::unique_ptr<term::Terminal> terminal_ = std::make_unique<term::Terminal>();
};

}  // namespace wf
