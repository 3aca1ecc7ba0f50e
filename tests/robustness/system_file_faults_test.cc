// System files under real faults: a disk that fills up during the rewrite, and an installer
// killed in the middle of it. The file is always the old one or the new one, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "sysfiles/autoexec.h"
#include "sysfiles/config_sys.h"
#include "sysfiles/system_file_testing.h"
#include "tests/support/test_drive.h"
#include "tests/term/term_harness.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Runs body in a forked child whose files cannot grow beyond limit bytes (SIGXFSZ ignored, so
// a write comes back short as on a full disk); the child's exit status.
template <typename Body>
int with_file_size_limit(rlim_t limit, Body body) {
    // The limit is set in a child because it would otherwise bind the whole test process, and a
    // lowered hard limit cannot in general be raised again. Whatever body changes in memory is
    // lost with the child, so its verdict has to travel in the exit status.
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        // Ends the child here; returning would let it run on through the rest of the parent's
        // test. Only the low 8 bits of the value reach the parent, so a body must return 0 to 255.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal gives a nonzero result too: SIGSEGV, signal 11, comes back as 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A system file of many lines, larger than the limit once rewritten.
std::string long_system_file(const char* first_line) {
    std::string text = first_line;
    // Each line takes 28 to 30 bytes, 11890 for all 400, so with "FILES=10" in front the file has
    // 11900 bytes.
    for (int i = 0; i < 400; ++i) text += "REM line " + std::to_string(i) + " of the old file\r\n";
    return text;
}

constexpr rlim_t kLimit = 8192;

TEST(SystemFileFaults, DiskFullDuringRewriteKeepsEveryFileByteForByte) {
    TestDrive drive;
    const std::string config = long_system_file("FILES=10\r\n");
    const std::string autoexec = long_system_file("PATH C:\\DOS\r\n");
    write_host_file(drive.host("CONFIG.SYS"), config);
    write_host_file(drive.host("AUTOEXEC.BAT"), autoexec);
    // Guards the premise: a file that fitted under the limit could be rewritten without error, and
    // the test would prove nothing.
    ASSERT_GT(config.size(), kLimit);

    // The child's answer: the update's result, plus 100 when the notes were not the expected.
    int config_status = with_file_size_limit(kLimit, [] {
        // The notes must be compared inside the child, where they are recorded. The expected total
        // of 0 also means that a failed write is announced in a note while the update itself still
        // returns 0.
        ScriptedDialogs dialogs;
        int result = update_config_sys(30, dialogs.dialogs());
        bool noted = dialogs.notes ==
                     Names{"Updating Config.sys...", "Config.sys not updated - Write Error"};
        return result + (noted ? 0 : 100);
    });
    EXPECT_EQ(config_status, 0);

    int path_status = with_file_size_limit(kLimit, [] {
        EntryList<DestinationEntry> destinations;
        DestinationEntry app;
        app.label = "APP";
        app.path = "C:\\APP\\";
        destinations.records.push_back(app);
        EntryList<std::string> labels;
        labels.records.push_back("APP");
        ScriptedDialogs dialogs;
        int result = update_autoexec_path(destinations, labels, dialogs.dialogs());
        // Only the last note counts here; the check for empty comes first because back() on an
        // empty list is undefined.
        bool noted = !dialogs.notes.empty() && dialogs.notes.back() == kAutoexecWriteError;
        return result + (noted ? 0 : 100);
    });
    EXPECT_EQ(path_status, 0);

    EXPECT_EQ(read_host_file(drive.host("CONFIG.SYS")), config);
    EXPECT_EQ(read_host_file(drive.host("AUTOEXEC.BAT")), autoexec);
    // The exact list of names also catches a temporary file left behind by either failed rewrite.
    EXPECT_EQ(host_names(drive.root()), (Names{"AUTOEXEC.BAT", "CONFIG.SYS"}));
}

TEST(SystemFileFaults, KilledDuringRewriteLeavesTheOldOrTheNewFile) {
    TestDrive drive;
    // Two versions large enough that a rewrite takes a while; the child swaps them endlessly.
    std::string text[2], on_disk[2];
    // The text handed over has bare newlines while the file is expected with CR LF, hence the two
    // arrays. Both versions take 300000 bytes on disk (20000 lines of 15), so a mix could have the
    // right size and only comparing the contents reveals it.
    for (int v = 0; v < 2; ++v) {
        for (int i = 0; i < 20000; ++i) {
            text[v] += "REM version " + std::to_string(v) + "\n";
            on_disk[v] += "REM version " + std::to_string(v) + "\r\n";
        }
    }
    write_host_file(drive.host("CONFIG.SYS"), on_disk[0]);

    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Starts with version 1 because the file first holds version 0, so the very first
            // rewrite already changes it. The loop has no exit; the kill below ends it.
            for (int i = 1;; ++i) replace_system_file("C:\\CONFIG.SYS", text[i % 2]);
        }
        // The delay grows from 5 ms to 82 ms over the rounds, so the kills land at different
        // points of the rewriting. The file is not reset between rounds: each goes on from what
        // the last kill left.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 7));
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped, nothing can replace the file while it is read.
        waitpid(child, &status, 0);
        const std::string now = read_host_file(drive.host("CONFIG.SYS"));
        EXPECT_TRUE(now == on_disk[0] || now == on_disk[1])
            << "round " << round << ": " << now.size() << " bytes, a mix";
    }
}

