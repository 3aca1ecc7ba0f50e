/*
 * Exercises program and command runs on the host, using shell scripts on a temporary drive in
 * place of DOS programs. The fixture installs counting hooks, selects host mode and clears
 * COMSPEC; each test then starts scripts and checks exit statuses, last errors and the files the
 * scripts wrote. Those files also show the working directory, since they are written by relative
 * name. A separate test covers the lookup of a program's disk directory.
 */
#include "dos/programs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "dos/dos_emulator.h"
#include "dos/dos_path.h"
#include "platform/machine_probes.h"
#include "platform/system.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

DosEmulatorSettings on_host(DosEmulatorChoice choice) {
    DosEmulatorSettings settings;
    settings.choice = choice;
    settings.host_programs = true;
    return settings;
}

// Globals, because the hooks are plain function pointers and a lambda that captured fixture
// members could not convert to one.
int before_calls = 0;
int after_calls = 0;

class ProgramsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* comspec = getenv("COMSPEC");
        // Copied into a string, since the pointer from getenv may not survive the changes to the
        // environment that follow.
        if (comspec) saved_comspec_ = comspec;
        unsetenv("COMSPEC");
        before_calls = after_calls = 0;
        set_program_run_hooks([] { ++before_calls; }, [] { ++after_calls; });
        // Host scripts stand for the disk's programs.
        set_dos_emulator_settings(on_host(DosEmulatorChoice::Auto));
        // Writes its arguments and working directory, ends with status 3.
        script("App/SETUP.EXE", "#!/bin/sh\necho \"$# $*\" > args.out\npwd >> args.out\nexit 3\n");
    }
    void TearDown() override {
        // Hooks and settings are process-wide, so they are reset here to keep them out of later
        // tests.
        set_program_run_hooks(nullptr, nullptr);
        set_dos_emulator_settings({});
        if (saved_comspec_) {
            setenv("COMSPEC", saved_comspec_->c_str(), 1);
        } else {
            unsetenv("COMSPEC");
        }
    }
    void script(const std::string& relative, const std::string& text) {
        drive.write(relative, text);
        // Without the execute bit execv would fail with EACCES.
        std::filesystem::permissions(drive.host(relative), std::filesystem::perms(0755));
    }
    ScopedTestDrive drive;
    std::optional<std::string> saved_comspec_;
};

TEST_F(ProgramsTest, RunsAProgramInTheCurrentDirectory) {
    ASSERT_EQ(change_directory("C:\\APP"), 0);
    EXPECT_EQ(run_program("setup.exe", {"/Q", "two words"}), 3);
    // The count 2 shows that "two words" stayed a single argument.
    EXPECT_EQ(drive.read("App/args.out"), "2 /Q two words\n" + drive.host("App") + "\n");
    EXPECT_EQ(before_calls, 1);
    EXPECT_EQ(after_calls, 1);

    ASSERT_EQ(change_directory("C:\\"), 0);
    EXPECT_EQ(run_program("C:\\APP\\SETUP.EXE", {}), 3);
    // The program lies in APP but runs in the current directory, so its output lands in the
    // drive's root. The blank after 0 comes from the script's "$# $*" with no arguments.
    EXPECT_EQ(drive.read("args.out"), "0 \n" + drive.host() + "\n");
}

TEST_F(ProgramsTest, FailuresToStartGiveTheHostError) {
    // The explicit length keeps the final null byte, where a plain literal would end.
    drive.write("DOSPROG.EXE", std::string("MZ\x90\x00", 4));
    std::filesystem::permissions(drive.host("DOSPROG.EXE"), std::filesystem::perms(0755));
    drive.write("PLAIN.EXE", "#!/bin/sh\n");
    struct Case {
        const char* program;
        int error;
    };
    // The first and last cases name a directory and fail in the path lookup. The others get as far
    // as exec, whose errno comes back through the pipe.
    const Case cases[] = {
        {"C:\\NONE\\SETUP.EXE", ENOENT},
        {"DOSPROG.EXE", ENOEXEC},  // a DOS executable the host cannot run
        {"PLAIN.EXE", EACCES},     // no execute permission
        {"wf-no-such-program-anywhere", ENOENT},
        {"C:\\..\\SETUP.EXE", EACCES},
    };
    // DOSBox kept out: the host's own errors.
    set_dos_emulator_settings(on_host(DosEmulatorChoice::None));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Cleared so that a case cannot pass on the error left by the one before.
        set_last_error(0);
        EXPECT_EQ(run_program(c.program, {}), -1);
        EXPECT_EQ(last_error_number(), c.error);
    }
    EXPECT_EQ(error_text(ENOEXEC), "Exec format error");
}

TEST_F(ProgramsTest, ProgramsAlongThePathAndSignals) {
    EXPECT_EQ(run_program("true", {}), 0);
    // The shell kills itself with SIGTERM, number 15, which gives 143.
    EXPECT_EQ(run_program("sh", {"-c", "kill -TERM $$"}), 128 + 15);
}

TEST_F(ProgramsTest, CommandsGoThroughTheInterpreter) {
    ASSERT_EQ(change_directory("APP"), 0);
    int status = -1;
    EXPECT_EQ(run_command("echo hello > said.out; exit 5", &status), 0);  // it ran
    EXPECT_EQ(status, 5);
    EXPECT_EQ(drive.read("App/said.out"), "hello\n");
    // The first word, a DOS path, becomes the host path.
    script("App/Tools/Do It.bat", "#!/bin/sh\necho \"$1\" > did.out\n");
    ASSERT_EQ(change_directory("C:\\"), 0);
    // The first word ends at the blank, so "c:\app\tools\do" is looked up, also with the three
    // extensions, and not found. The text goes to the shell unchanged and the script does not run,
    // yet the result is 0 because the shell itself ran.
    EXPECT_EQ(run_command("c:\\app\\tools\\do it.bat first 2>/dev/null"),
              0);  // the file name has a blank
    EXPECT_FALSE(std::filesystem::exists(drive.host("did.out")));
    std::filesystem::rename(drive.host("App/Tools/Do It.bat"), drive.host("App/Tools/DOIT.BAT"));
    EXPECT_EQ(run_command("  c:\\app\\tools\\doit.bat first"), 0);
    EXPECT_EQ(drive.read("did.out"), "first\n");
    // One hand-over for each of the three run_command calls so far.
    EXPECT_EQ(before_calls, 3);

    // The path has a slash, so it is not searched for along PATH, and the failed exec gives
    // ENOENT.
    setenv("COMSPEC", drive.host("no-shell").c_str(), 1);
    set_last_error(0);
    EXPECT_EQ(run_command("echo x"), -1);
    EXPECT_EQ(last_error_number(), ENOENT);
    script("myshell", "#!/bin/sh\necho \"$1 $2\" > shell.out\n");
    setenv("COMSPEC", drive.host("myshell").c_str(), 1);
    EXPECT_EQ(run_command("dir"), 0);
    EXPECT_EQ(drive.read("shell.out"), "-c dir\n");
}

TEST(ChainTest, AProgramPathOffTheDrivesHasNoDiskDirectory) {
    ScopedTestDrive drive;
    std::string disk;
    // Z: is not mapped to a host directory here, while C: is the test drive's root.
    EXPECT_EQ(program_disk_directory("Z:\\WRENFOLD.EXE", disk), -1);
    ASSERT_EQ(program_disk_directory("C:\\WRENFOLD.EXE", disk), 0);
    EXPECT_EQ(disk, drive.host());
}

}  // namespace
}  // namespace wf
