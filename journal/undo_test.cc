// The journal and its undo in one process: the platform's file operations on a test drive
// record what they change, and undo_run puts the drive back as a snapshot saw it before.
#include "journal/undo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "dos/drive_access.h"
#include "dos/file_replacement.h"
#include "dos/files.h"
#include "journal/journal.h"
#include "journal/journal_store.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

// Writes through the DOS layer, so a running journal records the change; drive_.write in these
// tests stands for a user's change that no journal knows of. A failed ASSERT here leaves only this
// helper, not the test that called it.
void write_dos_file(const std::string& dos_path, const std::string& bytes) {
    File file;
    ASSERT_EQ(file.open(dos_path, FileMode::Write, Translation::Binary), 0) << dos_path;
    EXPECT_EQ(file.write(bytes), static_cast<long>(bytes.size()));
    EXPECT_EQ(file.close(), 0);
}

// What undo_run writes, read back after it returned.
class CapturedOutput {
  public:
    // The temporary file goes when the pointer closes it. Assigning a fresh CapturedOutput drops
    // the text gathered so far, which tests do between two undo runs.
    CapturedOutput() : file_(std::tmpfile(), &std::fclose) {}
    std::FILE* get() const { return file_.get(); }
    std::string text() const {
        // Flushing comes before the rewind and the reads, so that buffered output is seen. Reading
        // runs to the end of the file, so later output is appended and the next call returns the
        // old and the new text together.
        std::fflush(file_.get());
        std::rewind(file_.get());
        std::string text;
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file_.get())) > 0)
            text.append(buffer, count);
        return text;
    }

  private:
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file_;
};

class JournalUndo : public ::testing::Test {
  protected:
    // Builds the drive as the run will find it. The snapshot comes last, after the chmod, and
    // before any journal is started, so none of this setup is recorded as a change to take back.
    void SetUp() override {
        drive_.write("OLD.TXT", "old version");
        drive_.write("SUB/KEEP.TXT", "kept by the user");
        drive_.write("CONFIG.SYS", "FILES=20\r\n");
        write_dated_file(drive_.host("SUB/DATED.TXT"), "dated");
        chmod(drive_.host("SUB/DATED.TXT").c_str(), 0444);
        write_dated_file(drive_.host("SUB/A.TXT"), "a", kDiskTime + 2);
        before_ = snapshot_drive(drive_.host());
    }
    // Ends the journal of a test that only noted a signal or failed midway. It also runs after
    // tests that finished their journal themselves, and before the members below are destroyed,
    // while the state directory and the drive still exist.
    void TearDown() override { finish_journal(0); }

    // Leaves the id of the newest run in run_. A test that starts two runs must copy the first id
    // before it calls this again.
    void start() {
        std::string error;
        ASSERT_EQ(start_journal(error), 0) << error;
        run_ = journal_run_id();
    }
    // Every kind of change the installer makes.
    void change_everything() {
        // Parents are made before their contents, so the undo has to work backwards: A.TXT, then
        // DEEP, then NEW, since a directory with entries cannot be removed.
        ASSERT_EQ(make_directory("C:\\NEW"), 0);
        ASSERT_EQ(make_directory("C:\\NEW\\DEEP"), 0);
        write_dos_file("C:\\NEW\\DEEP\\A.TXT", "new file");
        write_dos_file("C:\\OLD.TXT", "new version");
        // SetUp left this file read-only, so its attributes are cleared before it is opened for
        // writing. Two records then concern one file, and the undo must bring back both its bytes
        // and its mode.
        ASSERT_EQ(set_file_attributes("C:\\SUB\\DATED.TXT", 0), 0);
        write_dos_file("C:\\SUB\\DATED.TXT", "overwritten");
        ASSERT_EQ(set_file_time("C:\\SUB\\A.TXT", 0x2821, 0), 0);
        ASSERT_EQ(delete_file("C:\\SUB\\KEEP.TXT"), 0);
        // This change goes through a temporary file that begin records and commit puts in place;
        // without the commit CONFIG.SYS would keep its old text.
        FileReplacement rewrite;
        ASSERT_EQ(rewrite.begin("C:\\CONFIG.SYS", true, Translation::Text,
                                DriveChangeKind::RewriteSystemFile),
                  0);
        rewrite.file().write("FILES=40\n");
        ASSERT_EQ(rewrite.commit(), 0);
    }
    // The run's drive locks go first, as they would with the end of its process.
    int undo(const ChangedFileQuestion& ask, UndoKind kind = UndoKind::Undo) {
        // Without this, undo_run would find the drive still held by this process and return 1, as
        // the test that calls it directly after finish_journal shows.
        unlock_drives_for_tests();
        return undo_run(run_, kind, questions(ask), out_.get(), err_.get());
    }
    // The second answer is the one to whether a run may be taken back although a later run changed
    // the same files. It is no here, so such an undo is refused.
    static UndoQuestions questions(const ChangedFileQuestion& ask) {
        return UndoQuestions{ask, [](const std::string&) { return false; }};
    }

