// DOS programs of RUN and PRERUN lines: every line runs in DOSBox, headless, with the drive map
// mounted and DOSBox locked down, and none reaches the host's shell; the failures a user can
// meet (no DOSBox, DOSBox that cannot start, a program that waits for ever); and the drives of
// a DOSBox configuration file.
//
// tests/data/dos/, written for these tests as 8086 code at 100h:
//   WRITE.COM (79 bytes): creates C:\WROTE.TXT, writes "Written by a DOS program.\r\n" and
//     ends with exit status 3 (1 when the file cannot be made): that it ran with C: mounted,
//     and that the exit status came back through DOSBox.
//   ARGS.COM (52 bytes): creates C:\ARGS.TXT and writes its command tail (PSP:80h) there.
//   WAITKEY.COM (5 bytes): mov ah,0 / int 16h / ret: waits for a key.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dos/dos_emulator.h"
#include "dos/dosbox_run.h"
#include "tests/support/command_run.h"
#include "tests/support/fat_images.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool dosbox_installed() { return run_host_command("command -v dosbox >/dev/null").status == 0; }

#define SKIP_WITHOUT_DOSBOX() \
    if (!dosbox_installed()) GTEST_SKIP() << "dosbox is not installed: the DOSBox test is skipped"

// The host processes whose command line mentions `text` (DOSBox started for this test).
std::vector<std::string> processes_mentioning(const std::string& text) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::stoi(name) == getpid()) continue;
        std::ifstream file(entry.path() / "cmdline");
        std::string line;
        std::getline(file, line, '\0');
        std::string all = line;
        while (std::getline(file, line, '\0')) all += " " + line;
        if (has(all, text) && !has(all, "--unattended") && !has(all, "sh -c")) found.push_back(all);
    }
    return found;
}

class DosPrograms : public ::testing::Test, protected InstallRoot {
  protected:
    DosPrograms() {
        for (const char* name : {"home", "run", "tmp", "trap"})
            fs::create_directories(root() / name);
        fs::create_directories(disk(1));
        for (const char* name : {"WRITE.COM", "ARGS.COM", "WAITKEY.COM"})
            fs::copy_file(fs::path(WF_TEST_DATA) / "dos" / name, disk(1) / name);
        // Host programs named as the lines' words: each records that it ran.
        for (const char* name :
             {"sh", "COPY", "copy", "ECHO", "echo", "WRITE", "SETUP.BAT", "rm"}) {
            const fs::path trap = root() / "trap" / name;
            write_host_file(trap, "#!/bin/sh\necho \"$0 $*\" >> " +
                                      shell_word((root() / "trap.log").string()) + "\n");
            fs::permissions(trap, fs::perms::owner_all);
        }
    }
    fs::path home() const { return root() / "home"; }
    fs::path log() const { return root() / "install.log"; }
    fs::path runtime() const { return root() / "run"; }

    void write_script(const std::string& lines) {
        write_host_file(disk(1) / "INSTALL.001",
                        "USER,APP,\"App\",C:\\APP\r\n" + lines + "END\r\n");
    }

    // The run's environment: no display; HOME, XDG_RUNTIME_DIR, XDG_STATE_HOME and TMPDIR of
    // the test's own;
    // the traps first on PATH and as COMSPEC.
    std::string environment() const {
        return "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME=" +
               shell_word(home().string()) + " XDG_RUNTIME_DIR=" + shell_word(runtime().string()) +
               " XDG_STATE_HOME=" + shell_word((root() / "state").string()) +
               " TMPDIR=" + shell_word((root() / "tmp").string()) +
               " COMSPEC=" + shell_word((root() / "trap/sh").string()) +
               " PATH=" + shell_word((root() / "trap").string()) + ":\"$PATH\" ";
    }
    std::string command(const std::string& variables, const std::vector<std::string>& words) const {
        std::string text = environment() + variables + " " + WF_BINARY + " --unattended --log " +
                           shell_word(log().string());
        for (const std::string& word : words) text += " " + shell_word(word);
        return text;
    }
    CommandRun wrenfold(const std::string& variables, const std::vector<std::string>& words,
                        const char* output = "2>&1") {
        return run_host_command(command(variables, words) + " </dev/null " + output);
    }
    std::vector<std::string> on_drive_c(std::vector<std::string> words) const {
        words.insert(words.begin(), {"--drive", "C=" + drive_c().string()});
        words.push_back(disk(1).string());
        return words;
    }
    // Nothing of a DOSBox run is left: no process, no private directory, nothing in TMPDIR.
    void expect_dosbox_gone() const {
        EXPECT_EQ(processes_mentioning(root().string()), std::vector<std::string>{});
        EXPECT_TRUE(!fs::exists(runtime() / "wrenfold") || fs::is_empty(runtime() / "wrenfold"));
        EXPECT_TRUE(fs::is_empty(root() / "tmp"));
    }
};

