// Undo and uninstall from the user's side: a two-module installation (module 1 copies files
// over older ones and updates CONFIG.SYS and AUTOEXEC.BAT, then chains to module 2, which copies
// a large file and unpacks an archive) ends early in each way a run can, and `wrenfold --undo`
// puts drive C back byte for byte: files, directories, permissions and time stamps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/installer_terminal.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// The name of the first run that --installs lists, on the line after its header.
std::string first_listed_run(const std::string& listing) {
    const std::string runs = listing.substr(listing.find('\n') + 1);
    return runs.substr(0, runs.find(' '));
}

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A ZIP archive of `count` stored members M0001.TXT, ... of `size` bytes each.
std::string stored_archive(int count, std::size_t size) {
    std::string archive;
    std::string directory;
    for (int index = 1; index <= count; ++index) {
        char name[16];
        std::snprintf(name, sizeof name, "M%04d.TXT", index);
        const std::string data(size, static_cast<char>('a' + index % 26));
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        auto header = [&](std::string& out, bool central) {
            put32(out, central ? 0x02014b50 : 0x04034b50);
            if (central) put16(out, 20);
            for (unsigned field : {10u, 0u, 0u, 0x6000u, 0x2821u}) put16(out, field);
            for (uint32_t field : {crc, static_cast<uint32_t>(size), static_cast<uint32_t>(size)})
                put32(out, field);
            put16(out, 9);
            put16(out, 0);
            if (central) {
                for (int field = 0; field < 3; ++field) put16(out, 0);
                put32(out, 0);
                put32(out, offset);
            }
            out += name;
        };
        header(archive, false);
        archive += data;
        header(directory, true);
    }
    const uint32_t directory_offset = static_cast<uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    for (unsigned field : {0u, 0u, unsigned(count), unsigned(count)}) put16(archive, field);
    put32(archive, static_cast<uint32_t>(directory.size()));
    put32(archive, directory_offset);
    put16(archive, 0);
    return archive;
}

constexpr const char* kModule1 =
    "USER,APP,\"Application\",C:\\APP\r\n"
    "SUBDIR,APP,DATA\r\n"
    "FILE,APP,PROG.EXE\r\n"
    "FILE,APP,README.TXT\r\n"
    "FILE,APP,DATA\\TABLE.DAT\r\n"
    "CONFIGFILES,40\r\n"
    "PATH,APP\r\n"
    "CHAIN\r\n";

struct Module2 {
    std::size_t big_file = 1000;  // BIG.DAT, sparse on the disk
    int members = 3;              // of PACK.ZIP
    std::string last_line = "END";
    std::string pack = "";  // PACK.ZIP's bytes, when not the `members` stored ones
};

class EarlyEnd : public InstallerTerminalTest {
  protected:
    void prepare(const Module2& module2 = {}) {
        write_dated_file(disk(1) / "INSTALL.001", kModule1);
        write_dated_file(disk(1) / "PROG.EXE", std::string(5000, 'p'));
        write_dated_file(disk(1) / "README.TXT", "Read me, version 2.\r\n");
        write_dated_file(disk(1) / "TABLE.DAT", std::string(300, 't'));
        write_dated_file(disk(2) / "INSTALL.001",
                         "USER,MORE,\"More\",C:\\APP\\MORE\r\n"
                         "FILE,MORE,BIG.DAT\r\n"
                         "FILE,MORE,PACK.ZIP\r\n"
                         "UNZip,MORE,PACK\r\n" +
                             module2.last_line + "\r\n");
        write_dated_file(disk(2) / "BIG.DAT", "");
        fs::resize_file(disk(2) / "BIG.DAT", module2.big_file);
        write_dated_file(disk(2) / "PACK.ZIP", module2.pack.empty()
                                                   ? stored_archive(module2.members, 200)
                                                   : module2.pack);

        // The older version installed before, the user's own file and system files.
        write_dated_file(drive_c() / "APP" / "README.TXT", "Read me, version 1.\r\n", kOldTime);
        write_dated_file(drive_c() / "APP" / "NOTES.TXT", "the user's notes", kOldTime + 2);
        chmod((drive_c() / "APP" / "NOTES.TXT").c_str(), 0400);
        write_dated_file(drive_c() / "CONFIG.SYS", "DEVICE=HIMEM.SYS\r\nFILES=20\r\n", kOldTime);
        write_dated_file(drive_c() / "AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n", kOldTime);
        for (const fs::path& directory : {drive_c() / "APP", drive_c()}) {
            const struct timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
            utimensat(AT_FDCWD, directory.c_str(), times, 0);
        }
        before_ = snapshot_drive(drive_c());
    }