    ScopedStateHome state_;
    ScopedTestDrive drive_;
    DriveSnapshot before_;
    std::string run_;
    CapturedOutput out_;
    CapturedOutput err_;
};

// The answers to whether a file that changed since the run is taken back: false leaves it as it
// is. Passing kKeep to a test of untouched files also proves that no file needed a yes to be
// restored.
const ChangedFileQuestion kKeep = [](const std::string&, bool) { return false; };
const ChangedFileQuestion kTakeBack = [](const std::string&, bool) { return true; };

TEST_F(JournalUndo, TakesBackEveryChangeOfAFailedRun) {
    start();
    change_everything();
    finish_journal(12);
    // Guards the comparison below: had the changes not reached the drive, an undo that did nothing
    // would pass as well.
    ASSERT_NE(snapshot_drive(drive_.host()), before_);
    EXPECT_EQ(undo(kKeep), 0) << err_.text();
    EXPECT_EQ(snapshot_drive(drive_.host()), before_) << out_.text();
    const std::string out = out_.text();
    EXPECT_NE(out.find("Removed " + drive_.host("NEW/DEEP/A.TXT") + "\n"), std::string::npos);
    EXPECT_NE(out.find("Restored " + drive_.host("CONFIG.SYS") + "\n"), std::string::npos);
    EXPECT_NE(out.find("Removed directory " + drive_.host("NEW") + "\n"), std::string::npos);
    RunJournal journal;
    ASSERT_EQ(read_run(run_, journal), 0);
    EXPECT_EQ(run_state_text(journal), "undone");
}

TEST_F(JournalUndo, FileChangedSinceTheRunIsTakenBackOnlyWhenTheAnswerSaysSo) {
    struct Case {
        bool answer;
        std::string expected_old;
    } cases[] = {{false, "changed by the user"}, {true, "old version"}};
    // Both cases use one drive, and the first leaves OLD.TXT changed and NEW.TXT in place. Both
    // are reset before start, so the second run meets the same files as the first.
    for (const Case& c : cases) {
        drive_.write("OLD.TXT", "old version");
        std::remove(drive_.host("NEW.TXT").c_str());
        start();
        write_dos_file("C:\\OLD.TXT", "new version");
        write_dos_file("C:\\NEW.TXT", "new file");
        finish_journal(0);
        drive_.write("OLD.TXT", "changed by the user");
        drive_.write("NEW.TXT", "changed too");
        int questions = 0;
        // Drops the first case's "Kept" line, which would otherwise be found again in the second
        // case.
        out_ = CapturedOutput();
        EXPECT_EQ(undo(
                      [&](const std::string&, bool) {
                          ++questions;
                          return c.answer;
                      },
                      UndoKind::Uninstall),
                  0);
        // One question for the replaced file and one for the created file; the same answer keeps
        // or takes back both.
        EXPECT_EQ(questions, 2);
        EXPECT_EQ(drive_.read("OLD.TXT"), c.expected_old);
        EXPECT_EQ(std::filesystem::exists(drive_.host("NEW.TXT")), !c.answer);
        const bool reported =
            out_.text().find("Kept " + drive_.host("OLD.TXT") +
                             ": it changed since the installation\n") != std::string::npos;
        EXPECT_EQ(reported, !c.answer) << out_.text();
    }
}

