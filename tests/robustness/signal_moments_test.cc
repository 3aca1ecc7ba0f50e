// Signals (SIGTERM, SIGINT, SIGHUP) at random moments of installations: unattended ones during
// copies of large files and an archive of many members, and interactive ones in a terminal while
// a dialog waits (before the first change, and at a disk prompt after many), while the run waits
// for a drive that another installation holds, or while files are copied (also with the signal
// sent again at once, which the emergency path ends). After each the run has ended as the
// signal says, left no temporary file on the drive (no name that a whole run does not make), and
// its journal holds no fragment line: every line is whole and the last says how the run ended;
// an interactive run has left the terminal in its modes of before and off the alternate screen;
// and the undo puts the drive back as it was.
//
// WRENFOLD_SIGNAL_ROUNDS sets how many signals are sent in all (CI sends 200), spread over
// shards that ctest runs side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::TestArchive;
using testing::TestMember;

constexpr int kShards = 10;
constexpr int kDefaultRounds = 24;
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// SecondSignal: on the screen during copies, the signal again a moment after the first, while
// the run may still be ending at its safe point (the emergency path).
enum class Moment { UnattendedCopy, FirstDialog, DiskPrompt, ScreenCopy, LockWait, SecondSignal };
constexpr Moment kMoments[] = {Moment::UnattendedCopy, Moment::FirstDialog, Moment::DiskPrompt,
                               Moment::ScreenCopy,     Moment::LockWait,    Moment::SecondSignal};
constexpr const char* kMomentNames[] = {"unattended, copying",
                                        "at the first dialog",
                                        "at the disk 2 prompt",
                                        "on the screen, copying",
                                        "waiting for another installation's drive",
                                        "on the screen, copying, twice"};
constexpr int kMomentCount = static_cast<int>(std::size(kMoments));

int total_rounds() {
    const char* text = std::getenv("WRENFOLD_SIGNAL_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : kDefaultRounds;
}

// The runs --installs lists, oldest first (not its heading, nor a launcher's line below a run).
std::vector<std::string> listed_runs(const std::string& listing) {
    std::vector<std::string> runs;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            runs.push_back(line.substr(0, line.find(' ')));
    return runs;
}

// The journal's lines: each ends with a line end and starts with a record's keyword; the last
// is `ending`. An empty `ending` stands for a run ended on the emergency path, which cuts nothing
// off: its records may be followed by the space reserved for more, NULs to the end of the file
// (perhaps after the start of a record that was being copied, which a reader does not take).
void expect_whole_lines(std::string journal, const std::string& ending) {
    if (const std::size_t filler = journal.find('\0');
        ending.empty() && filler != std::string::npos) {
        EXPECT_EQ(journal.find_first_not_of('\0', filler), std::string::npos);
        const std::size_t last_end = journal.rfind('\n', filler);
        journal.resize(last_end == std::string::npos ? 0 : last_end + 1);
    }
    static const std::vector<std::string> keywords = {
        "wrenfold-journal", "run",      "disk",    "drive",  "module",
        "banner",           "dir-time", "mkdir",   "create", "temporary",
        "replace",          "program",  "written", "end"};
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), '\n');
    std::size_t start = 0;
    std::string last;
    while (start < journal.size()) {
        const std::size_t end = journal.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        last = journal.substr(start, end - start);
        const std::string keyword = last.substr(0, last.find(' '));
        EXPECT_NE(std::find(keywords.begin(), keywords.end(), keyword), keywords.end()) << last;
        start = end + 1;
    }
    if (!ending.empty()) {
        EXPECT_EQ(last, ending);
    }
}

