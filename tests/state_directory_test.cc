// The state directory is its own subject: a journal that cannot be written refuses the run
// before any change (status 45, with the path and the system's reason), or, with --no-journal,
// the run goes on without one and says so once; a journal that fills in the middle of an
// extraction ends the run at that change with one message that does not blame the drive, and
// the undo takes back what the run did.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "journal/journal.h"
#include "tests/support/command_run.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/host_files.h"
#include "tests/support/test_mounts.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1))
        ++count;
    return count;
}

class StateDirectory : public ::testing::Test, protected InstallRoot {
  protected:
    // One module that copies an archive of `members` stored files and unpacks it into C:\APP.
    void prepare(int members) {
        write_host_file(disk(1) / "INSTALL.001",
                        "USER,APP,\"Application\",C:\\APP\r\n"
                        "FILE,APP,PACK.ZIP\r\n"
                        "UNZip,APP,PACK\r\n"
                        "END\r\n");
        testing::TestArchive archive;
        for (int index = 0; index < members; ++index) {
            char name[16];
            std::snprintf(name, sizeof name, "M%04d.TXT", index);
            archive.members.push_back({.name = name, .data = std::string(200, 'm')});
        }
        write_host_file(disk(1) / "PACK.ZIP", archive.build());
        before_ = snapshot_drive(drive_c());
    }

    fs::path state() const { return root() / "state"; }
    // The installer on disk 1 with `mode` ("--unattended", "--plain"), standard error and
    // output together, nothing on standard input.
    CommandRun install(const std::string& mode, const std::string& more = "") const {
        return run_host_command("XDG_STATE_HOME='" + state().string() + "' '" + WF_BINARY + "' " +
                                mode + " " + more + " --drive 'C=" + drive_c().string() + "' '" +
                                disk(1).string() + "' </dev/null 2>&1");
    }
    CommandRun wrenfold(const std::string& arguments) const {
        return run_host_command("XDG_STATE_HOME='" + state().string() + "' '" + WF_BINARY + "' " +
                                arguments + " </dev/null 2>&1");
    }

    // Refused before any change, in both modes that run without a screen: the first line names
    // the path (which begins with `subject`) and the system's reason.
    void expect_refused(const std::string& subject, const std::string& reason) {
        for (const char* mode : {"--unattended", "--plain"}) {
            const CommandRun run = install(mode);
            EXPECT_EQ(run.status, kStatusJournalFailed) << mode << "\n" << run.out;
            const std::string first = run.out.substr(0, run.out.find('\n'));
            EXPECT_EQ(first.rfind("wrenfold: the install journal cannot be written: " + subject, 0),
                      0u)
                << mode << "\n"
                << run.out;
            EXPECT_TRUE(first.ends_with(": " + reason)) << mode << "\n" << run.out;
            EXPECT_EQ(run.out.find("Target disk"), std::string::npos) << run.out;
            EXPECT_EQ(snapshot_drive(drive_c()), before_) << mode;
        }
    }

    DriveSnapshot before_;
};

TEST_F(StateDirectory, ThatIsNoDirectoryRefusesTheRunBeforeAnyChange) {
    prepare(3);
    write_host_file(state() / "wrenfold", "a file where the directory would be");
    expect_refused((state() / "wrenfold").string(), "Not a directory");
}

TEST_F(StateDirectory, FullOrReadOnlyRefusesTheRunAndLeavesNoRunBehind) {
    prepare(3);
    {
        TmpfsMount full(state(), "size=64k");
        if (!full.why_not().empty()) GTEST_SKIP() << full.why_not();
        write_host_file(state() / "filler", std::string(std::size_t{64} * 1024, 'f'));
        // The run's directory can be made, but not its journal's first records.
        expect_refused((state() / "wrenfold").string() + "/", "No space left on device");
        EXPECT_TRUE(fs::is_empty(state() / "wrenfold"));  // no half-made run

        // --no-journal goes on without one, and says so once.
        const CommandRun without = install("--unattended", "--no-journal");
        EXPECT_EQ(without.status, 0) << without.out;
        EXPECT_EQ(count_of(without.out, "without a journal"), 1u) << without.out;
        EXPECT_TRUE(fs::exists(drive_c() / "APP" / "m0002.txt"));
    }
    fs::remove_all(drive_c() / "APP");
    before_ = snapshot_drive(drive_c());
    TmpfsMount read_only(state(), "size=64k", MS_RDONLY);
    ASSERT_TRUE(read_only.why_not().empty()) << read_only.why_not();
    expect_refused((state() / "wrenfold").string(), "Read-only file system");
}

TEST_F(StateDirectory, FilledDuringAnExtractionEndsTheRunOnceAndTheUndoRestores) {
    prepare(4000);
    TmpfsMount small(state(), "size=512k");
    if (!small.why_not().empty()) GTEST_SKIP() << small.why_not();
    // Two records a member (made, and what it holds): the journal fills the 512 KiB after
    // about 2,000 of the 4,000 members.
    const CommandRun run = install("--unattended");
    EXPECT_EQ(run.status, kStatusJournalFailed) << run.out;
    EXPECT_EQ(count_of(run.out, "wrenfold: the install journal cannot be written: " +
                                    (state() / "wrenfold").string() + "/"),
              1u)
        << run.out;
    EXPECT_NE(run.out.find("/journal: No space left on device\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("cannot create"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Target disk"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("To undo the changes of this installation, run: wrenfold --undo "),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(drive_c() / "APP" / "m0100.txt"));
    EXPECT_FALSE(fs::exists(drive_c() / "APP" / "m3999.txt"));

    // The undo needs room for its own records: without it, it stops before its first change,
    // with the same subject.
    const DriveSnapshot stopped = snapshot_drive(drive_c());
    const CommandRun no_room = wrenfold("--undo");
    EXPECT_NE(no_room.status, 0) << no_room.out;
    EXPECT_EQ(no_room.out.rfind("wrenfold: the install journal cannot be written: ", 0), 0u)
        << no_room.out;
    EXPECT_EQ(snapshot_drive(drive_c()), stopped);

    // With room again, the undo takes back every file the run made.
    ASSERT_EQ(small.remount("size=8m"), 0);
    const CommandRun undo = wrenfold("--undo");
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(snapshot_drive(drive_c()), before_) << undo.out;
}

// The old file's copy (its backup) does not fit: the old file stays as it was, and the state
// directory is the subject, not the drive.
TEST_F(StateDirectory, ABackupThatDoesNotFitLeavesTheOldFileAndBlamesTheStateDirectory) {
    prepare(3);
    write_host_file(drive_c() / "APP" / "PACK.ZIP", std::string(std::size_t{1} << 20, 'o'));
    before_ = snapshot_drive(drive_c());
    TmpfsMount small(state(), "size=512k");
    if (!small.why_not().empty()) GTEST_SKIP() << small.why_not();
    const CommandRun run = install("--unattended", "--overwrite=yes");
    EXPECT_EQ(run.status, kStatusJournalFailed) << run.out;
    EXPECT_EQ(count_of(run.out, "wrenfold: the install journal cannot be written: "), 1u)
        << run.out;
    EXPECT_EQ(run.out.find("Target disk"), std::string::npos) << run.out;
    // The old file as it was, and no temporary name beside it (only the directory's time
    // stamp tells that one was there).
    DriveSnapshot after = snapshot_drive(drive_c());
    EXPECT_EQ(after["APP/PACK.ZIP"], before_["APP/PACK.ZIP"]);
    EXPECT_EQ(after.size(), before_.size());
}

}  // namespace
}  // namespace wf
