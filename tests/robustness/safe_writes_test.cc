// Safe writes under attack and accident: a link swapped in at the target while files are copied
// and members extracted, kills at random moments, two installers on one drive, special files
// where files are read, and a closed standard output. Each case runs the real primitives or the
// real program and looks at the drive afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_path.h"
#include "dos/drive_access.h"
#include "engine/file_transfer.h"
#include "tests/support/host_files.h"
#include "tests/support/test_drive.h"
#include "unzip/test_archive.h"
#include "unzip/zip_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::TestArchive;
using testing::TestMember;

class QuietOutput : public ZipOutput {
  public:
    void print(const std::string&) override {}
    void print_error(const std::string&) override {}
    int ask_overwrite(OverwritePolicy, const std::string&) override { return 1; }
    std::string read_answer(std::size_t) override { return "n"; }
};

// Another process swaps links to a directory and a file outside the drive in at the names the
// copy and the extraction write, as fast as it can, 200 runs long: nothing outside changes.
TEST(SafeWrites, LinksSwappedInAtTheTargetNeverLeadOutOfTheDrive) {
    TestDrive drive;
    const fs::path outside = drive.root().parent_path() / "outside";
    fs::create_directory(outside);
    write_host_file(outside / "VICTIM.TXT", "victim");
    write_host_file(drive.disk("SRC.TXT"), "source");
    fs::create_directories(drive.host("DEST/SUB"));
    TestArchive archive;
    for (const char* name : {"M.TXT", "SUB/N.TXT"})
        archive.members.push_back(TestMember{.name = name, .data = "member", .host = 3});
    write_host_file(drive.host("T.ZIP"), archive.build());
    ASSERT_EQ(change_directory("C:\\DEST"), 0);

    const fs::path dest = drive.host("DEST");
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        const std::string victim = (outside / "VICTIM.TXT").string();
        const std::string file = (dest / "FILE.TXT").string(), member = (dest / "M.TXT").string();
        const std::string sub = (dest / "SUB").string(), kept = (dest / "SUB.real").string();
        const std::string link = (dest / ".link").string();
        for (;;) {
            for (const std::string& target : {file, member}) {
                unlink(link.c_str());
                if (symlink(victim.c_str(), link.c_str()) == 0)
                    rename(link.c_str(), target.c_str());
            }
            if (rename(sub.c_str(), kept.c_str()) == 0) {
                // The race is the point: a link that could not be made is tried again.
                if (symlink(outside.c_str(), sub.c_str()) == 0) unlink(sub.c_str());
                rename(kept.c_str(), sub.c_str());
            }
        }
    }
    QuietOutput output;
    for (int run = 0; run < 200; ++run) {
        copy_file("A:\\SRC.TXT", "C:\\DEST\\FILE.TXT", 0);
        (void)extract_archive("C:\\T.ZIP", OverwritePolicy::Replace, output);
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(host_names_in(outside), std::vector<std::string>{"VICTIM.TXT"});
    EXPECT_EQ(read_host_file(outside / "VICTIM.TXT"), "victim");
    EXPECT_EQ(host_names_in(drive.root().parent_path()),
              (std::vector<std::string>{"disk", "drive_c", "outside"}));
}

// A run that finds a drive locked tells its handler, waits, and goes on when the drive is free.
TEST(SafeWrites, ASecondRunWaitsForTheDriveAndIsToldSo) {
    TestDrive drive;
    const int held = open(drive.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static int report_fd = report[1];
        set_drive_busy_handler([](int drive_index, bool waiting) {
            char word[2] = {static_cast<char>('A' + drive_index), waiting ? 'w' : 'f'};
            ssize_t ignored = write(report_fd, word, 2);
            (void)ignored;
        });
        _exit(lock_drives_for_writing() == 0 && drives_locked() ? 0 : 1);
    }
    close(report[1]);
    char word[2] = {};
    ASSERT_EQ(read(report[0], word, 2), 2);
    EXPECT_EQ(std::string(word, 2), "Cw");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the run waits while the drive is held";
    flock(held, LOCK_UN);
    ASSERT_EQ(read(report[0], word, 2), 2);
    EXPECT_EQ(std::string(word, 2), "Cf");
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(report[0]);
    close(held);
}