TEST_F(JournalUndo, AKilledUndoIsFinishedByTheNextAndASecondChangesNothing) {
    start();
    change_everything();
    // The order of B and C matters: the undo goes from the newest change to the oldest, so C.TXT
    // is already removed when the question about the changed B.TXT kills the child.
    write_dos_file("C:\\NEW\\B.TXT", "b");
    write_dos_file("C:\\NEW\\C.TXT", "c");
    finish_journal(0);
    drive_.write("NEW/B.TXT", "b changed");  // the first undo is killed at its question
    unlock_drives_for_tests();               // the child would share them
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal ends the child inside the question. The _exit is reached only if nothing was
        // asked, and then WIFSIGNALED fails below; it also keeps the child from running the
        // fixture's teardown on the shared directories.
        undo([](const std::string&, bool) { return raise(SIGKILL) == 0; }, UndoKind::Uninstall);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(std::filesystem::exists(drive_.host("NEW/C.TXT")));  // taken back before
    RunJournal journal;
    ASSERT_EQ(read_run(run_, journal), 0);
    EXPECT_EQ(run_state_text(journal), "undo interrupted");

    // B.TXT still differs from what the run wrote, so the second undo asks about it again and
    // needs a yes to empty NEW and remove it.
    EXPECT_EQ(undo(kTakeBack, UndoKind::Uninstall), 0) << err_.text();
    EXPECT_EQ(snapshot_drive(drive_.host()), before_) << out_.text();
    // This file lies below a directory the journal names as made by the run. A repeated undo must
    // leave it, because the run counts as taken back and its records are not applied again.
    drive_.write("NEW/LATER.TXT", "made after the undo");
    const DriveSnapshot after = snapshot_drive(drive_.host());
    EXPECT_EQ(undo(kTakeBack), 0);
    EXPECT_EQ(snapshot_drive(drive_.host()), after);
    EXPECT_NE(out_.text().find("was taken back already: nothing to do.\n"), std::string::npos);
}

TEST_F(JournalUndo, AReplacedFileWhoseBackupIsGoneIsKept) {
    start();
    write_dos_file("C:\\OLD.TXT", "new version");
    finish_journal(0);
    // With the backup gone there are no old bytes to put back, so even a yes leaves the new
    // version in place. The undo still returns 0 and reports the file as kept.
    ASSERT_EQ(remove_run_backups(run_), 0);
    EXPECT_EQ(undo(kTakeBack, UndoKind::Uninstall), 0);
    EXPECT_EQ(drive_.read("OLD.TXT"), "new version");
    EXPECT_NE(out_.text().find("Kept " + drive_.host("OLD.TXT") + ": its backup was removed\n"),
              std::string::npos);
}

// The run holds its journal from its start, and its drives from its first change to its end.
TEST_F(JournalUndo, NoUndoWhileTheRunGoesOnOrAnInstallationHoldsTheDrive) {
    start();
    write_dos_file("C:\\NEW.TXT", "new");
    ASSERT_TRUE(drives_locked());  // this process is the installation that is still running
    // Calls undo_run directly, because the fixture's undo would release the drive locks first.
    // Both refusals go to err_, which is why the expected text holds two messages.
    EXPECT_EQ(undo_run(run_, UndoKind::Undo, questions(kTakeBack), out_.get(), err_.get()), 1);
    EXPECT_EQ(forget_run(run_, out_.get(), err_.get()), 1);
    const std::string live =
        "wrenfold: run " + run_ + " is still going on (process " + std::to_string(getpid()) + "); ";
    EXPECT_EQ(err_.text(),
              live + "take it back when it has ended\n" + live + "forget it when it has ended\n");
    EXPECT_TRUE(default_undo_run().empty());
    // The journal is finished but this process still holds the drive locks, so the second refusal
    // comes from the drive and no longer from the running journal.
    finish_journal(12);
    err_ = CapturedOutput();
    EXPECT_EQ(undo_run(run_, UndoKind::Undo, questions(kTakeBack), out_.get(), err_.get()), 1);
    EXPECT_EQ(err_.text(), "wrenfold: " + drive_.host() +
                               " is in use by another installation; take run " + run_ +
                               " back when it has ended\n");
    EXPECT_EQ(drive_.read("NEW.TXT"), "new");
    EXPECT_EQ(undo(kTakeBack), 0);
    EXPECT_FALSE(std::filesystem::exists(drive_.host("NEW.TXT")));
}

