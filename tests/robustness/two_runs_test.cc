// Two interactive installations at once whose drive maps cross (C=X D=Y against C=Y D=X) or
// nest (C=h against C=h/sub), each in a terminal of its own and driven through its dialogs: one
// waits for the other's locks and says so, then runs; both end within a bound (a deadlock fails
// the test by its timeouts instead of hanging it), and every file is whole and the one its run's
// disk gives. One directory under two letters installs and undoes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

constexpr int kBoundMs = 30000;
constexpr const char* kBusy = "is in use by another installation.";
constexpr const char* kDisk2 = "Please insert Disk 2";

// A product whose two disks install into C:`app` and D:\DATA, a file of each on either disk,
// the bytes marked with `mark`; the disk 2 prompt holds the run (and its locks) at a dialog
// after its first changes.
struct Product {
    fs::path disks;
    std::string mark;
    std::string app = "\\APP";

    fs::path disk(int number) const { return disks / ("disk" + std::to_string(number)); }
    std::string bytes(const std::string& name) const { return mark + " " + name + "\r\n"; }
    void write() const {
        write_host_file(disk(1) / "INSTALL.001", "USER,MAIN,\"Program\",C:" + app +
                                                     "\r\nUSER,DATA,\"Data\",D:\\DATA\r\n"
                                                     "FILE,MAIN,PROG.EXE\r\nFILE,DATA,TABLE.DAT\r\n"
                                                     "DISK,\"Disk 2\"\r\n");
        write_host_file(disk(2) / "INSTALL.002",
                        "FILE,MAIN,MORE.EXE\r\nFILE,DATA,MORE.DAT\r\nEND\r\n");
        for (const char* name : {"PROG.EXE", "TABLE.DAT"})
            write_host_file(disk(1) / name, bytes(name));
        for (const char* name : {"MORE.EXE", "MORE.DAT"})
            write_host_file(disk(2) / name, bytes(name));
    }
    // What the product puts into its C: directory and its D: one.
    std::map<std::string, std::string> program_files() const {
        return {{"PROG.EXE", bytes("PROG.EXE")}, {"MORE.EXE", bytes("MORE.EXE")}};
    }
    std::map<std::string, std::string> data_files() const {
        return {{"TABLE.DAT", bytes("TABLE.DAT")}, {"MORE.DAT", bytes("MORE.DAT")}};
    }
};

// Two runs in two terminals, `first` and `second` by who takes the locks first.
class TwoRuns : public ::testing::Test {
  protected:
    std::unique_ptr<term::Terminal> start(const Product& product, const std::string& c,
                                          const std::string& d) {
        term::Options options;
        options.environment.push_back({"XDG_STATE_HOME", state_.str()});
        auto t = std::make_unique<term::Terminal>(options);
        EXPECT_TRUE(t->start({"--drive", "C=" + c, "--drive", "D=" + d, product.disk(1).string(),
                              product.disk(2).string()}));
        EXPECT_TRUE(t->wait_for_text("Destination Directory Entry")) << t->screen_text();
        for (int field = 0; field < 4; ++field) t->send_key("Enter");
        EXPECT_TRUE(t->wait_for_text("Are these entries okay?")) << t->screen_text();
        return t;
    }

    // Confirms both runs' destinations at once, then sees one hold the drives at its disk 2
    // prompt while the other waits, and answers them in that order. Returns the index (0 or 1)
    // of the run that went first, -1 when the bound ran out.
    // With `held` (a descriptor locked exclusively, as by a third installation), both runs are
    // first seen waiting for it, then it is let go.
    int run_both(std::unique_ptr<term::Terminal> (&runs)[2], int held = -1) {
        runs[0]->send_key("Enter");
        runs[1]->send_key("Enter");
        if (held >= 0) {
            for (const auto& run : runs)
                EXPECT_TRUE(run->wait_for_text(kBusy, kBoundMs)) << run->screen_text();
            close(held);
        }
        int first = -1;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        while (first < 0 && std::chrono::steady_clock::now() < deadline)
            for (int index = 0; index < 2 && first < 0; ++index)
                if (runs[index]->wait_for_text(kDisk2, 50)) first = index;
        if (first < 0) {
            ADD_FAILURE() << "neither run came to its disk 2 prompt:\n"
                          << runs[0]->screen_text() << runs[1]->screen_text();
            return -1;
        }
        term::Terminal& holder = *runs[first];
        term::Terminal& waiter = *runs[1 - first];
        EXPECT_TRUE(waiter.wait_for_text(kBusy, kBoundMs)) << waiter.screen_text();
        EXPECT_TRUE(waiter.wait_for_text("Waiting until it is free...", 100))
            << waiter.screen_text();
        EXPECT_EQ(waiter.row_of(kDisk2), -1) << "both runs hold the drives";
        holder.send_key("Enter");
        EXPECT_EQ(holder.wait_exit(kBoundMs), 0) << holder.screen_text();
        EXPECT_TRUE(waiter.wait_for_text(kDisk2, kBoundMs)) << waiter.screen_text();
        waiter.send_key("Enter");
        EXPECT_EQ(waiter.wait_exit(kBoundMs), 0) << waiter.screen_text();
        return first;
    }