// One installation whose lines each reach DOS in their own way; the effect of each is on C:.
TEST_F(DosPrograms, EveryLineRunsInDosBoxAndNoneOnTheHost) {
    SKIP_WITHOUT_DOSBOX();
    write_host_file(disk(1) / "A.TXT", "from the disk\r\n");
    write_host_file(disk(1) / "SETUP.BAT", "@echo off\r\necho batch ran>C:\\BATCH.TXT\r\n");
    fs::permissions(disk(1) / "SETUP.BAT", fs::perms::owner_all);  // a host could run it
    write_script(
        "PRERUN,\"COPY A:\\A.TXT C:\\B.TXT\"\r\n"
        "RUN,SETUP.BAT,A:\\\r\n"
        "RUN,WRITE,A:\\\r\n"
        "RUN,\"A:\\ARGS.COM one %PATH% $(id)\"\r\n"
        "RUN,\"ECHO %PATH% $(id) & done > C:\\ECHO.TXT\"\r\n"
        "RUN,\"ECHO a|b > C:\\PIPE.TXT\"\r\n"
        "RUN,\"rm -rf C:\\\"\r\n");
    // A DOSBox started through a command with arguments, as "flatpak run ..." is.
    const CommandRun run =
        wrenfold("", on_drive_c({"--dos-emulator-command", "env 'WF_WRAPPED=a b' dosbox"}));
    EXPECT_EQ(run.status, 0) << run.out;
    const struct {
        const char* file;
        const char* text;
    } effects[] = {
        {"B.TXT", "from the disk\r\n"},
        {"BATCH.TXT", "batch ran\r\n"},
        {"WROTE.TXT", "Written by a DOS program.\r\n"},
        {"ARGS.TXT", " one %PATH% $(id)"},
        {"ECHO.TXT", "%PATH% $(id) & done\r\n"},
        {"PIPE.TXT", "a\r\n"},
    };
    for (const auto& effect : effects)
        EXPECT_EQ(read_host_file(drive_c() / effect.file), effect.text) << effect.file;
    EXPECT_FALSE(fs::exists(root() / "trap.log")) << read_host_file(root() / "trap.log");
    const std::string log_text = read_host_file(log());
    EXPECT_TRUE(has(log_text, "Ran WRITE through the command interpreter: exit status 3"))
        << log_text;
    EXPECT_TRUE(has(log_text, "DOSBox: ")) << log_text;  // its output: in the log only
    // Only the installer's own lines; nothing written in HOME (no ~/.dosbox).
    EXPECT_EQ(run.out, "Installing files from Disk 1\n");
    EXPECT_TRUE(fs::is_empty(home()));
    expect_dosbox_gone();
}

