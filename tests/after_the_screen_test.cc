// What the interactive installer leaves on the terminal once its screen is gone: the fatal
// error's lines, where a disk was looked for when the user gave up at its prompt, the
// programs that --no-run kept from running, and where drive C: is when no DOSBox mounts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/installer_terminal.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";

// Each test writes its script with write_script() before it starts the program, and calls
// written_after_the_screen() only after wait_exit(), when the output is complete.
class AfterTheScreen : public InstallerTerminalTest {
  protected:
    // What the program wrote after it left the alternate screen (its last frame is gone).
    std::string written_after_the_screen() const {
        const std::string& output = terminal_->output();
        // The last switch back counts, should there be several. If the program never left the
        // alternate screen the result is empty, so a search for an expected line fails.
        const std::size_t left = output.rfind(kLeaveAlternateScreen);
        return left == std::string::npos
                   ? std::string()
                   : output.substr(left + std::string(kLeaveAlternateScreen).size());
    }

    void write_script(const std::string& text) {
        // An output stream creates no directories, so the disk's directory has to exist before the
        // script is opened.
        fs::create_directories(disk(1));
        std::ofstream(disk(1) / "INSTALL.001") << text;
    }
};

TEST_F(AfterTheScreen, AFatalErrorLeavesItsLinesOnStandardError) {
    // BOGUS stands on the second line, which is the number the message must name. The error comes
    // before any destination is asked for, so this test does not call accept_destinations().
    write_script("USER,APP,\"Application\",C:\\APP\r\nBOGUS\r\nEND\r\n");
    ASSERT_TRUE(terminal_->start({"--drive", "C=" + drive_c().string(), disk(1).string()}));
    wait_for("Press a key to terminate...");
    terminal_->send_key("Enter");
    EXPECT_EQ(terminal_->wait_exit(), 29);
    const std::string after = written_after_the_screen();
    for (const char* line : {"Invalid command: line 2", "Command found was: BOGUS"})
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
}

TEST_F(AfterTheScreen, GivingUpAtADiskPromptTellsWhereTheDiskWasLookedFor) {
    // The script ends with DISK, so the installation goes on to INSTALL.002. Only the first disk
    // is given on the command line, and it does not hold that file.
    write_script("USER,APP,\"Application\",C:\\APP\r\nDISK,\"Disk 2\"\r\n");
    ASSERT_TRUE(terminal_->start({"--drive", "C=" + drive_c().string(), disk(1).string()}));
    accept_destinations();
    wait_for("Please insert Disk 2");
    // Enter makes the installer look for the disk and fail; the next Enter closes that message and
    // brings the prompt back. The first Escape then only opens a confirmation, and the second one
    // there ends the run with code 6.
    terminal_->send_key("Enter");
    wait_for("Incorrect disk or file not found.");
    terminal_->send_key("Enter");
    wait_for("Please insert Disk 2");
    terminal_->send_key("Escape");
    wait_for("You have pressed the Escape key");
    terminal_->send_key("Escape");
    EXPECT_EQ(terminal_->wait_exit(), 6);
    const std::string after = written_after_the_screen();
    // The place searched and drive C: are reported as resolved paths, while the disk in the
    // suggested command stays as it was typed. That is why only two of the three paths go through
    // canonical().
    const std::string disk1 = fs::canonical(disk(1)).string();
    for (const std::string& line :
         {"wrenfold: INSTALL.002 (Disk 2) was looked for in " + disk1 + "\r\n",
          "wrenfold: give the disk that holds it (a directory or an image) after the others: "
          "wrenfold --drive C=" +
              fs::canonical(drive_c()).string() + " -- " + disk(1).string() + " DISK\r\n"})
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
}

TEST_F(AfterTheScreen, NoRunListsEachProgramAsNotRun) {
    write_script(
        "USER,APP,\"Application\",C:\\APP\r\n"
        "FILE,APP,SETUP.BAT\r\n"
        "RUN,\"!APP\\SETUP.BAT\",!APP\r\n"
        "END\r\n");
    // If it were started in the APP directory, this shell script would leave RAN.TXT there, so the
    // missing file shows that nothing ran. It is made executable so that a lack of permission
    // cannot be the reason.
    std::ofstream(disk(1) / "SETUP.BAT") << "#!/bin/sh\necho ran > RAN.TXT\n";
    fs::permissions(disk(1) / "SETUP.BAT", fs::perms::owner_all);
    ASSERT_TRUE(terminal_->start({"--no-run", "--log", install_log().string(), "--drive",
                                  "C=" + drive_c().string(), disk(1).string()}));
    accept_destinations();
    wait_for("Not run: C:\\APP\\SETUP.BAT");
    EXPECT_EQ(terminal_->wait_exit(), 0);
    // The FILE line still takes effect: --no-run holds back the program but not the copying.
    EXPECT_TRUE(fs::exists(drive_c() / "APP" / "SETUP.BAT"));
    EXPECT_FALSE(fs::exists(drive_c() / "APP" / "RAN.TXT"));
    expect_logged({"Not run: C:\\APP\\SETUP.BAT"});
}

TEST_F(AfterTheScreen, WhereDriveCIsWhenNoDosBoxConfigurationMountsIt) {
    write_script("USER,APP,\"Application\",C:\\APP\r\nEND\r\n");
    // No --drive is given, so C: can only come from this configuration. Its imgmount line names a
    // disk image, which offers no host directory to install into. The run still ends with 0 and
    // explains afterwards where C: is.
    const fs::path conf = disk(1).parent_path() / "image.conf";
    std::ofstream(conf) << "[autoexec]\nimgmount c /images/c.img\n";
    ASSERT_TRUE(terminal_->start({"--dosbox-conf", conf.string(), disk(1).string()}));
    accept_destinations();
    EXPECT_EQ(terminal_->wait_exit(), 0);
    const std::string after = written_after_the_screen();
    const std::string reason = "wrenfold: no DOSBox configuration mounts C: at a directory (" +
                               conf.string() + " mounts C: from a disk image (imgmount))";
    EXPECT_NE(after.find(reason), std::string::npos) << after;
    EXPECT_NE(after.find("to the [autoexec] section of its configuration:"), std::string::npos)
        << after;
}

}  // namespace
}  // namespace wf
