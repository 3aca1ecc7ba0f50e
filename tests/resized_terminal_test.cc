// The terminal resized during a dialog: below the screen's 80 x 25 one line asks for the room
// instead of a clipped screen; with the room back the dialog is drawn again as it was, and a
// larger terminal shows it at its top left.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/example_install.h"
#include "tests/support/installer_terminal.h"

namespace wf {
namespace {

class ResizedTerminal : public InstallerTerminalTest {};

TEST_F(ResizedTerminal, BelowTheScreenSizeANoticeUntilTheDialogFitsAgain) {
    ASSERT_TRUE(terminal_->start({"--no-journal", "--drive", "C=" + drive_c().string(),
                                  (example_disks() / "disk1").string(),
                                  (example_disks() / "disk2").string()}));
    wait_for("Welcome to Star Chart 2.1");
    const std::string dialog = terminal_->screen_text();
    const int welcome_row = 11;
    const int welcome_column = terminal_->column_of(welcome_row, "Welcome to Star Chart 2.1");

    for (const auto& [rows, columns] : {std::pair{20, 60}, std::pair{25, 79}}) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        terminal_->resize(rows, columns);
        ASSERT_TRUE(terminal_->wait_for_text("enlarge the terminal to 80 x 25"))
            << terminal_->screen_text();
        terminal_->settle(50);
        EXPECT_EQ(terminal_->screen_text().find("Welcome"), std::string::npos)
            << terminal_->screen_text();
    }
    terminal_->resize(25, 80);
    wait_for("Welcome to Star Chart 2.1");
    EXPECT_EQ(terminal_->screen_text(), dialog);

    terminal_->resize(30, 100);
    terminal_->settle(200);
    EXPECT_EQ(terminal_->column_of(welcome_row, "Welcome to Star Chart 2.1"), welcome_column)
        << terminal_->screen_text();
    // The dialog still takes its keys: the next welcome page.
    terminal_->send_key("Space");
    wait_for("Star Chart needs a 286");
}

}  // namespace
}  // namespace wf