// From a floppy image, DOSBox's A: is the disk as a directory for the program's run alone.
TEST_F(DosPrograms, AProgramOnAnImageRunsFromItsDiskInDosBox) {
    SKIP_WITHOUT_DOSBOX();
    write_script("PRERUN,\"COPY A:\\ARGS.COM C:\\ARGS.BIN\"\r\nRUN,A:\\WRITE.COM\r\n");
    make_fat_image(root() / "disk.img", 360, "", disk(1));
    const CommandRun run =
        wrenfold("", {"--drive", "C=" + drive_c().string(), (root() / "disk.img").string()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(read_host_file(drive_c() / "ARGS.BIN"), read_host_file(disk(1) / "ARGS.COM"));
    EXPECT_EQ(read_host_file(drive_c() / "WROTE.TXT"), "Written by a DOS program.\r\n");
    expect_dosbox_gone();
}

// A disk's batch that mounts a host directory finds secure mode on, every time.
TEST_F(DosPrograms, ADiskCannotMountMoreOfTheHost) {
    SKIP_WITHOUT_DOSBOX();
    const fs::path outside = root() / "outside";
    fs::create_directories(outside);
    write_host_file(disk(1) / "ESCAPE.BAT", "mount e " + outside.string() +
                                                "\r\necho x > e:\\X.TXT\r\n"
                                                "echo ran >> C:\\RAN.TXT\r\n");
    std::string lines;
    constexpr int kRuns = 20;
    for (int i = 0; i < kRuns; ++i) lines += "RUN,A:\\ESCAPE.BAT\r\n";
    write_script(lines);
    const CommandRun run = wrenfold("", on_drive_c({}));
    EXPECT_EQ(run.status, 0) << run.out;
    std::string ran;
    for (int i = 0; i < kRuns; ++i) ran += "ran\r\n";
    EXPECT_EQ(read_host_file(drive_c() / "RAN.TXT"), ran);
    EXPECT_TRUE(fs::is_empty(outside));
}

// What stops a DOS program, each said in the launch-failure report and the log.
TEST_F(DosPrograms, WhatStopsADosProgramIsReported) {
    SKIP_WITHOUT_DOSBOX();
    write_script("RUNERRNOTIFY\r\nRUN,\"A:\\WRITE.COM\"\r\n");
    const struct {
        const char* variables;
        std::vector<std::string> options;
        const char* reason;
    } cases[] = {
        {"SDL_VIDEODRIVER=bogus", {"--dosbox-output"}, "DOSBox did not start: Can't init SDL"},
        {"",
         {"--dos-emulator-command", "/nonexistent/dosbox"},
         "a DOS program, and DOSBox is not installed"},
        {"", {"--dos-emulator=none"}, "DOS programs are not run (--dos-emulator=none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        fs::remove(log());
        const CommandRun run = wrenfold(c.variables, on_drive_c(c.options));
        EXPECT_EQ(run.status, 44) << run.out;  // after everything else was done
        EXPECT_TRUE(has(run.out, c.reason)) << run.out;
        EXPECT_TRUE(has(run.out, std::string("wrenfold: a program of the installation did not "
                                             "run:\n  A:\\WRITE.COM: ") +
                                     c.reason))
            << run.out;
        EXPECT_TRUE(
            has(read_host_file(log()), std::string("Could not run A:\\WRITE.COM: ") + c.reason))
            << read_host_file(log());
        EXPECT_FALSE(fs::exists(drive_c() / "WROTE.TXT"));
        // DOSBox's own words reach standard error only when asked for.
        EXPECT_EQ(has(run.out, "DOSBox: Exit to error: Can't init SDL"),
                  !c.options.empty() && c.options[0] == "--dosbox-output")
            << run.out;
    }
    expect_dosbox_gone();
}

// A program that waits for a key where nobody can press one: ended at the time limit, and with
// the installer when a signal ends it first.
TEST_F(DosPrograms, AWaitingProgramIsEndedWithItsDosBox) {
    SKIP_WITHOUT_DOSBOX();
    write_script("RUN,\"A:\\WAITKEY.COM\"\r\nRUN,\"A:\\WRITE.COM\"\r\n");
    const auto start = std::chrono::steady_clock::now();
    const CommandRun run = wrenfold("", on_drive_c({"--program-time-limit", "2"}));
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LT(seconds, 2 + 10);
    EXPECT_EQ(run.status, 44) << run.out;
    // A program's own status is listed but leaves the run's status alone.
    EXPECT_TRUE(has(run.out,
                    "ended with a non-zero exit status (its own meaning):\n"
                    "  A:\\WRITE.COM: exit status 3\n"))
        << run.out;
    EXPECT_TRUE(has(read_host_file(log()),
                    "Could not run A:\\WAITKEY.COM: still running after the time limit (2 "
                    "seconds): DOSBox ended"))
        << read_host_file(log());
    EXPECT_EQ(read_host_file(drive_c() / "WROTE.TXT"), "Written by a DOS program.\r\n");
    expect_dosbox_gone();

    // SIGTERM while the program waits: the installer ends as the signal says, DOSBox with it.
    fs::remove(drive_c() / "WROTE.TXT");
    const std::string script = command("", on_drive_c({})) +
                               " </dev/null >/dev/null 2>&1 & pid=$!\n"
                               "for i in $(seq 100); do\n"
                               "  ls " +
                               shell_word(runtime().string()) +
                               "/wrenfold/*/WFBEGAN.TXT >/dev/null 2>&1 && break\n"
                               "  sleep 0.1\n"
                               "done\n"
                               "kill -TERM $pid; wait $pid 2>/dev/null; echo \"status $?\"\n";
    const CommandRun signalled = run_host_command(script);
    EXPECT_EQ(signalled.out, "status 143\n");
    EXPECT_FALSE(fs::exists(drive_c() / "WROTE.TXT"));
    expect_dosbox_gone();
}

// With --host-programs, a program named without an extension is looked for as DOS does, .COM
// before .EXE before .BAT and without regard to case; the host program it finds runs as it is.
TEST_F(DosPrograms, OnTheHostAProgramWithoutExtensionIsFoundAsDosFindsIt) {
    write_host_file(disk(1) / "tool.exe", "#!/bin/sh\necho exe >> \"$0.out\"\n");
    write_host_file(disk(1) / "TOOL.BAT", "#!/bin/sh\necho bat >> \"$0.out\"\n");
    fs::permissions(disk(1) / "tool.exe", fs::perms::owner_all);
    fs::permissions(disk(1) / "TOOL.BAT", fs::perms::owner_all);
    write_script("RUN,TOOL,A:\\\r\nRUN,\"A:\\TOOL\"\r\n");
    const CommandRun run = wrenfold("COMSPEC=", on_drive_c({"--host-programs"}));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(read_host_file(disk(1) / "tool.exe.out"), "exe\nexe\n");
    EXPECT_FALSE(fs::exists(disk(1) / "TOOL.BAT.out"));
}

TEST_F(DosPrograms, ADosBoxConfigurationMapsItsMountedDrives) {
    fs::create_directories(home() / "dos/c");
    fs::create_directories(root() / "d_by_conf");
    fs::create_directories(root() / "d_by_option");
    write_host_file(disk(1) / "A.TXT", "a");
    write_host_file(disk(1) / "B.TXT", "b");
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,APP,\"App\",C:\\APP\r\nUSER,DATA,\"Data\",D:\\DATA\r\n"
                    "FILE,APP,A.TXT\r\nFILE,DATA,B.TXT\r\nEND\r\n");
    const fs::path conf = root() / "dosbox.conf";
    write_host_file(conf,
                    "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\n# the user's drives\r\n"
                    "mount c ~/dos/c\r\n@MOUNT D: \"" +
                        (root() / "d_by_conf").string() +
                        "\"\r\nmount e /cdrom -t cdrom\r\nc:\r\n");
    const CommandRun run =
        wrenfold("", {"--dosbox-conf", conf.string(), "--drive",
                      "D=" + (root() / "d_by_option").string(), disk(1).string()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(read_host_file(home() / "dos/c/APP/A.TXT"), "a");
    EXPECT_EQ(read_host_file(root() / "d_by_option/DATA/B.TXT"), "b");
    EXPECT_TRUE(fs::is_empty(root() / "d_by_conf"));
}

}  // namespace
}  // namespace wf
