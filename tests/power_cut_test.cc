// A simulated power cut: drive C: and the state directory on one ext4 file system in an image
// file on a loop device; the installer stopped (SIGSTOP) at the moment in question, or just
// ended; the image copied. The copy holds what the file system had sent to its device, not what
// was only in its page cache, so mounted (its journal replayed, as after a power cut) it shows
// what a power cut would have left. A file written just before the copy without a sync must be
// missing from it, or the method shows nothing. Checked against the promises of
// docs/journal.md: at a waiting prompt every record of the finished files is on the disk; after
// "end finished" every new file's bytes are. Needs root and loop devices: skipped elsewhere.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "journal/journal_format.h"
#include "tests/support/command_run.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/installer_terminal.h"
#include "tests/support/test_mounts.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

class PowerCut : public InstallerTerminalTest {
  protected:
    void SetUp() override {
        live_ =
            std::make_unique<LoopMount>(root() / "disk.img", root() / "live", "commit=600", "64M");
        if (!live_->why_not().empty()) GTEST_SKIP() << live_->why_not();
        fs::create_directories(drive());
        fs::create_directories(state());
    }

    fs::path drive() const { return root() / "live" / "c"; }
    fs::path state() const { return root() / "live" / "state"; }
    fs::path after() const { return root() / "after"; }

    // The files of the drive that the copy holds as the live drive did: bytes, mode, time.
    int files_kept_whole(const DriveSnapshot& live) const {
        const DriveSnapshot kept = snapshot_drive(after() / "c");
        int whole = 0;
        for (const auto& [name, entry] : live) {
            const auto found = kept.find(name);
            if (entry.type == 'f' && found != kept.end() && found->second == entry) ++whole;
        }
        return whole;
    }
    CommandRun wrenfold(const std::string& arguments) const {
        return run_host_command("XDG_STATE_HOME='" + state().string() + "' '" + WF_BINARY + "' " +
                                arguments + " </dev/null 2>&1");
    }

    // Module 1 unpacks `members` files into C:\APP, then ends with `last_line`.
    void prepare(int members, const std::string& last_line) {
        write_host_file(disk(1) / "INSTALL.001",
                        "USER,APP,\"Application\",C:\\APP\r\n"
                        "FILE,APP,PACK.ZIP\r\n"
                        "UNZip,APP,PACK\r\n" +
                            last_line + "\r\n");
        testing::TestArchive archive;
        for (int index = 0; index < members; ++index) {
            char name[16];
            std::snprintf(name, sizeof name, "F%04d.DAT", index);
            archive.members.push_back(
                {.name = name,
                 .data = std::string(3000 + index, static_cast<char>('a' + index % 26))});
        }
        write_host_file(disk(1) / "PACK.ZIP", archive.build());
    }

    // The power cut: a file written without a sync, then the image copied and the copy mounted
    // read-only at after(). The unsynced file must not be in the copy.
    void cut_power() {
        write_host_file(root() / "live" / "UNSYNCED.TXT", "written, never synced");
        const CommandRun copied =
            run_host_command("cp --sparse=always '" + (root() / "disk.img").string() + "' '" +
                             (root() / "copy.img").string() + "' 2>&1");
        ASSERT_EQ(copied.status, 0) << copied.out;
        copy_ = std::make_unique<LoopMount>(root() / "copy.img", after(), "ro");
        ASSERT_TRUE(copy_->why_not().empty()) << copy_->why_not();
        const fs::path unsynced = after() / "UNSYNCED.TXT";
        ASSERT_TRUE(!fs::exists(unsynced) || fs::file_size(unsynced) == 0)
            << "the copy holds data that was never synced: it does not show a power cut";
    }

    // The copy's journal, read from the state directory as it was at the cut.
    RunJournal journal_after_the_cut() const {
        RunJournal journal;
        const fs::path runs = after() / "state" / "wrenfold";
        for (const fs::directory_entry& run : fs::directory_iterator(runs)) {
            if (!fs::exists(run.path() / "journal")) continue;
            EXPECT_TRUE(parse_run_journal(read_host_file(run.path() / "journal"), journal));
        }
        return journal;
    }

    term::Options options() const {
        term::Options options;
        options.environment.push_back({"XDG_STATE_HOME", state().string()});
        return options;
    }

    // The program first, then the file systems it used.
    void TearDown() override {
        terminal_.reset();
        copy_.reset();
        live_.reset();
    }

    std::unique_ptr<LoopMount> live_;
    std::unique_ptr<LoopMount> copy_;
};

// The disk 2 prompt after 300 new files: waiting for the user, who may switch the machine off.
// The records of the finished files are on the disk, and the files too, so that the undo on
// what the power cut left takes the run back whole.
TEST_F(PowerCut, AtAWaitingPromptTheFinishedFilesAndTheirRecordsAreOnTheDisk) {
    prepare(300, "DISK");
    const DriveSnapshot before = snapshot_drive(drive());
    terminal_ = std::make_unique<term::Terminal>(options());
    ASSERT_TRUE(terminal_->start({"--drive", "C=" + drive().string(), disk(1).string()}));
    accept_destinations();
    wait_for("Please insert");
    terminal_->send_signal(SIGSTOP);
    const DriveSnapshot live = snapshot_drive(drive());
    cut_power();
    terminal_->send_signal(SIGKILL);
    terminal_->wait_exit();

    const RunJournal journal = journal_after_the_cut();
    std::set<std::string> created;
    for (const JournalChange& change : journal.changes)
        if (change.kind == ChangeKind::CreatedFile) created.insert(change.path);
    int files = 0;
    for (const auto& [name, entry] : live) {
        if (entry.type != 'f') continue;
        ++files;
        const std::string path = (drive() / name).string();
        EXPECT_TRUE(created.count(path)) << "no record of " << path;
        const auto written = journal.written.find(path);
        ASSERT_NE(written, journal.written.end()) << "no fingerprint of " << path;
        EXPECT_EQ(written->second.size, entry.bytes.size()) << path;
    }
    EXPECT_EQ(files, 300);
    EXPECT_EQ(files_kept_whole(live), files);

    // The machine started again on what the power cut left: the undo takes the run back.
    copy_.reset();
    live_ = std::make_unique<LoopMount>(root() / "copy.img", root() / "live", "commit=600");
    ASSERT_TRUE(live_->why_not().empty()) << live_->why_not();
    const CommandRun undo = wrenfold("--undo");
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(snapshot_drive(drive()), before) << undo.out;
}

// Right after the run's last record: every new file whole on the disk, and the record there.
TEST_F(PowerCut, AfterTheFinishedRecordEveryNewFilesBytesAreOnTheDisk) {
    prepare(1500, "END");
    const CommandRun run =
        wrenfold("--unattended --drive 'C=" + drive().string() + "' '" + disk(1).string() + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const DriveSnapshot live = snapshot_drive(drive());
    cut_power();

    EXPECT_EQ(journal_after_the_cut().ending, RunEnding::Finished);
    int files = 0;
    for (const auto& [name, entry] : live) files += entry.type == 'f' ? 1 : 0;
    EXPECT_EQ(files, 1500);
    EXPECT_EQ(files_kept_whole(live), files);
}

}  // namespace
}  // namespace wf