    // The files below `directory`, by name; every one is whole (no temporary beside them).
    static std::map<std::string, std::string> files_in(const fs::path& directory) {
        return tree_of(directory);
    }

    HostTempDir work_;
    ScopedStateHome state_;
};

TEST_F(TwoRuns, CrosswiseMapsBothFinishOneAfterTheOther) {
    const fs::path x = work_.path() / "x", y = work_.path() / "y";
    fs::create_directories(x);
    fs::create_directories(y);
    const Product a{work_.path() / "a", "A"}, b{work_.path() / "b", "B"};
    a.write();
    b.write();
    // Every other round a third installation holds Y first, the second run's drive C:, so
    // that both runs wait for it: taken in drive letter order, the first would hold X while
    // the second took Y, each waiting for the other's.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<term::Terminal> runs[2] = {start(a, x.string(), y.string()),
                                                   start(b, y.string(), x.string())};
        int held = -1;
        if (round % 2 == 0) {
            held = open(y.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
        }
        if (HasFailure()) {
            if (held >= 0) close(held);
            return;
        }
        if (run_both(runs, held) < 0) return;
        EXPECT_EQ(files_in(x / "APP"), a.program_files());
        EXPECT_EQ(files_in(y / "DATA"), a.data_files());
        EXPECT_EQ(files_in(y / "APP"), b.program_files());
        EXPECT_EQ(files_in(x / "DATA"), b.data_files());
        EXPECT_EQ(host_names_in(x), (std::vector<std::string>{"APP", "DATA"}));
        EXPECT_EQ(host_names_in(y), (std::vector<std::string>{"APP", "DATA"}));
    }
}

// C=h for one run, C=h/sub for the other, both into the same host directory h/sub/APP (and
// D: of their own): the drives exclude each other, and the run that came second wrote it all.
TEST_F(TwoRuns, NestedMapsExcludeEachOther) {
    const fs::path h = work_.path() / "h";
    const fs::path outer_d = work_.path() / "d1", inner_d = work_.path() / "d2";
    for (const fs::path& directory : {h / "sub", outer_d, inner_d})
        fs::create_directories(directory);
    const Product outer{work_.path() / "outer", "OUTER", "\\SUB\\APP"};
    const Product inner{work_.path() / "inner", "INNER"};
    outer.write();
    inner.write();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<term::Terminal> runs[2] = {
            start(outer, h.string(), outer_d.string()),
            start(inner, (h / "sub").string(), inner_d.string())};
        if (HasFailure()) return;
        const int first = run_both(runs);
        if (first < 0) return;
        const Product& second = first == 0 ? inner : outer;
        EXPECT_EQ(files_in(h / "sub" / "APP"), second.program_files());
        EXPECT_EQ(files_in(outer_d / "DATA"), outer.data_files());
        EXPECT_EQ(files_in(inner_d / "DATA"), inner.data_files());
        EXPECT_EQ(host_names_in(h), std::vector<std::string>{"sub"});
        EXPECT_EQ(host_names_in(h / "sub"), std::vector<std::string>{"APP"});
    }
}

// One directory under two letters: installed, then taken back to the drive as it was.
TEST_F(TwoRuns, OneDirectoryUnderTwoLettersInstallsAndUndoes) {
    const fs::path x = work_.path() / "x";
    write_dated_file(x / "APP" / "PROG.EXE", "the older version");
    write_dated_file(x / "KEEP.TXT", "the user's");
    const DriveSnapshot before = snapshot_drive(x);
    const Product a{work_.path() / "a", "A"};
    a.write();
    const std::string wrenfold = "XDG_STATE_HOME='" + state_.str() + "' '" + WF_BINARY + "' ";
    const CommandRun install = run_host_command(
        wrenfold + "--unattended --overwrite=yes --drive C='" + x.string() + "' --drive D='" +
        x.string() + "' '" + a.disk(1).string() + "' '" + a.disk(2).string() + "' </dev/null 2>&1");
    ASSERT_EQ(install.status, 0) << install.out;
    EXPECT_EQ(files_in(x / "APP"), a.program_files());
    EXPECT_EQ(files_in(x / "DATA"), a.data_files());
    const std::string installs = run_host_command(wrenfold + "--installs").out;
    const std::string run = installs.substr(installs.find('\n') + 1, 15);
    const CommandRun undo = run_host_command(wrenfold + "--unattended --undo " + run + " 2>&1");
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(snapshot_drive(x), before) << undo.out;
}

}  // namespace
}  // namespace wf
