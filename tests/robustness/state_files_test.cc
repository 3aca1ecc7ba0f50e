// Files the program opens by a path it is given (the log, a DOSBox configuration) or finds in
// its state directory (the journals): a FIFO there is named and never waited for, and a
// journal of any size is read in bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;  // -1: ended by a signal (the alarm of a run that hangs)
    std::string out;  // standard output and error
    long max_rss_kb = 0;
};

// Reports the largest resident size of the program it runs: a child of this small process,
// whose figure would otherwise start at the size of the test process it was forked from.
constexpr const char* kMeasure =
    "import resource, subprocess, sys\n"
    "status = subprocess.call(sys.argv[2:])\n"
    "open(sys.argv[1], 'w').write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))\n"
    "sys.exit(status if status >= 0 else 128 - status)\n";

// The program with the state directory `state`, its input from /dev/null; a run that has not
// ended after 30 seconds is ended by its alarm. With `measure`, through kMeasure.
Finished run_program(const std::vector<std::string>& arguments, const fs::path& state,
                     const fs::path& scratch, bool measure) {
    const fs::path out = scratch / "out.txt";
    const fs::path rss = scratch / "rss.txt";
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        // The sanitizer's quarantine keeps freed blocks resident; the figure is the live memory.
        std::string sanitizer = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS", (sanitizer + ":quarantine_size_mb=1").c_str(), 1);
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0), dup2(o, 1), dup2(o, 2);
        std::vector<std::string> words;
        if (measure) words = {"/usr/bin/python3", "-c", kMeasure, rss.string()};
        words.emplace_back(WF_BINARY);
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        alarm(60);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Finished run;
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = read_host_file(out);
    if (measure) run.max_rss_kb = std::atol(read_host_file(rss).c_str());
    return run;
}

class StateFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(drive_c_);
        fs::create_directories(disk_);
        write_host_file(disk_ / "README.TXT", "read me\r\n");
        write_host_file(disk_ / "INSTALL.001",
                        "USER,APP,\"App\",C:\\APP\r\nFILE,APP,README.TXT\r\nEND\r\n");
    }
    Finished run(const std::vector<std::string>& arguments, bool measure = false) {
        return run_program(arguments, state_, work_.path(), measure);
    }
    std::vector<std::string> install(std::vector<std::string> options) const {
        for (const char* word : {"--unattended", "--no-journal", "--drive"})
            options.push_back(word);
        options.push_back("C=" + drive_c_.string());
        options.push_back(disk_.string());
        return options;
    }
    // A run directory of the state directory, for a journal of the test's making.
    fs::path run_journal(const std::string& run) const {
        fs::create_directories(state_ / "wrenfold" / run);
        return state_ / "wrenfold" / run / "journal";
    }

    HostTempDir work_;
    fs::path state_ = work_.path() / "state";
    fs::path drive_c_ = work_.path() / "c";
    fs::path disk_ = work_.path() / "disk";
};

TEST_F(StateFiles, AFifoGivenOrFoundIsNamedNotWaitedFor) {
    const fs::path fifo = work_.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string run_id = "20270104-050000";
    const fs::path journal = run_journal(run_id);
    ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
    const std::string journal_line = "wrenfold: " + journal.string() + ": not a regular file\n";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {"--log", install({"--log", fifo.string()}),
         "wrenfold: " + fifo.string() + ": not a regular file\n"},
        {"--dosbox-conf", install({"--dosbox-conf", fifo.string()}),
         "wrenfold: --dosbox-conf " + fifo.string() + ": not a regular file\n"},
        {"--undo", {"--undo", run_id}, journal_line},
        {"--uninstall", {"--uninstall", run_id}, journal_line},
        {"--forget", {"--forget", run_id}, journal_line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Finished refused = run(c.arguments);
        EXPECT_EQ(refused.status, 1) << refused.out;
        EXPECT_NE(refused.out.find(c.line), std::string::npos) << refused.out;
    }
    EXPECT_FALSE(fs::exists(drive_c_ / "APP"));
    // Listing the runs and looking for one to take back pass it by.
    const Finished installs = run({"--installs"});
    EXPECT_EQ(installs.status, 0) << installs.out;
    EXPECT_EQ(installs.out.find(run_id), std::string::npos) << installs.out;
    const Finished undo = run({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_EQ(undo.out.rfind("No run to take back", 0), 0u) << undo.out;
}

// A journal of 20 MB on one line, 250,000 records and a reservation of 1 MiB that a killed
// run left unfilled before its last record: --installs shows the run with the damaged line
// counted, its memory no larger than for a journal of a few lines. (Read whole, the journal
// and its records took over 60 MB more.)
TEST_F(StateFiles, AHugeJournalIsListedInBoundedMemory) {
    const std::string head =
        "wrenfold-journal 1\nrun 20270104-060000 1798950000 4242\n"
        "drive C " +
        drive_c_.string() + "\nbanner Huge\n";
    write_host_file(run_journal("20270104-050000"), head + "end finished 0\n");
    const Finished small = run({"--installs"}, true);
    ASSERT_EQ(small.status, 0) << small.out;

    {
        std::ofstream big(run_journal("20270104-060000"), std::ios::binary);
        big << head << std::string(20 << 20, 'x') << '\n';
        char line[96];
        for (int i = 1; i <= 250000; ++i) {
            const int n =
                std::snprintf(line, sizeof line, "create %d %s/APP/DIR%03d/FILE%06d.DAT\n", i,
                              drive_c_.c_str(), i % 100, i);
            big.write(line, n);
        }
        big << std::string(1 << 20, '\0') << "end finished 0\n";
    }
    const Finished huge = run({"--installs"}, true);
    ASSERT_EQ(huge.status, 0) << huge.out;
    const std::size_t listed = huge.out.find("\n20270104-060000 ");
    ASSERT_NE(listed, std::string::npos) << huge.out;
    EXPECT_EQ(huge.out.substr(listed + 1 + 18, 8), "finished") << huge.out;
    EXPECT_NE(huge.out.find("journal: 1 damaged record skipped (longer than 64 KiB)\n"),
              std::string::npos)
        << huge.out;
    EXPECT_LT(huge.max_rss_kb - small.max_rss_kb, 12L * 1024)
        << small.max_rss_kb << " KB with the small journal, " << huge.max_rss_kb << " KB";
}

}  // namespace
}  // namespace wf