    term::Options options() const {
        term::Options options;
        options.environment.push_back({"XDG_STATE_HOME", state_.str()});
        return options;
    }
    std::vector<std::string> unattended_arguments() const {
        return {"--unattended",  "--overwrite=yes",         "--sysfiles=yes",
                "--drive",       "C=" + drive_c().string(), disk(1).string(),
                disk(2).string()};
    }
    void start_unattended(const std::string& wrapper = "") {
        terminal_ = std::make_unique<term::Terminal>(options());
        std::vector<std::string> words{"-c", wrapper + "exec \"$0\" \"$@\"", WF_BINARY};
        for (const std::string& argument : unattended_arguments()) words.push_back(argument);
        ASSERT_TRUE(terminal_->start_program("/bin/sh", words));
    }

    CommandRun wrenfold(const std::string& arguments) const {
        return run_host_command("XDG_STATE_HOME='" + state_.str() + "' '" + WF_BINARY + "' " +
                                arguments + " </dev/null 2>&1");
    }
    // After the run: the undo's hint was its last line, and the undo restores the drive.
    void expect_undo_restores_the_drive() {
        ASSERT_NE(snapshot_drive(drive_c()), before_);
        const std::string output = terminal_->output();
        EXPECT_NE(output.find("To undo the changes of this installation, run: wrenfold --undo "),
                  std::string::npos)
            << output;
        // Both modules wrote into one journal: the chained run continued the first one's.
        const CommandRun installs = wrenfold("--installs");
        EXPECT_EQ(std::count(installs.out.begin(), installs.out.end(), '\n'), 2) << installs.out;
        const CommandRun undo = wrenfold("--undo");
        EXPECT_EQ(undo.status, 0) << undo.out;
        EXPECT_EQ(snapshot_drive(drive_c()), before_) << undo.out;
    }

    static constexpr time_t kOldTime = 700000000;
    ScopedStateHome state_;
    DriveSnapshot before_;
};

TEST_F(EarlyEnd, FatalErrorInTheSecondModule) {
    prepare({.last_line = "XYZ"});
    start_unattended();
    EXPECT_EQ(terminal_->wait_exit(), 29) << terminal_->output();
    EXPECT_TRUE(fs::exists(drive_c() / "APP" / "PROG.EXE"));  // module 1 was installed
    expect_undo_restores_the_drive();
}

TEST_F(EarlyEnd, ConfirmedEscapeInTheDestinationDialogOfModule2) {
    prepare();
    terminal_ = std::make_unique<term::Terminal>(options());
    ASSERT_TRUE(terminal_->start(
        {"--drive", "C=" + drive_c().string(), disk(1).string(), disk(2).string()}));
    accept_destinations();
    wait_for("<< Config.sys may need updating >>");
    terminal_->send_key("Enter");
    wait_for("does not have the PATH entry");
    terminal_->send_key("y");
    wait_for("<< Reminder >>");
    terminal_->send_key("Space");
    wait_for("Do you want to install another module?");
    terminal_->send_key("Enter");
    wait_for("Install Disk and press Enter");
    terminal_->send_key("Enter");
    wait_for("Destination Directory Entry");
    terminal_->send_key("Escape");
    wait_for("You have pressed the Escape key");
    terminal_->send_key("Escape");
    EXPECT_EQ(terminal_->wait_exit(), 6) << terminal_->screen_text();
    expect_undo_restores_the_drive();
}

TEST_F(EarlyEnd, SigtermDuringACopy) {
    prepare({.big_file = 1u << 30});
    start_unattended();
    ASSERT_TRUE(terminal_->wait_for_text("BIG.DAT")) << terminal_->output();
    terminal_->send_signal(SIGTERM);
    EXPECT_EQ(terminal_->wait_exit(), 128 + SIGTERM) << terminal_->output();
    expect_undo_restores_the_drive();
}

