// Installations as a user sees them: the wrenfold program in a terminal, from distribution disk
// directories into the directory that stands for drive C:, with the transfer log, the
// questions and the boxes of the installation steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/installer_terminal.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

constexpr time_t kOldTime = 700000000;  // 1992

// Bytes that are not text, so that a translation on the way would show.
std::string binary_bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

class Installation : public InstallerTerminalTest {
  protected:
    // Starts the installer on the disks that exist, in order. Their programs are host
    // scripts that stand for a disk's programs.
    void start(const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments{"--host-programs", "--drive", "C=" + drive_c().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (int number = 1; fs::exists(disk(number)); ++number)
            arguments.push_back(disk(number).string());
        ASSERT_TRUE(terminal_->start(arguments));
    }

    // The entries of the private directory: nothing but the disks and drive C:.
    std::set<std::string> top_level() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(root()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(Installation, TwoDisksFromWelcomeToGoodbye) {
    write_dated_file(disk(1) / "INSTALL.001",
                     "BANNER,\"Test Product 1.0\"\r\n"
                     "HELLO,\"Welcome to the test product.\"\r\n"
                     "USER,APP,\"Application\",C:\\APP\r\n"
                     "SUBDIR,APP,DATA\r\n"
                     "FILE,APP,PROG.EXE\r\n"
                     "FILE,APP,DATA\\TABLE.DAT\r\n"
                     "FILE,APP,BOOK.TX1T\r\n"
                     "PRERUN,\"test -e PROG.EXE || echo pre >>RUNS.TXT\",!APP\r\n"
                     "RUN,\"echo one >>RUNS.TXT\",!APP\r\n"
                     "DISK,\"Disk 2\"\r\n");
    write_dated_file(disk(2) / "INSTALL.002",
                     "FILE,APP,BOOK.TX2T\r\n"
                     "FILE,APP,README.TXT\r\n"
                     "RUN,\"echo two >>RUNS.TXT\",!APP\r\n"
                     "GOODBYE,\"The test product is installed.\"\r\n"
                     "END\r\n");
    write_dated_file(disk(1) / "PROG.EXE", binary_bytes(150000, 1), kDiskTime);
    write_dated_file(disk(1) / "TABLE.DAT", binary_bytes(3000, 2), kDiskTime + 2);
    write_dated_file(disk(1) / "BOOK.TX1", "The first half of the book,\r\n", kDiskTime + 4);
    write_dated_file(disk(2) / "BOOK.TX2", "and the second half.\r\n", kDiskTime + 6);
    write_dated_file(disk(2) / "README.TXT", "Read me.\r\n\x1a", kDiskTime + 8);

    start({"--log", install_log().string()});
    wait_for("Welcome to the test product.");
    terminal_->send_key("Space");
    accept_destinations();
    wait_for("Please insert Disk 2 and press Enter...");
    // The log window has gone by now; its lines are in the installation log.
    expect_logged({"Transferring A:\\PROG.EXE to C:\\APP\\PROG.EXE",
                   "Transferring A:\\TABLE.DAT to C:\\APP\\DATA\\TABLE.DAT",
                   "Transferring A:\\BOOK.TX1 to C:\\APP\\BOOK.TXT"});
    terminal_->send_key("Enter");
    wait_for("The test product is installed.");
    expect_logged({"Appending    A:\\BOOK.TX2 to C:\\APP\\BOOK.TXT",
                   "Transferring A:\\README.TXT to C:\\APP\\README.TXT"});
    terminal_->send_key("Space");
    EXPECT_EQ(terminal_->wait_exit(), 0);

    const fs::path app = drive_c() / "APP";
    EXPECT_EQ(read_host_file(app / "PROG.EXE"), read_host_file(disk(1) / "PROG.EXE"));
    EXPECT_EQ(read_host_file(app / "DATA" / "TABLE.DAT"), read_host_file(disk(1) / "TABLE.DAT"));
    EXPECT_EQ(read_host_file(app / "BOOK.TXT"),
              read_host_file(disk(1) / "BOOK.TX1") + read_host_file(disk(2) / "BOOK.TX2"));
    EXPECT_EQ(read_host_file(app / "README.TXT"), read_host_file(disk(2) / "README.TXT"));
    EXPECT_EQ(mtime_of(app / "PROG.EXE"), kDiskTime);
    EXPECT_EQ(mtime_of(app / "DATA" / "TABLE.DAT"), kDiskTime + 2);
    EXPECT_EQ(mtime_of(app / "BOOK.TXT"), kDiskTime + 6);  // the last part's stamp
    EXPECT_EQ(mtime_of(app / "README.TXT"), kDiskTime + 8);
    // PRERUN before the first disk's files, each RUN once, after its own disk.
    EXPECT_EQ(read_host_file(app / "RUNS.TXT"), "pre\none\ntwo\n");
    std::set<std::string> installed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(drive_c()))
        installed.insert(fs::relative(entry.path(), drive_c()).string());
    EXPECT_EQ(installed,
              (std::set<std::string>{"APP", "APP/PROG.EXE", "APP/DATA", "APP/DATA/TABLE.DAT",
                                     "APP/BOOK.TXT", "APP/README.TXT", "APP/RUNS.TXT"}));
}

TEST_F(Installation, ProtectBypassesAndVerifyAsksForEveryExistingFile) {
    write_dated_file(disk(1) / "INSTALL.001",
                     "USER,APP,\"Application\",C:\\APP\r\n"
                     "FILE,APP,KEEP1.TXT,PROTECT\r\n"
                     "FILE,APP,KEEP2.TXT,PROTECT\r\n"
                     "FILE,APP,NEW.TXT,PROTECT\r\n"
                     "FILE,APP,ASK1.TXT,VERIFY\r\n"
                     "FILE,APP,ASK2.TXT,VERIFY\r\n"
                     "END\r\n");
    for (const char* name : {"KEEP1.TXT", "KEEP2.TXT", "NEW.TXT", "ASK1.TXT", "ASK2.TXT"}) {
        write_dated_file(disk(1) / name, std::string("new ") + name);
        if (std::string(name) != "NEW.TXT")
            write_dated_file(drive_c() / "APP" / name, std::string("installed ") + name, kOldTime);
    }

    start({"--log", install_log().string()});
    accept_destinations();
    wait_for("<< File already exists >>");
    EXPECT_GE(terminal_->row_of("C:\\APP\\ASK1.TXT"), 0) << terminal_->screen_text();
    EXPECT_GE(terminal_->row_of("Do you want to overwrite this file?"), 0);
    EXPECT_EQ(terminal_->row_of("Installing files from Disk 1"), 2);
    // The log behind the question, in the log window from row 9 on: both protected files
    // bypassed, the new one copied. The question box hides the rest of each line.
    const char* log_before[] = {"Bypassing ", "Bypassing ", "Transferri"};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(terminal_->column_of(row + 9, log_before[row]), 5) << terminal_->screen_text();
    terminal_->send_key("Enter");  // No is selected first
    ASSERT_TRUE(terminal_->wait_for_text("C:\\APP\\ASK2.TXT")) << terminal_->screen_text();
    terminal_->settle(50);
    EXPECT_GE(terminal_->row_of("<< File already exists >>"), 0);
    EXPECT_EQ(terminal_->column_of(12, "Bypassing "), 5) << terminal_->screen_text();
    terminal_->send_text("y");
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    expect_logged({"Bypassing    C:\\APP\\KEEP1.TXT", "Bypassing    C:\\APP\\KEEP2.TXT",
                   "Transferring A:\\NEW.TXT to C:\\APP\\NEW.TXT", "Bypassing    C:\\APP\\ASK1.TXT",
                   "Transferring A:\\ASK2.TXT to C:\\APP\\ASK2.TXT"});

    for (const char* name : {"KEEP1.TXT", "KEEP2.TXT", "ASK1.TXT"})
        EXPECT_EQ(read_host_file(drive_c() / "APP" / name), std::string("installed ") + name);
    EXPECT_EQ(read_host_file(drive_c() / "APP" / "NEW.TXT"), "new NEW.TXT");
    EXPECT_EQ(read_host_file(drive_c() / "APP" / "ASK2.TXT"), "new ASK2.TXT");
}

TEST_F(Installation, ShortSpaceShowsTheBoxUntilContinueOrAbort) {
    write_dated_file(disk(1) / "INSTALL.001",
                     "USER,APP,\"Application\",C:\\APP\r\n"
                     "USER,DATA,\"Data\",C:\\DATA\r\n"
                     "SPACE,APP,2000000000\r\n"
                     "SPACE,DATA,2000000000\r\n"
                     "END\r\n");
    start();
    accept_destinations(4);
    wait_for("<< Insufficient Disk Space? >>");
    // A 16 x 58 box centred on 25 x 80: rows 4 to 19, columns 11 to 68.
    EXPECT_EQ(terminal_->row_of("<< Insufficient Disk Space? >>"), 5);
    EXPECT_EQ(terminal_->row_of("Space needed -> 4000000000"), 8) << terminal_->screen_text();
    EXPECT_EQ(terminal_->row_of("Space available on drive C: -> "), 7);
    EXPECT_EQ(terminal_->row_of("What do you want to do?"), 16);
    // The items at interior columns 17 and 29, each text with a blank first.
    EXPECT_EQ(terminal_->column_of(18, "Continue"), 30) << terminal_->row_text(18);
    EXPECT_EQ(terminal_->column_of(18, "Abort"), 42);
    EXPECT_EQ(terminal_->attribute(18, 32), 0x70);  // the bar on Continue, in highlight_color
    EXPECT_EQ(terminal_->attribute(18, 44), 0x47);  // Abort in alert_color
    EXPECT_EQ(terminal_->attribute(17, 40), 0x47);  // the separator
    EXPECT_EQ(terminal_->attribute(6, 40), 0x47);   // alert colour

    terminal_->send_key("Escape");  // shown again
    terminal_->settle(200);
    EXPECT_TRUE(terminal_->running());
    EXPECT_EQ(terminal_->row_of("<< Insufficient Disk Space? >>"), 5) << terminal_->screen_text();
    terminal_->send_text("a");
    EXPECT_EQ(terminal_->wait_exit(), 14);
    EXPECT_FALSE(fs::exists(drive_c() / "APP"));
}

TEST_F(Installation, ContinueAtShortSpaceInstallsAnyway) {
    write_dated_file(disk(1) / "INSTALL.001",
                     "USER,APP,\"Application\",C:\\APP\r\n"
                     "USER,DATA,\"Data\",C:\\DATA\r\n"
                     "FILE,APP,A.TXT\r\n"
                     "SPACE,APP,1\r\n"
                     "SPACE,APP,2000000000\r\n"  // a later SPACE line replaces the amount
                     "SPACE,DATA,2000000000\r\n"
                     "END\r\n");
    write_dated_file(disk(1) / "A.TXT", "a");
    start();
    accept_destinations(4);
    wait_for("<< Insufficient Disk Space? >>");
    EXPECT_GE(terminal_->row_of("Space needed -> 4000000000"), 0) << terminal_->screen_text();
    terminal_->send_key("Enter");  // Continue is selected first
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    EXPECT_EQ(read_host_file(drive_c() / "APP" / "A.TXT"), "a");
}

// A full disk, as a file size limit makes it: the write stops short and the run ends with
// "Error writing" naming the target (fatal error 12); the copy's code went into the log.
TEST_F(Installation, AFullDiskEndsWithErrorWriting) {
    write_dated_file(disk(1) / "INSTALL.001",
                     "USER,APP,\"Application\",C:\\APP\r\n"
                     "FILE,APP,BIG.DAT\r\n"
                     "END\r\n");
    write_dated_file(disk(1) / "BIG.DAT", binary_bytes(300000, 4));
    // Limits of 128 blocks of 512 bytes; SIGXFSZ ignored, so write returns short.
    const std::string command = "trap '' XFSZ; ulimit -f 128; exec \"$0\" \"$@\"";
    ASSERT_TRUE(terminal_->start_program(
        "/bin/sh", {"-c", command, WF_BINARY, "--drive", "C=" + drive_c().string(), "--log",
                    install_log().string(), disk(1).string()}));
    accept_destinations();
    wait_for("Press a key to terminate...");
    EXPECT_GE(terminal_->row_of("Error writing: C:\\APP\\BIG.DAT"), 0) << terminal_->screen_text();
    EXPECT_GE(terminal_->row_of("Target disk is probably full"), 0);
    expect_logged({"Err 4"});
    terminal_->send_key("Space");
    EXPECT_EQ(terminal_->wait_exit(), 12);
}

// A host program, as the script names it, that ends with the exit status 3.
void write_failing_program(const fs::path& path) {
    write_dated_file(path, "#!/bin/sh\nexit 3\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// The next item after each program writes a file in its working directory, so the test sees
// that the installation went on; a box that waits for a key would keep the program from ending.
TEST_F(Installation, ExitStatusOfAProgramIsReportedOnlyWithRunErrorNotify) {
    for (bool notify : {false, true}) {
        SCOPED_TRACE(notify ? "RUNERRNOTIFY" : "silent");
        fs::remove_all(disk(1));
        write_dated_file(disk(1) / "INSTALL.001", std::string(notify ? "RUNERRNOTIFY\r\n" : "") +
                                                      "USER,APP,\"Application\",C:\\APP\r\n"
                                                      "FILE,APP,FAIL.EXE\r\n"
                                                      "RUN,\"!APP\\FAIL.EXE /Q\",!APP\r\n"
                                                      "RUN,\"echo next >NEXT.TXT\",!APP\r\n"
                                                      "END\r\n");
        write_failing_program(disk(1) / "FAIL.EXE");
        fs::remove_all(drive_c() / "APP");
        terminal_ = std::make_unique<term::Terminal>();
        start();
        accept_destinations();
        if (notify) {
            wait_for("Now attempting to continue.");
            EXPECT_GE(terminal_->row_of("Press a key to continue, or Escape to quit..."), 0);
            EXPECT_FALSE(fs::exists(drive_c() / "APP" / "NEXT.TXT"));
            terminal_->send_key("Space");
        }
        EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
        EXPECT_EQ(read_host_file(drive_c() / "APP" / "NEXT.TXT"), "next\n");
    }
}

TEST_F(Installation, ADosProgramTheHostCannotRunIsReportedAndTheInstallationGoesOn) {
    write_dated_file(disk(1) / "INSTALL.001",
                     "USER,APP,\"Application\",C:\\APP\r\n"
                     "FILE,APP,SETUP.EXE\r\n"
                     "RUN,!APP\\SETUP.EXE,!APP\r\n"
                     "RUN,\"echo next >NEXT.TXT\",!APP\r\n"
                     "END\r\n");
    write_dated_file(disk(1) / "SETUP.EXE", "MZ" + binary_bytes(2000, 3));
    fs::permissions(disk(1) / "SETUP.EXE", fs::perms::owner_all);
    start({"--dos-emulator=none"});  // DOSBox kept out: the host's own error
    accept_destinations();
    wait_for("Now attempting to continue.");
    EXPECT_GE(terminal_->row_of("Exec format error"), 0) << terminal_->screen_text();
    terminal_->send_key("Space");
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    EXPECT_EQ(read_host_file(drive_c() / "APP" / "NEXT.TXT"), "next\n");
}

// A working directory that the substitution makes longer than its 79 characters is refused,
// not cut: the program does not run, and the box says why.
TEST_F(Installation, AnOverLongSubstitutionIsRefused) {
    const std::string directory = "!APP\\" + std::string(74, 'D');  // 79 characters, 81 after
    write_dated_file(disk(1) / "INSTALL.001",
                     "USER,APP,\"Application\",C:\\APP\r\n"
                     "RUN,\"echo ran >RAN.TXT\"," +
                         directory +
                         "\r\n"
                         "END\r\n");
    start();
    accept_destinations();
    wait_for("Now attempting to continue.");
    EXPECT_GE(terminal_->row_of("File name too long"), 0) << terminal_->screen_text();
    terminal_->send_key("Space");
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root()))
        EXPECT_NE(entry.path().filename(), "RAN.TXT") << entry.path();
}

TEST_F(Installation, AProgramGetsTheTerminalOnAClearedScreen) {
    write_dated_file(disk(1) / "INSTALL.001",
                     "USER,APP,\"Application\",C:\\APP\r\n"
                     "FILE,APP,ASK.EXE\r\n"
                     "RUN,!APP\\ASK.EXE,!APP\r\n"
                     "GOODBYE,\"Finished.\"\r\n"
                     "END\r\n");
    write_dated_file(disk(1) / "ASK.EXE",
                     "#!/bin/sh\nprintf 'Setup asks: '\nread answer\n"
                     "echo \"$answer\" >ANSWER.TXT\n");
    fs::permissions(disk(1) / "ASK.EXE", fs::perms::owner_all);
    start();
    accept_destinations();
    wait_for("Setup asks:");
    EXPECT_EQ(terminal_->row_of("Setup asks:"), 0);
    EXPECT_EQ(terminal_->row_of("Wrenfold Installer"), -1) << terminal_->screen_text();
    terminal_->send_text("yes\r");
    wait_for("Finished.");
    EXPECT_GE(terminal_->row_of("Wrenfold Installer"), 0) << terminal_->screen_text();
    terminal_->send_key("Space");
    EXPECT_EQ(terminal_->wait_exit(), 0);
    EXPECT_EQ(read_host_file(drive_c() / "APP" / "ANSWER.TXT"), "yes\n");
}

TEST_F(Installation, NothingIsWrittenOutsideTheDriveWhateverTheScriptSays) {
    struct Case {
        const char* lines;
        int fields;  // NOMOD entries have only the drive field
        int status;
    };
    const Case cases[] = {
        {"USER,APP,\"App\",C:\\..\\..\\ESCAPE,NOMOD\r\nFILE,APP,X.TXT\r\n", 1, 7},
        {"USER,APP,\"App\",C:\\APP\\..\\..\\..\\ESCAPE,NOMOD\r\n", 1, 7},
        {"USER,APP,\"App\",C:/../../ESCAPE,NOMOD\r\n", 1, 7},
        {"USER,APP,\"App\",C:\\APP\r\nSUBDIR,APP,..\\..\\ESCAPE\r\n", 2, 7},
        {"USER,APP,\"App\",C:\\APP\r\nFILE,APP,..\\..\\..\\X.TXT\r\n", 2, 5},
        {"USER,APP,\"App\",C:\\APP\r\nFILE,APP,..\\..\\ESCAPE\\X.TXT\r\n", 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        fs::remove_all(disk(1));
        write_dated_file(disk(1) / "INSTALL.001", std::string(c.lines) + "END\r\n");
        write_dated_file(disk(1) / "X.TXT", "x");
        terminal_ = std::make_unique<term::Terminal>();
        start();
        accept_destinations(c.fields);
        wait_for("Press a key to terminate...");
        terminal_->send_key("Space");
        EXPECT_EQ(terminal_->wait_exit(), c.status) << terminal_->screen_text();
        EXPECT_EQ(top_level(), (std::set<std::string>{"disk1", "drive_c"}));
        EXPECT_FALSE(fs::exists(root().parent_path() / "ESCAPE"));
        EXPECT_FALSE(fs::exists(root().parent_path() / "X.TXT"));
    }
}

}  // namespace
}  // namespace wf
