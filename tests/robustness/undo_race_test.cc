// The undo under attack: while an uninstallation or an undo runs, another process swaps the
// directory the run wrote into for a link to a tree outside the drive (with files of the same
// names), as fast as it can. Nothing outside may change, whatever the undo manages to take back
// meanwhile. Three kinds of run are taken back: a finished one that created files (uninstall),
// an interrupted one (undo), and a finished one that replaced files (uninstall, which restores
// backups through temporary names).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/drive_access.h"
#include "dos/files.h"
#include "journal/journal.h"
#include "journal/undo.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/host_files.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

constexpr int kRoundsPerCase = 200;
constexpr int kFiles = 3;

std::string file_name(int index) { return "F" + std::to_string(index) + ".TXT"; }

void write_dos_file(const std::string& dos_path, const std::string& bytes) {
    File file;
    ASSERT_EQ(file.open(dos_path, FileMode::Write, Translation::Binary), 0) << dos_path;
    EXPECT_EQ(file.write(bytes), static_cast<long>(bytes.size()));
    EXPECT_EQ(file.close(), 0);
}

enum class RunKind { FinishedCreating, Interrupted, FinishedReplacing };

class UndoRace : public ::testing::TestWithParam<RunKind> {
  protected:
    void SetUp() override {
        outside_ = drive_.root().parent_path() / "outside";
        fs::create_directories(outside_ / "SUB");
        for (int index = 0; index < kFiles; ++index) {
            write_host_file(outside_ / file_name(index), "outside");
            write_host_file(outside_ / "SUB" / file_name(index), "outside");
        }
        outside_before_ = snapshot_drive(outside_);
    }

    // One run into C:\APP (and C:\APP\SUB), ended as the case says.
    std::string install() {
        const bool replacing = GetParam() == RunKind::FinishedReplacing;
        fs::remove_all(drive_.host("APP"));
        if (replacing) {
            for (int index = 0; index < kFiles; ++index) {
                write_host_file(drive_.host("APP/" + file_name(index)), "old");
                write_host_file(drive_.host("APP/SUB/" + file_name(index)), "old");
            }
        }
        std::string error;
        EXPECT_EQ(start_journal(error), 0) << error;
        std::string run = journal_run_id();
        if (!replacing) {
            EXPECT_EQ(make_directory("C:\\APP"), 0);
            EXPECT_EQ(make_directory("C:\\APP\\SUB"), 0);
        }
        for (int index = 0; index < kFiles; ++index) {
            write_dos_file("C:\\APP\\" + file_name(index), "new");
            write_dos_file("C:\\APP\\SUB\\" + file_name(index), "new");
        }
        if (GetParam() == RunKind::Interrupted) {
            journal_note_signal(SIGTERM);
        } else {
            finish_journal(0);
        }
        unlock_drives_for_tests();  // as the end of the run's process
        return run;
    }

    ScopedStateHome state_;
    TestDrive drive_;
    fs::path outside_;
    DriveSnapshot outside_before_;
};

// Swaps APP (and APP/SUB) for links to the outside tree and back, until killed.
pid_t start_swapper(const fs::path& app, const fs::path& outside) {
    const pid_t swapper = fork();
    if (swapper != 0) return swapper;
    const std::string directory = app.string(), kept = app.string() + ".real";
    const std::string sub = (app / "SUB").string(), sub_kept = (app / "SUB.real").string();
    const std::string out = outside.string(), out_sub = (outside / "SUB").string();
    for (;;) {
        if (rename(directory.c_str(), kept.c_str()) == 0) {
            symlink(out.c_str(), directory.c_str());
            unlink(directory.c_str());
            rename(kept.c_str(), directory.c_str());
        }
        if (rename(sub.c_str(), sub_kept.c_str()) == 0) {
            symlink(out_sub.c_str(), sub.c_str());
            unlink(sub.c_str());
            rename(sub_kept.c_str(), sub.c_str());
        }
    }
}

TEST_P(UndoRace, ALinkSwappedInNeverLeadsTheUndoOutOfTheDrive) {
    const UndoKind kind = GetParam() == RunKind::Interrupted ? UndoKind::Undo : UndoKind::Uninstall;
    const UndoQuestions take_back{[](const std::string&, bool) { return true; },
                                  [](const std::string&) { return true; }};
    int reported_outside = 0;
    for (int round = 0; round < kRoundsPerCase; ++round) {
        const std::string run = install();
        const pid_t swapper = start_swapper(drive_.host("APP"), outside_);
        ASSERT_GE(swapper, 0);
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(undo_run(run, kind, take_back, out, out), 0);
        kill(swapper, SIGKILL);
        waitpid(swapper, nullptr, 0);
        std::rewind(out);
        char line[4096];
        while (std::fgets(line, sizeof line, out) != nullptr)
            if (std::string(line).find("no longer stays inside its drive") != std::string::npos)
                ++reported_outside;
        std::fclose(out);
        ASSERT_EQ(snapshot_drive(outside_), outside_before_) << "round " << round;
        // The swapper may have been killed with APP renamed away: put it back for the next.
        std::error_code ignore;
        if (fs::is_symlink(drive_.host("APP"), ignore)) fs::remove(drive_.host("APP"), ignore);
        if (fs::exists(drive_.host("APP.real"), ignore))
            fs::rename(drive_.host("APP.real"), drive_.host("APP"), ignore);
    }
    RecordProperty("steps refused as leading outside", reported_outside);
    EXPECT_EQ(host_names_in(drive_.root().parent_path()),
              (std::vector<std::string>{"disk", "drive_c", "outside"}));
}

INSTANTIATE_TEST_SUITE_P(Runs, UndoRace,
                         ::testing::Values(RunKind::FinishedCreating, RunKind::Interrupted,
                                           RunKind::FinishedReplacing));

}  // namespace
}  // namespace wf