TEST_F(JournalUndo, UninstallRefusesARunThatDidNotFinish) {
    start();
    write_dos_file("C:\\NEW.TXT", "new");
    finish_journal(6);
    // A run that ended with a code other than 0 is not an installation to uninstall. The refusal
    // names the undo command instead and returns 1, as does an unknown run id.
    EXPECT_EQ(undo(kTakeBack, UndoKind::Uninstall), 1);
    EXPECT_EQ(err_.text(), "wrenfold: run " + run_ + " did not finish; take it back with " +
                               "wrenfold --undo " + run_ + "\n");
    EXPECT_EQ(undo_run("no-such-run", UndoKind::Undo, questions(kTakeBack), out_.get(), err_.get()),
              1);
}

TEST_F(JournalUndo, ARunEndedBySignalIsInterruptedAndItsProgramsAreBeyondTheUndo) {
    start();
    // The program is only noted in the journal, not started. The undo cannot reverse what a
    // program did, so it reports the command line and still returns 0.
    journal_note_program("C:\\SETUP.BAT /Q");
    journal_note_signal(15);
    RunJournal journal;
    ASSERT_EQ(read_run(run_, journal), 0);
    EXPECT_EQ(run_state_text(journal), "interrupted (signal 15)");
    EXPECT_EQ(default_undo_run(), run_);
    EXPECT_EQ(undo(kTakeBack), 0);
    EXPECT_NE(out_.text().find("Cannot take back what the program did: C:\\SETUP.BAT /Q\n"),
              std::string::npos);
}

TEST_F(JournalUndo, DefaultUndoTakesTheLatestUnfinishedRunAndExpiryKeepsItsBackups) {
    start();
    write_dos_file("C:\\OLD.TXT", "first");
    finish_journal(0);
    const std::string finished = run_;
    sleep(1);  // the next run's name is a second later
    start();
    write_dos_file("C:\\OLD.TXT", "second");
    finish_journal(12);
    EXPECT_EQ(default_undo_run(), run_);
    ASSERT_NE(finished, run_);

    // Seen from 31 days ahead with a limit of 30, both runs are old enough to expire. Only the
    // finished one loses its backups.
    expire_backups(time(nullptr) + time_t{86400} * 31, 30);
    EXPECT_EQ(run_backup_bytes(finished), 0u);
    EXPECT_GT(run_backup_bytes(run_), 0u);  // not finished: still to be undone
    CapturedOutput list;
    list_installs(list.get());
    const std::string listed = list.text();
    // The first two columns take 41 characters: 18 for the run and 23 for the state. A run id of
    // 15 characters and 3 blanks fill the first; "finished" with 15 blanks or "failed (code 12)"
    // with 7 fills the second.
    EXPECT_EQ(listed.substr(0, 41), "RUN               STATE                  ") << listed;
    const std::string lines = listed.substr(listed.find('\n') + 1);
    const std::size_t second = lines.find('\n') + 1;
    EXPECT_EQ(lines.substr(0, 41), finished + "   finished" + std::string(15, ' ')) << lines;
    EXPECT_EQ(lines.substr(second, 41), run_ + "   failed (code 12)" + std::string(7, ' '));
    EXPECT_NE(lines.find("C: " + drive_.host() + "  backups 0 KB\n"), std::string::npos);

    EXPECT_EQ(forget_run(finished, out_.get(), err_.get()), 0);
    EXPECT_EQ(list_runs(), std::vector<std::string>{run_});
}