// A FILE source on A: that is a hard link of its target is the same file: copying it onto
// itself is refused (the copy would have emptied both), and the file keeps its bytes.
TEST(SameFile, AHardLinkOfTheTargetIsCopyOntoItself) {
    TestDrive drive;
    fs::create_directory(drive.host("APP"));
    write_host_file(drive.host("APP/X.DAT"), "data");
    fs::create_hard_link(drive.host("APP/X.DAT"), drive.disk("X.DAT"));
    EXPECT_EQ(copy_file("A:\\X.DAT", "C:\\APP\\X.DAT", 0), kCopyOntoItself);
    EXPECT_EQ(read_host_file(drive.host("APP/X.DAT")), "data");
}

// The real program, unattended, on distribution disks made in a scratch directory.
class ProgramRuns : public ::testing::Test {
  protected:
    struct Run {
        int status = -1;  // -1: killed or did not exit
        std::string err;
        double seconds = 0;
    };

    fs::path disk(int number) const { return work_.path() / ("disk" + std::to_string(number)); }
    fs::path drive_c() const { return work_.path() / "c"; }
    void SetUp() override { fs::create_directories(drive_c()); }

    // Starts wrenfold --unattended with drive C:, the options and the disk; no terminal.
    pid_t start(const std::vector<std::string>& options, const fs::path& disk_dir,
                bool close_stdout = false) {
        std::vector<std::string> words{WF_BINARY, "--unattended", "--no-journal", "--drive",
                                       "C=" + drive_c().string()};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back(disk_dir.string());
        int out_pipe[2] = {-1, -1};
        if (close_stdout && pipe(out_pipe) != 0) return -1;
        const fs::path err = work_.path() / ("stderr" + std::to_string(runs_++));
        const pid_t child = fork();
        if (child == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int out = close_stdout ? out_pipe[1] : open("/dev/null", O_WRONLY);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0), dup2(out, 1), dup2(e, 2);
            if (close_stdout) close(out_pipe[0]);
            setsid();
            std::vector<char*> argv;
            argv.reserve(words.size() + 1);
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (close_stdout) close(out_pipe[0]), close(out_pipe[1]);
        errors_[child] = err;
        return child;
    }
    Run finish(pid_t child, std::chrono::steady_clock::time_point started) {
        Run run;
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        run.err = read_host_file(errors_[child]);
        return run;
    }
    Run run(const std::vector<std::string>& options, const fs::path& disk_dir,
            bool close_stdout = false) {
        auto started = std::chrono::steady_clock::now();
        return finish(start(options, disk_dir, close_stdout), started);
    }

    HostTempDir work_;
    int runs_ = 0;
    std::map<pid_t, fs::path> errors_;
};

// A product on one disk: big files, an archive of many members, PATH, SET and FILES.
void make_product(const fs::path& disk, const std::string& name, std::size_t big_bytes) {
    fs::create_directories(disk);
    std::mt19937 bytes(static_cast<unsigned>(name.size()));
    std::string script = "USER,MAIN,\"" + name + "\",C:\\" + name + "\n";
    for (int i = 0; i < 4; ++i) {
        std::string data(big_bytes, '\0');
        for (char& c : data) c = static_cast<char>(bytes());
        const std::string file = "BIG" + std::to_string(i) + ".DAT";
        write_host_file(disk / file, data);
        script += "FILE,MAIN," + file + "\n";
    }
    TestArchive archive;
    for (int i = 0; i < 300; ++i)
        archive.members.push_back(
            TestMember{.name = "D" + std::to_string(i % 10) + "/M" + std::to_string(i) + ".TXT",
                       .data = std::string(2000, static_cast<char>('a' + i % 26)),
                       .method = 8});
    write_host_file(disk / "DATA.ZIP", archive.build());
    script += "FILE,MAIN,DATA.ZIP\nUNZip,MAIN,DATA\nPATH,MAIN\nSET " + name +
              "=!MAIN\n"
              "CONFIGFILES,40\nEND\n";
    write_host_file(disk / "INSTALL.001", script);
}

