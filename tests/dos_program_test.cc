// DOS programs of RUN lines: a real DOS program run in DOSBox, headless, with the drive map
// mounted; the choice of emulator; a program named without its extension; the failures a
// user can meet (no DOSBox, no display); and the drives of a DOSBox configuration file.
//
// tests/data/dos/WRITE.COM, written for these tests, is 79 bytes of 8086 code at 100h:
//     mov ah,3Ch / xor cx,cx / mov dx,name / int 21h / jc fail    ; create C:\WROTE.TXT
//     mov bx,ax / mov ah,40h / mov cx,27 / mov dx,text / int 21h / jc fail   ; write the line
//     mov ah,3Eh / int 21h / mov ax,4C03h / int 21h               ; close, exit status 3
//     fail: mov ax,4C01h / int 21h                                ; exit status 1
//     name db 'C:\WROTE.TXT',0 / text db 'Written by a DOS program.',13,10
// so the file on drive C: shows that it ran with C: mounted, and status 3 that the exit status
// came back through DOSBox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos_emulator.h"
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

class DosPrograms : public ::testing::Test, protected InstallRoot {
  protected:
    DosPrograms() {
        fs::create_directories(home());
        fs::create_directories(disk(1));
        fs::copy_file(fs::path(WF_TEST_DATA) / "dos/WRITE.COM", disk(1) / "WRITE.COM");
    }
    fs::path home() const { return root() / "home"; }
    fs::path log() const { return root() / "install.log"; }

    void write_script(const std::string& lines) {
        write_host_file(disk(1) / "INSTALL.001",
                        "USER,APP,\"App\",C:\\APP\r\n" + lines + "END\r\n");
    }

    // An unattended run with `environment` (NAME=VALUE words) before the program, HOME the
    // test's own (DOSBox writes its configuration there) and no display unless one is given.
    CommandRun wrenfold(const std::string& environment, const std::vector<std::string>& words) {
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME=" +
                              shell_word(home().string()) +
                              " TMPDIR=" + shell_word(root().string()) + " " + environment + " " +
                              WF_BINARY + " --unattended --log " + shell_word(log().string());
        for (const std::string& word : words) command += " " + shell_word(word);
        return run_host_command(command + " </dev/null 2>&1");
    }
    std::vector<std::string> on_drive_c(std::vector<std::string> words) const {
        words.insert(words.begin(), {"--drive", "C=" + drive_c().string()});
        words.push_back(disk(1).string());
        return words;
    }
};

TEST_F(DosPrograms, ADosProgramRunsInDosBoxWithTheDrivesMounted) {
    if (!dosbox_installed()) GTEST_SKIP() << "dosbox is not installed: the DOSBox test is skipped";
    // Once by its full name, started directly, and once without its extension in its working
    // directory, through the command interpreter's search.
    write_script("RUN,\"A:\\WRITE.COM\"\r\nRUN,WRITE,A:\\\r\n");
    const CommandRun run = wrenfold("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", on_drive_c({}));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(read_host_file(drive_c() / "WROTE.TXT"), "Written by a DOS program.\r\n");
    const std::string log_text = read_host_file(log());
    EXPECT_TRUE(has(log_text, "Ran A:\\WRITE.COM: exit status 3")) << log_text;
    EXPECT_TRUE(has(log_text, "Ran WRITE through the command interpreter: exit status 3"))
        << log_text;
    // The run's batch file and status went with it.
    for (const fs::directory_entry& entry : fs::directory_iterator(root()))
        EXPECT_FALSE(has(entry.path().filename().string(), "wrenfold-dosbox")) << entry.path();
}

// What stops a DOS program, each said in the launch-failure report; RUNERRNOTIFY is not needed.
TEST_F(DosPrograms, WhatStopsADosProgramIsReported) {
    write_script("RUN,\"A:\\WRITE.COM\"\r\n");
    const struct {
        std::vector<std::string> options;
        const char* reason;
    } cases[] = {
        // /bin/true stands in for an installed DOSBox: the missing display is found first.
        {{"--dos-emulator-command", "/bin/true"}, "no display for DOSBox (DISPLAY is not set)"},
        {{"--dos-emulator=dosbox", "--dos-emulator-command", "/nonexistent/dosbox"},
         "a DOS program, and DOSBox is not installed"},
        {{"--dos-emulator=none"}, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        fs::remove(log());
        const CommandRun run = wrenfold("", on_drive_c(c.options));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(has(run.out, c.reason)) << run.out;
        EXPECT_TRUE(
            has(read_host_file(log()), std::string("Could not run A:\\WRITE.COM: ") + c.reason))
            << read_host_file(log());
    }
}

// A program named without an extension is looked for as DOS does, .COM before .EXE before .BAT
// and without regard to case; the host program it finds runs as it is.
TEST_F(DosPrograms, AProgramWithoutExtensionIsFoundAsDosFindsIt) {
    write_host_file(disk(1) / "tool.exe", "#!/bin/sh\necho exe >> \"$0.out\"\n");
    write_host_file(disk(1) / "TOOL.BAT", "#!/bin/sh\necho bat >> \"$0.out\"\n");
    fs::permissions(disk(1) / "tool.exe", fs::perms::owner_all);
    fs::permissions(disk(1) / "TOOL.BAT", fs::perms::owner_all);
    write_script("RUN,TOOL,A:\\\r\nRUN,\"A:\\TOOL\"\r\n");
    const CommandRun run = wrenfold("", on_drive_c({}));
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

TEST(DosBoxConfigurationTest, MountLinesOfTheAutoexecSectionOnly) {
    HostTempDir dir;
    const fs::path conf = dir.path() / "dosbox.conf";
    write_host_file(conf,
                    "[sdl]\nmount x /not/this/section\n[dosbox]\nmount y /nor/this\n"
                    "[AUTOEXEC]\n  mount c \"/with space/c\"  -freesize 100\nmount -u c\n"
                    "imgmount a /a.img -t floppy\nmount g /g -t cdrom\nMount b: relative\n");
    std::vector<std::pair<int, std::string>> mounts;
    std::string error;
    ASSERT_EQ(read_dosbox_mounts(conf.string(), mounts, error), 0) << error;
    EXPECT_EQ(mounts,
              (std::vector<std::pair<int, std::string>>{{2, "/with space/c"}, {1, "relative"}}));
    EXPECT_EQ(read_dosbox_mounts(dir.str(), mounts, error), 1);
    EXPECT_EQ(error, "not a regular file");
}

}  // namespace
}  // namespace wf
