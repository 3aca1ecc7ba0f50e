// The installation log as an administrator reads it after a run: the real program in a
// terminal, with --log, on a disk that copies, asks, extracts and runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(InstallLog, EveryTransferLineAndDecisionIsAppendedWithATimeStamp) {
    std::string pattern = (fs::temp_directory_path() / "wf-log-XXXXXX").string();
    const fs::path root = mkdtemp(pattern.data());
    const fs::path disk = root / "disk1", drive_c = root / "drive_c", log = root / "install.log";
    fs::create_directories(disk);
    fs::create_directories(drive_c / "APP");
    std::ofstream(disk / "INSTALL.001") << "USER,APP,\"Application\",C:\\APP\r\n"
                                           "FILE,APP,NEW.TXT\r\n"
                                           "FILE,APP,OLD.TXT,VERIFY\r\n"
                                           "FILE,APP,STORE.ZIP\r\n"
                                           "UNZip,APP,STORE\r\n"
                                           "FILE,APP,PROG.EXE\r\n"
                                           "RUN,\"!APP\\PROG.EXE\",!APP\r\n"
                                           "END\r\n";
    std::ofstream(disk / "NEW.TXT") << "new";
    std::ofstream(disk / "OLD.TXT") << "newer";
    std::ofstream(drive_c / "APP" / "OLD.TXT") << "older";
    fs::copy_file(fs::path(WF_TEST_DATA) / "zip/store.zip", disk / "STORE.ZIP");
    std::ofstream(disk / "PROG.EXE") << "#!/bin/sh\nexit 3\n";
    fs::permissions(disk / "PROG.EXE", fs::perms::owner_all);
    std::ofstream(log) << "an earlier run\n";

    {
        term::Terminal terminal;
        ASSERT_TRUE(terminal.start(
            {"--drive", "C=" + drive_c.string(), "--log", log.string(), disk.string()}));
        ASSERT_TRUE(terminal.wait_for_text("Destination Directory Entry"));
        terminal.settle(50);
        terminal.send_key("Enter");
        terminal.send_key("Enter");
        ASSERT_TRUE(terminal.wait_for_text("Are these entries okay?"));
        terminal.settle(50);
        terminal.send_key("Enter");
        ASSERT_TRUE(terminal.wait_for_text("<< File already exists >>")) << terminal.screen_text();
        terminal.settle(50);
        terminal.send_text("y");
        EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    }

    std::vector<std::string> lines = lines_of(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "an earlier run");  // appended, not replaced
    lines.erase(lines.begin());
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*))");
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
        texts.push_back(match[1]);
    }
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
        "Installation ended, exit status 0",
    };
    // The archive engine's own lines come between the search and the result.
    std::vector<std::string> shown;
    for (const std::string& text : texts)
        if (std::find(expected.begin(), expected.end(), text) != expected.end())
            shown.push_back(text);
    EXPECT_EQ(shown, expected);
    EXPECT_GT(texts.size(), expected.size());
    fs::remove_all(root);
}

TEST(InstallLog, AFatalErrorAndItsExitStatusAreLogged) {
    std::string pattern = (fs::temp_directory_path() / "wf-log-XXXXXX").string();
    const fs::path root = mkdtemp(pattern.data());
    const fs::path disk = root / "disk1", log = root / "install.log";
    fs::create_directories(disk);
    fs::create_directories(root / "c");
    std::ofstream(disk / "INSTALL.001") << "USER,APP,\"Application\",C:\\APP\r\n"
                                           "FILE,APP,GONE.TXT\r\n"
                                           "END\r\n";
    {
        term::Terminal terminal;
        ASSERT_TRUE(terminal.start(
            {"--drive", "C=" + (root / "c").string(), "--log", log.string(), disk.string()}));
        ASSERT_TRUE(terminal.wait_for_text("Destination Directory Entry"));
        terminal.settle(50);
        terminal.send_key("Enter");
        terminal.send_key("Enter");
        ASSERT_TRUE(terminal.wait_for_text("Are these entries okay?"));
        terminal.settle(50);
        terminal.send_key("Enter");
        ASSERT_TRUE(terminal.wait_for_text("Error copying")) << terminal.screen_text();
        terminal.settle(50);
        terminal.send_key("Enter");
        EXPECT_EQ(terminal.wait_exit(), 5);
    }
    const std::vector<std::string> lines = lines_of(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find(" Fatal error 5: Error copying A:\\GONE.TXT"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(" Installation ended, exit status 5"), std::string::npos) << lines[2];
    fs::remove_all(root);
}

}  // namespace
}  // namespace wf