// DOS releases stamp every file alike: the new file has the old one's size and time stamp, and
// only its bytes tell them apart. The undo restores it.
TEST_F(JournalUndo, AReplacementOfTheSameSizeAndStampIsRestored) {
    write_dated_file(drive_.host("SAME.TXT"), "old bytes");
    start();
    // Both texts are 9 bytes long. With the stamp set back below, neither size nor time shows that
    // the file was replaced.
    write_dos_file("C:\\SAME.TXT", "new bytes");
    uint16_t date = 0;
    uint16_t time = 0;
    unix_to_dos_time(kDiskTime, date, time);
    ASSERT_EQ(set_file_time("C:\\SAME.TXT", date, time), 0);
    finish_journal(12);
    // Guards the test's premise: the replaced file really carries the stamp that write_dated_file
    // gives.
    ASSERT_EQ(std::filesystem::last_write_time(drive_.host("SAME.TXT")),
              std::filesystem::last_write_time(drive_.host("SUB/DATED.TXT")));
    EXPECT_EQ(undo(kKeep), 0) << err_.text();
    EXPECT_EQ(drive_.read("SAME.TXT"), "old bytes") << out_.text();
}

// A killed run, then a run to the end over the same files: what the killed run's records name
// is the later run's now, and the undo does not take it without asking (unattended: refused,
// naming both runs).
TEST_F(JournalUndo, ARunThatALaterRunWroteOverIsNotTakenBackUnasked) {
    start();
    write_dos_file("C:\\NEW.TXT", "new");
    journal_note_signal(SIGTERM);
    const std::string killed = run_;
    unlock_drives_for_tests();
    sleep(1);  // the next run's name is a second later
    start();
    // Both runs write the same bytes, so the file's content cannot show whose it is; only the
    // later run's journal can.
    write_dos_file("C:\\NEW.TXT", "new");
    finish_journal(0);
    const std::string later = run_;
    // The killed run is offered although it is not the latest, because the later one finished.
    EXPECT_EQ(default_undo_run(), killed);
    run_ = killed;
    EXPECT_EQ(undo(kTakeBack), 1);
    EXPECT_EQ(err_.text(), "wrenfold: run " + killed + " not taken back: run " + later +
                               ", which came after it, changed the same files (take " + later +
                               " back first, or answer at a terminal)\n");
    EXPECT_EQ(drive_.read("NEW.TXT"), "new");
    std::string asked;
    unlock_drives_for_tests();
    // Answers yes to both kinds of question and keeps the wording of the second. With that yes the
    // older run is taken back, and NEW.TXT goes although the later run wrote it too.
    const UndoQuestions yes{[](const std::string&, bool) { return true; },
                            [&asked](const std::string& question) {
                                asked = question;
                                return true;
                            }};
    EXPECT_EQ(undo_run(killed, UndoKind::Undo, yes, out_.get(), err_.get()), 0);
    EXPECT_EQ(asked, "Run " + later + ", which came after run " + killed +
                         ", changed the same files. Take run " + killed + " back anyway?");
    EXPECT_FALSE(std::filesystem::exists(drive_.host("NEW.TXT")));
}

// Files named like temporary files are the user's unless a journal names them as the run's.
TEST_F(JournalUndo, OnlyTheTemporaryNamesTheJournalGivesAreRemoved) {
    drive_.write("~WF12345.TMP", "the user's");
    start();
    FileReplacement output;
    // Begun but not committed, so the temporary file stays beside OLD.TXT and its record is the
    // last one in the journal.
    ASSERT_EQ(output.begin("C:\\OLD.TXT", true, Translation::Binary), 0);
    output.file().write("half");
    RunJournal journal;
    ASSERT_EQ(read_run(run_, journal), 0);
    ASSERT_EQ(journal.changes.back().kind, ChangeKind::Temporary);
    const std::string temporary = journal.changes.back().path;
    // The run is killed now: its temporary file stays.
    journal_note_signal(SIGKILL);
    const std::string left = temporary.substr(temporary.rfind('/') + 1);
    ASSERT_TRUE(std::filesystem::exists(temporary));
    EXPECT_EQ(undo(kKeep), 0) << err_.text();
    EXPECT_FALSE(std::filesystem::exists(temporary)) << out_.text();
    EXPECT_EQ(drive_.read("~WF12345.TMP"), "the user's");
    // The replacement object outlives the undo in this process, so it is given up only after the
    // checks that the undo itself removed the file.
    output.abandon();
    EXPECT_NE(left, "~WF12345.TMP");
}

}  // namespace
}  // namespace wf