// The whole installer, unattended, on a disk that holds at most 16 blocks of 512 bytes per file.
class FullDiskRun : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(work_.path() / "disk");
        fs::create_directory(work_.path() / "c");
        write_host_file(work_.path() / "c/CONFIG.SYS", config_);
        write_host_file(work_.path() / "c/AUTOEXEC.BAT", autoexec_);
        write_host_file(work_.path() / "disk/SMALL.TXT", "small\r\n");
        // These files are written by the test process, which has no limit. BIG.DAT at 20000 bytes
        // exceeds the 8192 allowed to the installer, SMALL.TXT fits.
        write_host_file(work_.path() / "disk/BIG.DAT", std::string(20000, 'b'));
    }
    int run(const std::string& script) {
        write_host_file(work_.path() / "disk/INSTALL.001", script);
        // An ignored signal and the file size limit both survive exec, so the installer inherits
        // them. As exec replaces the shell, the exit status is the installer's own; "$0" is its
        // path and "$@" its arguments.
        const std::string command = "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"";
        if (!t_.start_program(
                "/bin/sh",
                {"-c", command, WF_BINARY, "--unattended", "--sysfiles=yes", "--drive",
                 "C=" + (work_.path() / "c").string(), (work_.path() / "disk").string()}))
            return -1;
        return t_.wait_exit();
    }
    void expect_system_files_unchanged() {
        EXPECT_EQ(read_host_file(work_.path() / "c/CONFIG.SYS"), config_);
        EXPECT_EQ(read_host_file(work_.path() / "c/AUTOEXEC.BAT"), autoexec_);
    }

    HostTempDir work_;
    const std::string config_ = long_system_file("FILES=10\r\n");
    const std::string autoexec_ = long_system_file("PATH C:\\DOS\r\n");
    term::Terminal t_;
};

TEST_F(FullDiskRun, CopyingEndsWithErrorWritingAndTouchesNoSystemFile) {
    // CONFIGFILES and PATH stand after the FILE that fails, so untouched system files show that
    // the run stopped before reaching them.
    EXPECT_EQ(run("USER,APP,\"App\",C:\\APP\r\nFILE,APP,BIG.DAT\r\nCONFIGFILES,30\r\n"
                  "PATH,APP\r\nEND\r\n"),
              12)
        << t_.output();
    EXPECT_NE(t_.output().find("Error writing: C:\\APP\\BIG.DAT"), std::string::npos)
        << t_.output();
    expect_system_files_unchanged();
}

TEST_F(FullDiskRun, ExtractingEndsWithTheArchiveErrorAndTouchesNoSystemFile) {
    testing::TestArchive archive;
    // 100000 equal bytes deflate to far less than 8192, so the archive itself can be copied to the
    // drive and the limit is hit only when its member is extracted.
    archive.members.push_back(
        testing::TestMember{.name = "BIG.BIN", .data = std::string(100000, 'z'), .method = 8});
    write_host_file(work_.path() / "disk/BIG.ZIP", archive.build());
    EXPECT_EQ(run("USER,APP,\"App\",C:\\APP\r\nFILE,APP,BIG.ZIP\r\nUNZIP,APP,BIG\r\n"
                  "CONFIGFILES,30\r\nPATH,APP\r\nEND\r\n"),
              19)
        << t_.output();
    // Unattended, the write-error question is answered "no": the installation stops.
    EXPECT_NE(t_.output().find("big.bin:  write error (disk full?).  Continue? (y/n/^C) "),
              std::string::npos)
        << t_.output();
    EXPECT_NE(t_.output().find("Error decompressing C:\\APP\\BIG.zip"), std::string::npos);
    expect_system_files_unchanged();
}

TEST_F(FullDiskRun, RewritingSystemFilesFailsAndKeepsThemByteForByte) {
    // The one copied file fits, so only the system file rewrites meet the limit. Their failure is
    // reported but does not fail the installation, which still ends with 0.
    EXPECT_EQ(run("USER,APP,\"App\",C:\\APP\r\nFILE,APP,SMALL.TXT\r\nCONFIGFILES,30\r\n"
                  "PATH,APP\r\nEND\r\n"),
              0)
        << t_.output();
    EXPECT_NE(t_.output().find("Config.sys not updated - Write Error"), std::string::npos)
        << t_.output();
    EXPECT_NE(t_.output().find(kAutoexecWriteError), std::string::npos) << t_.output();
    EXPECT_EQ(read_host_file(work_.path() / "c/APP/SMALL.TXT"), "small\r\n");
    expect_system_files_unchanged();
    EXPECT_EQ(host_names(work_.path() / "c"), (Names{"APP", "AUTOEXEC.BAT", "CONFIG.SYS"}));
}

}  // namespace
}  // namespace wf