TEST_F(EarlyEnd, SigkillDuringAnExtraction) {
    prepare({.members = 4000});
    start_unattended();
    // The kill comes as soon as the first member is on the drive (the output read meanwhile).
    const fs::path first = drive_c() / "APP" / "MORE" / "m0001.txt";
    for (int wait = 0; wait < 10000 && !fs::exists(first) && terminal_->running(); ++wait)
        terminal_->settle(1, 2);
    terminal_->send_signal(SIGKILL);
    EXPECT_EQ(terminal_->wait_exit(), 128 + SIGKILL);
    EXPECT_TRUE(fs::exists(first));
    // Killed: no last line; the undo is the same.
    const CommandRun undo = wrenfold("--undo");
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(snapshot_drive(drive_c()), before_) << undo.out;
}

TEST_F(EarlyEnd, AFullDisk) {
    prepare({.big_file = 2'000'000});
    // A file size limit of 1 MB stops the copy of BIG.DAT short, as a full disk does.
    start_unattended("trap '' XFSZ; ulimit -f 2048; ");
    EXPECT_EQ(terminal_->wait_exit(), 12) << terminal_->output();
    expect_undo_restores_the_drive();
}

// A failed extraction leaves the archive's copy in the destination for a manual installation;
// the undo takes it away with the rest.
class FailedExtraction : public EarlyEnd {
  protected:
    void expect_copy_kept_until_the_undo(const testing::TestMember& member,
                                         const std::string& wrapper, int code) {
        prepare({.pack = testing::TestArchive{.members = {member}}.build()});
        start_unattended(wrapper);
        EXPECT_EQ(terminal_->wait_exit(), code) << terminal_->output();
        EXPECT_NE(terminal_->output().find("Error decompressing C:\\APP\\MORE\\PACK.zip"),
                  std::string::npos)
            << terminal_->output();
        EXPECT_TRUE(fs::exists(drive_c() / "APP" / "MORE" / "PACK.ZIP"));
        expect_undo_restores_the_drive();
        EXPECT_FALSE(fs::exists(drive_c() / "APP" / "MORE"));
    }
};

TEST_F(FailedExtraction, ADamagedMember) {
    expect_copy_kept_until_the_undo({.name = "A.TXT", .data = "damaged", .crc = 1}, "", 17);
}

TEST_F(FailedExtraction, AFullDisk) {
    // 2 MB of zeros deflate to some kilobytes: the copy fits below the limit, the member not.
    expect_copy_kept_until_the_undo(
        {.name = "BIG.BIN", .data = std::string(2'000'000, '\0'), .method = 8},
        "trap '' XFSZ; ulimit -f 2048; ", 19);
}

// The example's two disks installed to the end over an older version, then uninstalled: the
// drive is as before, but for the file the user changed since, which is kept and reported
// without a question where there is no terminal to answer it. (The example's RUN program is not
// run: what a program does cannot be taken back.)
TEST_F(EarlyEnd, UninstallOfAFinishedTwoDiskInstallation) {
    const fs::path examples = fs::path(WF_TEST_DATA).parent_path().parent_path() / "examples";
    write_dated_file(drive_c() / "STARS" / "README.TXT", "Star Chart 2.0\r\n", kOldTime);
    write_dated_file(drive_c() / "CONFIG.SYS", "FILES=20\r\n", kOldTime);
    write_dated_file(drive_c() / "AUTOEXEC.BAT", "PATH C:\\DOS\r\n", kOldTime);
    before_ = snapshot_drive(drive_c());
    const CommandRun install = wrenfold(
        "--unattended --overwrite=yes --sysfiles=yes --no-run --drive C='" + drive_c().string() +
        "' '" + (examples / "disk1").string() + "' '" + (examples / "disk2").string() + "'");
    ASSERT_EQ(install.status, 0) << install.out;
    EXPECT_EQ(install.out.find("wrenfold --undo"), std::string::npos);
    const CommandRun installs = wrenfold("--installs");
    ASSERT_NE(installs.out.find("finished"), std::string::npos) << installs.out;
    EXPECT_NE(installs.out.find("Star Chart 2.1 Installation  C: " + drive_c().string()),
              std::string::npos)
        << installs.out;
    write_host_file(drive_c() / "STARS" / "STARS.CFG", "the user's settings");

    const std::string run = first_listed_run(installs.out);
    // No terminal to ask on (standard input is /dev/null): kept and reported, as unattended.
    const CommandRun uninstall = wrenfold("--uninstall " + run);
    EXPECT_EQ(uninstall.status, 0) << uninstall.out;
    const std::string kept = "Kept " + (drive_c() / "STARS" / "STARS.CFG").string() +
                             ": it changed since the installation\n";
    EXPECT_NE(uninstall.out.find(kept), std::string::npos) << uninstall.out;
    EXPECT_EQ(uninstall.out.find("anyway?"), std::string::npos) << uninstall.out;
    DriveSnapshot after = snapshot_drive(drive_c());
    EXPECT_EQ(after["STARS/STARS.CFG"].bytes, "the user's settings");
    after.erase("STARS/STARS.CFG");
    EXPECT_EQ(after, before_) << uninstall.out;
    EXPECT_NE(wrenfold("--installs").out.find(run + "   uninstalled"), std::string::npos);
}