const std::vector<std::string> kAnswers = {"--sysfiles=yes", "--overwrite=yes"};

// At least 20 kills at moments of a fixed seed: every file under its name is whole (the
// reference's bytes), and a rerun gives the reference tree.
TEST_F(ProgramRuns, KillsAtRandomMomentsNeverLeaveAPartialFile) {
    make_product(disk(1), "APP", 8 << 20);
    const Run reference = run(kAnswers, disk(1));
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto want = tree_of(drive_c());
    const double full = reference.seconds;
    fs::remove_all(drive_c());
    fs::create_directories(drive_c());

    std::mt19937 moments(20261218);
    std::uniform_real_distribution<double> at(0.0, full);
    for (int kill_number = 0; kill_number < 20; ++kill_number) {
        SCOPED_TRACE("kill " + std::to_string(kill_number));
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = start(kAnswers, disk(1));
        std::this_thread::sleep_for(std::chrono::duration<double>(at(moments)));
        kill(child, SIGKILL);
        finish(child, started);
        for (const auto& [path, bytes] : tree_of(drive_c())) {
            if (fs::path(path).filename().string().rfind("~WF", 0) == 0) continue;
            // A system file goes through whole versions of its own (made empty, PATH added, SET
            // added); the rerun below shows where they end.
            if (path == "Autoexec.bat" || path == "Config.sys") continue;
            // The archive copy lives from its copy to the end of its extraction.
            if (path == "APP/DATA.ZIP") {
                EXPECT_EQ(bytes == read_host_file(disk(1) / "DATA.ZIP"), true) << path;
                continue;
            }
            ASSERT_TRUE(want.count(path)) << path;
            EXPECT_EQ(bytes == want.at(path), true) << path << " is not whole";
        }
    }
    const Run rerun = run(kAnswers, disk(1));
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    const auto got = tree_of(drive_c());
    std::size_t temporaries = 0;
    for (const auto& [path, bytes] : got) {
        // A run killed without a journal leaves its temporary file: no journal names it, so no
        // later run takes it for one (a user's file may be named so).
        if (fs::path(path).filename().string().rfind("~WF", 0) == 0) {
            ++temporaries;
            continue;
        }
        EXPECT_TRUE(want.count(path) && want.at(path) == bytes)
            << path << ": " << bytes.substr(0, 200);
    }
    EXPECT_EQ(got.size() - temporaries, want.size());
}

