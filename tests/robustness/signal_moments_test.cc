// Signals at random moments of an unattended installation (copies of large files, an archive of
// many members): the run ends as the signal says, leaves no temporary file on the drive, and its
// journal holds no fragment line: every line is whole, the last says how the run ended, and the
// undo puts the drive back as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/drive_snapshot.h"
#include "tests/support/host_files.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::TestArchive;
using testing::TestMember;

constexpr int kSignals = 8;
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

class SignalMoments : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(disk());
        fs::create_directories(drive_c());
        std::string script = "USER,MAIN,\"Product\",C:\\APP\n";
        for (int i = 0; i < 3; ++i) {
            const std::string name = "BIG" + std::to_string(i) + ".DAT";
            write_host_file(disk() / name,
                            std::string(std::size_t{16} << 20, static_cast<char>('a' + i)));
            script += "FILE,MAIN," + name + "\n";
        }
        TestArchive archive;
        for (int i = 0; i < 1000; ++i)
            archive.members.push_back(
                TestMember{.name = "M" + std::to_string(i) + ".TXT",
                           .data = std::string(3000, static_cast<char>('a' + i % 26)),
                           .method = 8});
        write_host_file(disk() / "DATA.ZIP", archive.build());
        script += "FILE,MAIN,DATA.ZIP\nUNZip,MAIN,DATA\nEND\n";
        write_host_file(disk() / "INSTALL.001", script);
    }

    fs::path disk() const { return work_.path() / "disk"; }
    fs::path drive_c() const { return work_.path() / "c"; }

    pid_t start() {
        const std::vector<std::string> words{WF_BINARY, "--unattended", "--drive",
                                             "C=" + drive_c().string(), disk().string()};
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

    CommandRun wrenfold(const std::string& arguments) const {
        return run_host_command("XDG_STATE_HOME='" + state_.str() + "' '" + WF_BINARY + "' " +
                                arguments + " </dev/null 2>&1");
    }

    HostTempDir work_;
    ScopedStateHome state_;
};

// The runs --installs lists, oldest first (not its heading, nor a launcher's line below a run).
std::vector<std::string> listed_runs(const std::string& listing) {
    std::vector<std::string> runs;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            runs.push_back(line.substr(0, line.find(' ')));
    return runs;
}

// The journal's lines: each ends with a line end and starts with a record's keyword.
void expect_whole_lines(const std::string& journal, const std::string& ending) {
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
    EXPECT_EQ(last, ending);
}

TEST_F(SignalMoments, NoTemporaryFileNoFragmentLineAndTheUndoRestores) {
    const DriveSnapshot before = snapshot_drive(drive_c());
    const auto started = std::chrono::steady_clock::now();
    const pid_t reference = start();
    int status = 0;
    ASSERT_EQ(waitpid(reference, &status, 0), reference);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const double full =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::vector<std::string> first = listed_runs(wrenfold("--installs").out);
    ASSERT_EQ(first.size(), 1u);
    const CommandRun uninstall = wrenfold("--unattended --uninstall " + first[0]);
    ASSERT_EQ(uninstall.status, 0) << uninstall.out;
    ASSERT_EQ(snapshot_drive(drive_c()), before);

    std::mt19937 moments(20270104);
    // From the run's first change on (the start of a process takes a good part of a run under
    // the sanitizers and a loaded machine).
    std::uniform_real_distribution<double> at(0.0, 0.3 * full);
    int interrupted = 0;
    std::size_t runs_listed = 1;
    for (int round = 0; round < kSignals; ++round) {
        SCOPED_TRACE("signal " + std::to_string(round));
        const int signal_number = kEndingSignals[round % 3];
        const pid_t child = start();
        for (int wait = 0; wait < 30000 && !fs::exists(drive_c() / "APP"); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::duration<double>(at(moments)));
        kill(child, signal_number);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const bool ended_by_signal = WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
        ASSERT_TRUE(ended_by_signal || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        for (const auto& [path, entry] : snapshot_drive(drive_c()))
            EXPECT_NE(fs::path(path).filename().string().rfind("~WF", 0), 0u) << path;
        const std::vector<std::string> runs = listed_runs(wrenfold("--installs").out);
        // A signal before the journal was opened ends a run that changed nothing.
        if (runs.size() == runs_listed) {
            EXPECT_EQ(snapshot_drive(drive_c()), before);
            continue;
        }
        runs_listed = runs.size();
        const std::string& run = runs.back();
        const std::string journal =
            read_host_file(fs::path(state_.str()) / "wrenfold" / run / "journal");
        if (ended_by_signal) {
            ++interrupted;
            expect_whole_lines(journal, "end interrupted " + std::to_string(signal_number));
            EXPECT_EQ(wrenfold("--unattended --undo " + run).status, 0);
        } else {
            expect_whole_lines(journal, "end finished 0");
            EXPECT_EQ(wrenfold("--unattended --uninstall " + run).status, 0);
        }
        EXPECT_EQ(snapshot_drive(drive_c()), before);
    }
    // How many came while the run was at work depends on the machine's load; some always do.
    RecordProperty("runs ended by the signal", interrupted);
    EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace wf