// At a terminal the uninstallation asks about a file changed since; "y" takes it back too.
TEST_F(EarlyEnd, UninstallAtTheTerminalAsksAboutAChangedFile) {
    prepare();
    const CommandRun install =
        wrenfold("--unattended --overwrite=yes --sysfiles=yes --drive C='" + drive_c().string() +
                 "' '" + disk(1).string() + "' '" + disk(2).string() + "'");
    ASSERT_EQ(install.status, 0) << install.out;
    write_host_file(drive_c() / "APP" / "PROG.EXE", "patched by the user");
    const std::string installs = wrenfold("--installs").out;
    terminal_ = std::make_unique<term::Terminal>(options());
    ASSERT_TRUE(terminal_->start({"--uninstall", first_listed_run(installs)}));
    ASSERT_TRUE(terminal_->wait_for_text("[y/N]")) << terminal_->screen_text();
    EXPECT_NE(terminal_->output().find((drive_c() / "APP" / "PROG.EXE").string() +
                                       " changed since the installation. Remove it anyway? "),
              std::string::npos)
        << terminal_->output();
    terminal_->send_text("y\r");
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    EXPECT_EQ(snapshot_drive(drive_c()), before_) << terminal_->output();
}

// --undo (with and without the run named), --uninstall and --forget typed while the run waits
// at its first dialog, and again at the chained module's first one: each is refused and names
// the run's process; the run then goes on to its end, and its undo puts the drive back.
TEST_F(EarlyEnd, ARunWaitingAtADialogIsNotTakenBackNorForgotten) {
    prepare();
    terminal_ = std::make_unique<term::Terminal>(options());
    ASSERT_TRUE(terminal_->start(
        {"--drive", "C=" + drive_c().string(), disk(1).string(), disk(2).string()}));
    wait_for("Destination Directory Entry");
    const std::string run = first_listed_run(wrenfold("--installs").out);
    ASSERT_FALSE(run.empty());
    auto expect_refused = [&](const char* where) {
        SCOPED_TRACE(where);
        const std::string going_on = "wrenfold: run " + run + " is still going on (process " +
                                     std::to_string(terminal_->pid()) + "); ";
        const std::pair<std::string, std::string> commands[] = {
            {"--undo " + run, "take it back"},
            {"--undo", "take it back"},
            {"--uninstall " + run, "take it back"},
            {"--forget " + run, "forget it"},
        };
        for (const auto& [arguments, what] : commands) {
            const CommandRun refused = wrenfold(arguments);
            EXPECT_EQ(refused.status, 1) << arguments << "\n" << refused.out;
            EXPECT_EQ(refused.out, going_on + what + " when it has ended\n") << arguments;
        }
        EXPECT_TRUE(terminal_->running());
    };
    expect_refused("at the first dialog");
    accept_destinations();
    wait_for("<< Config.sys may need updating >>");
    terminal_->send_key("Enter");
    wait_for("does not have the PATH entry");
    terminal_->send_key("y");
    wait_for("<< Reminder >>");
    terminal_->send_key("Space");
    wait_for("Do you want to install another module?");
    terminal_->send_key("Enter");
    wait_for("Install Disk and press Enter");
    terminal_->send_key("Enter");
    wait_for("Destination Directory Entry");
    expect_refused("at the chained module's first dialog");
    accept_destinations();
    ASSERT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    ASSERT_NE(snapshot_drive(drive_c()), before_);
    const CommandRun undo = wrenfold("--undo " + run);
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(snapshot_drive(drive_c()), before_) << undo.out;
}

}  // namespace
}  // namespace wf