class SignalMoments : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        fs::create_directories(drive_c());
        std::string script = "USER,MAIN,\"Product\",C:\\APP\n";
        for (int i = 0; i < 3; ++i) {
            const std::string name = "BIG" + std::to_string(i) + ".DAT";
            write_host_file(disk(1) / name,
                            std::string(std::size_t{16} << 20, static_cast<char>('a' + i)));
            script += "FILE,MAIN," + name + "\n";
        }
        TestArchive archive;
        for (int i = 0; i < 1000; ++i)
            archive.members.push_back(
                TestMember{.name = "M" + std::to_string(i) + ".TXT",
                           .data = std::string(3000, static_cast<char>('a' + i % 26)),
                           .method = 8});
        write_host_file(disk(1) / "DATA.ZIP", archive.build());
        script += "FILE,MAIN,DATA.ZIP\nUNZip,MAIN,DATA\nDISK,\"Disk 2\"\n";
        write_host_file(disk(1) / "INSTALL.001", script);
        write_host_file(disk(2) / "INSTALL.002", "FILE,MAIN,LAST.TXT\nEND\n");
        write_host_file(disk(2) / "LAST.TXT", "the last file\n");
        // The user's own file beside the product's.
        write_host_file(drive_c() / "APP" / "NOTES.TXT", "the user's notes");
        before_ = snapshot_drive(drive_c());
    }

    fs::path disk(int number) const { return work_.path() / ("disk" + std::to_string(number)); }
    fs::path drive_c() const { return work_.path() / "c"; }
    std::vector<std::string> installer_words() const {
        return {WF_BINARY, "--drive", "C=" + drive_c().string(), disk(1).string(),
                disk(2).string()};
    }

    pid_t start_unattended() {
        std::vector<std::string> words = installer_words();
        words.insert(words.begin() + 1, "--unattended");
        const std::string state = "XDG_STATE_HOME=" + state_.str();
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            setsid();
            std::vector<char*> argv;
            argv.reserve(words.size() + 1);
            for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp{const_cast<char*>(state.c_str()), nullptr};
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return child;
    }

    // The installer in a terminal, through a shell that records the terminal's modes first.
    std::unique_ptr<term::Terminal> start_on_screen() {
        term::Options options;
        options.environment.push_back({"XDG_STATE_HOME", state_.str()});
        auto t = std::make_unique<term::Terminal>(options);
        std::vector<std::string> words{"-c", "stty -g > \"$0\" && exec \"$@\"", modes_file()};
        for (const std::string& word : installer_words()) words.push_back(word);
        EXPECT_TRUE(t->start_program("/bin/sh", words));
        return t;
    }
    std::string modes_file() const { return (work_.path() / "modes").string(); }

    CommandRun wrenfold(const std::string& arguments) const {
        return run_host_command("XDG_STATE_HOME='" + state_.str() + "' '" + WF_BINARY + "' " +
                                arguments + " </dev/null 2>&1");
    }

    // Until the run's first file (its temporary name) is in C:\APP, beside the user's file;
    // the terminal's output read meanwhile, as a terminal does.
    void wait_for_first_change(term::Terminal* t) const {
        const fs::path app = drive_c() / "APP";
        auto entries = [&] {
            return std::distance(fs::directory_iterator(app), fs::directory_iterator());
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (entries() < 2 && std::chrono::steady_clock::now() < deadline) {
            if (t != nullptr) {
                t->settle(1, 2);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    static void pass_time(term::Terminal* t, double seconds) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (t != nullptr && std::chrono::steady_clock::now() < deadline) t->settle(1, 2);
        std::this_thread::sleep_until(deadline);
    }

    // The signal at the moment; returns the exit status (128 + signal when the signal ended
    // the run).
    int signal_at(Moment moment, int signal_number, double delay) {
        if (moment == Moment::UnattendedCopy) {
            const pid_t child = start_unattended();
            wait_for_first_change(nullptr);
            pass_time(nullptr, delay);
            kill(child, signal_number);
            int status = 0;
            waitpid(child, &status, 0);
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        }
        // Another installation holds drive C: while the run comes to its first change.
        const int held = moment == Moment::LockWait
                             ? open(drive_c().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        if (held >= 0) {
            EXPECT_EQ(flock(held, LOCK_EX), 0);
        }
        std::unique_ptr<term::Terminal> t = start_on_screen();
        EXPECT_TRUE(t->wait_for_text("Destination Directory Entry")) << t->screen_text();
        if (moment != Moment::FirstDialog) {
            t->send_key("Enter");
            t->send_key("Enter");
            EXPECT_TRUE(t->wait_for_text("Are these entries okay?")) << t->screen_text();
            t->send_key("Enter");
        }
        if (moment == Moment::DiskPrompt) {
            EXPECT_TRUE(t->wait_for_text("Please insert Disk 2", 60000)) << t->screen_text();
        }
        if (moment == Moment::ScreenCopy || moment == Moment::SecondSignal)
            wait_for_first_change(t.get());
        if (moment == Moment::LockWait) {
            EXPECT_TRUE(t->wait_for_text("Drive C: is in use by another installation."))
                << t->screen_text();
        }
        pass_time(t.get(), delay);
        EXPECT_TRUE(t->alternate_screen());
        t->send_signal(signal_number);
        if (moment == Moment::SecondSignal) {
            std::this_thread::sleep_for(std::chrono::microseconds(delay_after_first_(moments_)));
            t->send_signal(signal_number);
        }
        const int status = t->wait_exit(30000);
        if (held >= 0) close(held);
        const std::string modes = read_host_file(modes_file());
        EXPECT_FALSE(modes.empty());
        EXPECT_EQ(run_host_command("stty -g -F " + t->device_name()).out, modes);
        EXPECT_FALSE(t->alternate_screen());
        EXPECT_TRUE(t->cursor_visible());
        return status;
    }

    HostTempDir work_;
    ScopedStateHome state_;
    DriveSnapshot before_;
    std::mt19937 moments_{20270104u + static_cast<unsigned>(GetParam())};
    std::uniform_int_distribution<int> delay_after_first_{0, 2000};
};

TEST_P(SignalMoments, NoTemporaryFileNoFragmentLineTerminalRestoredAndTheUndoRestores) {
    // A whole run first: the names it makes (and the archive's copy, which it removes), and how
    // long it takes, the span of the moments during copies.
    const auto started = std::chrono::steady_clock::now();
    const pid_t reference = start_unattended();
    int status = 0;
    ASSERT_EQ(waitpid(reference, &status, 0), reference);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const double full =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::set<std::string> names{"APP/DATA.ZIP"};
    for (const auto& [path, entry] : snapshot_drive(drive_c())) names.insert(path);
    std::vector<std::string> runs = listed_runs(wrenfold("--installs").out);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(wrenfold("--unattended --uninstall " + runs[0]).status, 0);
    ASSERT_EQ(snapshot_drive(drive_c()), before_);

    const int total = total_rounds();
    const int first = total * GetParam() / kShards, last = total * (GetParam() + 1) / kShards;
    // From the run's first change on (the start of a process takes a good part of a run under
    // the sanitizers and a loaded machine); at a dialog, within its first key loop's pieces.
    std::uniform_real_distribution<double> during_copies(0.0, 0.3 * full);
    std::uniform_real_distribution<double> at_a_dialog(0.0, 0.7);
    int interrupted = 0;
    for (int round = first; round < last; ++round) {
        const Moment moment = kMoments[round % kMomentCount];
        const int signal_number = kEndingSignals[round / kMomentCount % 3];
        SCOPED_TRACE("signal " + std::to_string(round) + ", " + strsignal(signal_number) + " " +
                     kMomentNames[round % kMomentCount]);
        const bool copying = moment == Moment::UnattendedCopy || moment == Moment::ScreenCopy ||
                             moment == Moment::SecondSignal;
        const int exit_status = signal_at(
            moment, signal_number, copying ? during_copies(moments_) : at_a_dialog(moments_));
        if (HasFatalFailure()) return;
        const bool ended_by_signal = exit_status == 128 + signal_number;
        // Only an unattended run may have ended before the signal came.
        ASSERT_TRUE(ended_by_signal || (moment == Moment::UnattendedCopy && exit_status == 0))
            << exit_status;
        for (const auto& [path, entry] : snapshot_drive(drive_c()))
            EXPECT_TRUE(names.count(path) != 0 || before_.count(path) != 0) << path;
        runs = listed_runs(wrenfold("--installs").out);
        ASSERT_FALSE(runs.empty());
        const std::string& run = runs.back();
        const std::string journal =
            read_host_file(fs::path(state_.str()) / "wrenfold" / run / "journal");
        if (ended_by_signal) {
            ++interrupted;
            // The emergency path ends the run without the last line.
            expect_whole_lines(journal, moment == Moment::SecondSignal
                                            ? ""
                                            : "end interrupted " + std::to_string(signal_number));
            EXPECT_EQ(wrenfold("--unattended --undo " + run).status, 0);
        } else {
            expect_whole_lines(journal, "end finished 0");
            EXPECT_EQ(wrenfold("--unattended --uninstall " + run).status, 0);
        }
        EXPECT_EQ(snapshot_drive(drive_c()), before_);
    }
    // How many unattended runs were still at work depends on the machine's load; the screen's
    // always are.
    RecordProperty("runs ended by the signal", interrupted);
    if (last > first) {
        EXPECT_GT(interrupted, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shard, SignalMoments, ::testing::Range(0, kShards));

}  // namespace
}  // namespace wf
