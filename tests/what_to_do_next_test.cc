// The lines that tell a user what went wrong and what to do next, beyond the installer's own
// error texts: the disks given in the wrong order or the wrong form, and a destination the
// host refuses to write, named with its host path and the host's real reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/command_run.h"
#include "tests/support/example_install.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

std::string shell_word(const fs::path& path) { return "'" + path.string() + "'"; }

class WhatToDoNext : public ::testing::Test, protected InstallRoot {
  protected:
    WhatToDoNext() {
        for (int number : {1, 2})
            fs::copy(example_disks() / ("disk" + std::to_string(number)), disk(number),
                     fs::copy_options::recursive);
    }

    // The unattended installer (or, with --check among the words, the check) with standard
    // error and output together.
    CommandRun run(const std::string& words) const {
        return run_host_command(std::string(WF_BINARY) + " --no-journal --drive " +
                                shell_word("C=" + drive_c().string()) + " " + words +
                                " </dev/null 2>&1");
    }
};

TEST_F(WhatToDoNext, AWrongFirstDiskSaysWhatItHoldsAndWhatToGive) {
    const std::string one = disk(1).string();
    const std::string two = disk(2).string();
    const std::string script = (disk(1) / "INSTALL.001").string();
    struct Case {
        std::string words;
        int status;
        std::string line;  // the line that names the path and says what to do
    };
    const Case cases[] = {
        {"--unattended " + shell_word(two), 2,
         two + " holds INSTALL.002: this looks like disk 2; give disk 1 first\n"},
        // Disks given in the wrong order are put in order: disk 1 is the one with INSTALL.001.
        {"--check " + shell_word(two) + " " + shell_word(one), 0,
         two + "/INSTALL.002:8: note: RUN "},
        {"--unattended -Afoo " + shell_word(one), 2,
         one + " holds no foo.001: give the directory of the first disk\n"},
        {"--unattended " + shell_word(script), 1,
         "wrenfold: " + script +
             ": this is the installation script, not a disk: give the directory that holds it (" +
             one + ")\n"},
        {"--check " + shell_word(two), 2,
         two + ": note: this directory holds INSTALL.002: this looks like disk 2; give disk 1 "
               "first\n"},
        {"--check -Afoo " + shell_word(one), 2,
         one + ": error: Error opening install.001\n" + one +
             ": note: this directory holds no foo.001: give the directory of the first disk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const CommandRun result = run(c.words);
        EXPECT_EQ(result.status, c.status) << result.out;
        EXPECT_NE(result.out.find(c.line), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find(":0:"), std::string::npos) << result.out;
    }
    EXPECT_TRUE(fs::is_empty(drive_c()));
}

TEST_F(WhatToDoNext, WithoutATerminalThePlainAndUnattendedWaysAreNamed) {
    const CommandRun result = run(shell_word(disk(1)) + " " + shell_word(disk(2)));
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("with --plain or install with --unattended\n"), std::string::npos)
        << result.out;
}

// A user's run into a drive C: the user may not write: the window's "DOS returned:" line is
// the refusal itself, and the host path follows it on standard error and in the log. The
// tests run as root, whom nothing refuses: the installer runs as nobody through setpriv.
TEST_F(WhatToDoNext, AReadOnlyDestinationNamesTheHostPathAndTheRealReason) {
    if (run_host_command("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>&1").status !=
        0)
        GTEST_SKIP() << "setpriv cannot run a command as nobody here";
    const fs::path home = root() / "home";
    fs::create_directories(home);
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(run_host_command("chown -R 65534:65534 " + shell_word(home)).status, 0);
    const fs::path log = home / "install.log";
    const CommandRun result = run_host_command(
        "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=" + shell_word(home) +
        " XDG_STATE_HOME=" + shell_word(home / "state") + " " + WF_BINARY +
        " --unattended --drive " + shell_word("C=" + drive_c().string()) + " --log " +
        shell_word(log) + " " + shell_word(disk(1)) + " " + shell_word(disk(2)) +
        " </dev/null 2>&1");
    const std::string host_line =
        "Host path " + (drive_c() / "STARS").string() + ": Permission denied\n";
    EXPECT_EQ(result.status, 7) << result.out;
    EXPECT_NE(result.out.find("Error creating directory C:\\STARS\\\nDOS returned: Permission "
                              "denied\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(host_line), std::string::npos) << result.out;
    EXPECT_NE(read_host_file(log).find(host_line), std::string::npos) << read_host_file(log);
    EXPECT_TRUE(fs::is_empty(drive_c()));
    // Nothing was changed: no hint to undo it, and the list of runs says so, under its header.
    EXPECT_EQ(result.out.find("wrenfold --undo"), std::string::npos) << result.out;
    const CommandRun installs = run_host_command("XDG_STATE_HOME=" + shell_word(home / "state") +
                                                 " " + WF_BINARY + " --installs");
    EXPECT_EQ(installs.out.rfind("RUN               STATE                  STARTED", 0), 0u)
        << installs.out;
    EXPECT_NE(installs.out.find(" nothing changed "), std::string::npos) << installs.out;
}

}  // namespace
}  // namespace wf
