// The installation log as an administrator reads it after a run: the real program in a
// terminal, with --log, on a disk that copies, asks, extracts and runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/installer_terminal.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Reads the file afresh on each call. getline drops the newline and still returns a last line
// without one. A file that cannot be opened gives an empty vector, so callers check the size
// before they index.
std::vector<std::string> lines_of(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class InstallLog : public InstallerTerminalTest {
  protected:
    fs::path log() const { return root() / "install.log"; }
};

TEST_F(InstallLog, EveryTransferLineAndDecisionIsAppendedWithATimeStamp) {
    const fs::path disk = this->disk(1), drive_c = this->drive_c(), log = this->log();
    fs::create_directories(disk);
    fs::create_directories(drive_c / "APP");
    // OLD.TXT carries VERIFY and already exists on drive C, which brings up the overwrite
    // question. The two RUN lines start one .EXE and one .BAT, because the log words these
    // differently.
    std::ofstream(disk / "INSTALL.001") << "USER,APP,\"Application\",C:\\APP\r\n"
                                           "FILE,APP,NEW.TXT\r\n"
                                           "FILE,APP,OLD.TXT,VERIFY\r\n"
                                           "FILE,APP,STORE.ZIP\r\n"
                                           "UNZip,APP,STORE\r\n"
                                           "FILE,APP,PROG.EXE\r\n"
                                           "RUN,\"!APP\\PROG.EXE\",!APP\r\n"
                                           "FILE,APP,DONE.BAT\r\n"
                                           "RUN,\"!APP\\DONE.BAT\",!APP\r\n"
                                           "END\r\n";
    std::ofstream(disk / "NEW.TXT") << "new";
    std::ofstream(disk / "OLD.TXT") << "newer";
    std::ofstream(drive_c / "APP" / "OLD.TXT") << "older";
    fs::copy_file(fs::path(WF_TEST_DATA) / "zip/store.zip", disk / "STORE.ZIP");
    // The programs are shell scripts under DOS names, so they need the execute permission set
    // below. Their statuses, 3 and 4, differ so that each log entry can be traced to its program.
    std::ofstream(disk / "PROG.EXE") << "#!/bin/sh\nexit 3\n";
    fs::permissions(disk / "PROG.EXE", fs::perms::owner_all);
    std::ofstream(disk / "DONE.BAT") << "#!/bin/sh\nexit 4\n";
    fs::permissions(disk / "DONE.BAT", fs::perms::owner_all);
    // The temporary stream closes at the end of the statement, so this line is on the disk before
    // the installer opens the log.
    std::ofstream(log) << "an earlier run\n";

    ASSERT_TRUE(terminal_->start({"--host-programs", "--drive", "C=" + drive_c.string(), "--log",
                                  log.string(), disk.string()}));
    accept_destinations();
    wait_for("<< File already exists >>");
    terminal_->send_text("y");
    // The run ends with 0 although its programs returned 3 and 4: their statuses reach the log but
    // not the installer's own.
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();

    std::vector<std::string> lines = lines_of(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "an earlier run");  // appended, not replaced
    lines.erase(lines.begin());
    // regex_match must cover the whole line, and group 1 is what follows the stamp: "2001-02-03
    // 04:05:06 Searching STORE" yields "Searching STORE". Only the digits' layout is checked, not
    // their ranges.
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*))");
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
        texts.push_back(match[1]);
    }
    // The order matters: PROG.EXE's transfer is expected before the search of STORE, although the
    // script names UNZip first.
    const std::vector<std::string> expected = {
        "Installation started: wrenfold " WRENFOLD_VERSION ", disks " + disk.string() +
            ", drive C: " + drive_c.string(),
        "Transferring A:\\NEW.TXT to C:\\APP\\NEW.TXT",
        "Asked whether to overwrite C:\\APP\\OLD.TXT: yes",
        "Transferring A:\\OLD.TXT to C:\\APP\\OLD.TXT",
        "Transferring A:\\STORE.ZIP to C:\\APP\\STORE.ZIP",
        "Transferring A:\\PROG.EXE to C:\\APP\\PROG.EXE",
        "Searching STORE",
        "Extracted C:\\APP\\STORE.zip",
        "Ran C:\\APP\\PROG.EXE: exit status 3",
        // The interpreter's status is logged as its own, and never reported on the screen.
        "Ran C:\\APP\\DONE.BAT through the command interpreter: exit status 4",
        "Installation ended, exit status 0",
    };
    // The archive engine's own lines come between the search and the result.
    std::vector<std::string> shown;
    // Keeps the log's order and any repeats, so a listed line that is missing, doubled or out of
    // place fails the comparison, while an unlisted one passes.
    for (const std::string& text : texts)
        if (std::find(expected.begin(), expected.end(), text) != expected.end())
            shown.push_back(text);
    EXPECT_EQ(shown, expected);
    // Strictly greater: at least one line beyond the listed ones must have been logged.
    EXPECT_GT(texts.size(), expected.size());
}

TEST_F(InstallLog, AFatalErrorAndItsExitStatusAreLogged) {
    const fs::path disk = this->disk(1), log = this->log();
    fs::create_directories(disk);
    // GONE.TXT is never created on the disk, so its copy must fail.
    std::ofstream(disk / "INSTALL.001") << "USER,APP,\"Application\",C:\\APP\r\n"
                                           "FILE,APP,GONE.TXT\r\n"
                                           "END\r\n";
    ASSERT_TRUE(terminal_->start(
        {"--drive", "C=" + drive_c().string(), "--log", log.string(), disk.string()}));
    accept_destinations();
    wait_for("Error copying");
    // Without --unattended the error waits for a key before the run ends.
    terminal_->send_key("Enter");
    EXPECT_EQ(terminal_->wait_exit(), 5);
    const std::vector<std::string> lines = lines_of(log);
    // The log did not exist before, so it holds just the start, the error and the end. Stopping
    // here on another count keeps lines[1] and lines[2] in range.
    ASSERT_EQ(lines.size(), 3u);
    // The leading space is the one after the time stamp, and the 5 is the same number as the exit
    // status above.
    EXPECT_NE(lines[1].find(" Fatal error 5: Error copying A:\\GONE.TXT"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(" Installation ended, exit status 5"), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace wf