// Two installers into one drive at once: the second finds it in use and (unattended) ends with
// status 42 before it changes anything; run again afterwards, both products are complete.
TEST_F(ProgramRuns, TwoInstallersIntoOneDriveLoseNothing) {
    make_product(disk(1), "ONE", 16 << 20);
    make_product(disk(2), "TWO", 1 << 10);
    const auto started = std::chrono::steady_clock::now();
    const pid_t first = start(kAnswers, disk(1));
    // The first holds the drive once it made its directory; held still there, it is surely
    // running while the second starts.
    for (int wait = 0; wait < 2000 && !fs::exists(drive_c() / "ONE"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(first, SIGSTOP);
    const Run second = run(kAnswers, disk(2));
    kill(first, SIGCONT);
    const Run one = finish(first, started);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(second.status, 42) << second.err;
    EXPECT_NE(second.err.find("drive C: is in use by another installation"), std::string::npos)
        << second.err;
    EXPECT_FALSE(fs::exists(drive_c() / "TWO"));
    const Run again = run(kAnswers, disk(2));
    ASSERT_EQ(again.status, 0) << again.err;
    for (const char* product : {"ONE", "TWO"}) {
        SCOPED_TRACE(product);
        const fs::path disk_dir = std::string(product) == "ONE" ? disk(1) : disk(2);
        for (int i = 0; i < 4; ++i) {
            const std::string file = "BIG" + std::to_string(i) + ".DAT";
            EXPECT_EQ(read_host_file(drive_c() / product / file), read_host_file(disk_dir / file));
        }
        EXPECT_TRUE(fs::exists(drive_c() / product / "d9" / "m299.txt"));
        const std::string autoexec = read_host_file(drive_c() / "Autoexec.bat");
        EXPECT_NE(autoexec.find(std::string("C:\\") + product), std::string::npos) << autoexec;
        EXPECT_NE(autoexec.find(std::string("SET ") + product + "="), std::string::npos);
    }
    EXPECT_NE(read_host_file(drive_c() / "Config.sys").find("FILES=40"), std::string::npos);
}

// A FIFO, a character device and a directory where the program reads a file: the error of a
// file that cannot be opened (or the missing file's course) within a second, never a hang.
TEST_F(ProgramRuns, SpecialFilesWhereFilesAreReadAreRefusedAtOnce) {
    make_product(disk(1), "APP", 1 << 10);
    const std::string script = read_host_file(disk(1) / "INSTALL.001");
    struct Place {
        const char* what;
        fs::path path;
    };
    const Place places[] = {
        {"INSTALL.001", disk(1) / "INSTALL.001"}, {"external.lng", disk(1) / "external.lng"},
        {"CONFIG.SYS", drive_c() / "Config.sys"}, {"AUTOEXEC.BAT", drive_c() / "Autoexec.bat"},
        {"a FILE source", disk(1) / "BIG0.DAT"},  {"the archive", disk(1) / "DATA.ZIP"}};
    const bool may_make_devices = geteuid() == 0;
    for (const Place& place : places) {
        for (const char* kind : {"fifo", "device", "directory"}) {
            if (std::string(kind) == "device" && !may_make_devices) continue;
            SCOPED_TRACE(std::string(place.what) + " as a " + kind);
            const std::string saved =
                fs::exists(place.path) ? read_host_file(place.path) : std::string();
            const bool existed = fs::exists(place.path);
            fs::remove(place.path);
            int made = std::string(kind) == "fifo" ? mkfifo(place.path.c_str(), 0600)
                       : std::string(kind) == "device"
                           ? mknod(place.path.c_str(), S_IFCHR | 0600, makedev(1, 5))  // zero
                           : mkdir(place.path.c_str(), 0700);
            ASSERT_EQ(made, 0);
            const Run refused = run(kAnswers, disk(1));
            EXPECT_NE(refused.status, -1);
            EXPECT_LT(refused.seconds, 1.0);
            fs::remove_all(place.path);
            if (existed) write_host_file(place.path, saved);
            fs::remove_all(drive_c() / "APP");
        }
    }
    EXPECT_EQ(read_host_file(disk(1) / "INSTALL.001"), script);
}

// A 2 GiB Config.sys (sparse) is refused as unreadable, not read into memory: the run ends
// normally, the file as it was, Autoexec.bat updated.
TEST_F(ProgramRuns, AHugeConfigSysIsRefusedCleanly) {
    make_product(disk(1), "APP", 1 << 10);
    const fs::path config = drive_c() / "Config.sys";
    write_host_file(config, "");
    fs::resize_file(config, std::uintmax_t{2} << 30);
    const Run huge = run(kAnswers, disk(1));
    EXPECT_EQ(huge.status, 0) << huge.err;
    EXPECT_LT(huge.seconds, 10.0);
    EXPECT_EQ(fs::file_size(config), std::uintmax_t{2} << 30);
    EXPECT_NE(read_host_file(drive_c() / "Autoexec.bat").find("SET APP="), std::string::npos);
}

// Under --unattended a closed standard output is reported and ends the run with status 43.
TEST_F(ProgramRuns, AClosedStandardOutputEndsTheRunWithItsStatus) {
    make_product(disk(1), "APP", 1 << 10);
    const Run closed = run(kAnswers, disk(1), true);
    EXPECT_EQ(closed.status, 43);
    EXPECT_NE(closed.err.find("wrenfold: standard output: Broken pipe"), std::string::npos)
        << closed.err;
}

}  // namespace
}  // namespace wf
