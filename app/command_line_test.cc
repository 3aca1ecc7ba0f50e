/*
 * Follows a command line through its stages: words are parsed into a CommandLine, the record is
 * applied to the drive map and the machine settings, and the result is turned back into the
 * arguments of a chained run. Parsing has to come before applying, and the drive map a chained run
 * inherits is the one applying has set up. Drive map, machine settings, DOS emulator settings and
 * environment belong to the whole process, so tests that change the settings or the environment
 * put defaults or saved values back. Directories to be mounted are made in a scratch drive.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "dos/dos_path.h"
#include "platform/machine_probes.h"
#include "tests/support/command_line.h"
#include "tests/support/command_run.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

using Words = std::vector<std::string>;

// With no words the list of disks stays empty: parsing does not fill in the default ".".
// "/no/such/dir" counts as a disk through its second '/', though nothing is there, while "/m" is a
// disk only after "--". Two --machine options join in order, "cpu=386" and "fpu=no" giving
// "cpu=386,fpu=no".
TEST(CommandLineTest, SeparatesLinuxOptionsDiskDirectoriesAndDosArguments) {
    struct Case {
        Words argv;
        Words disks;
        Words dos;
        std::string machine;
    };
    const Case cases[] = {
        {{}, {}, {}, ""},
        {{"disk1", "disk2"}, {"disk1", "disk2"}, {}, ""},
        {{"-Asetup", "/m", "disk1"}, {"disk1"}, {"-Asetup", "/m"}, ""},
        {{"/aBASE", "-M"}, {}, {"/aBASE", "-M"}, ""},
        // An existing directory is a disk directory, whatever it looks like.
        {{"/tmp", "/m"}, {"/tmp"}, {"/m"}, ""},
        {{"/no/such/dir"}, {"/no/such/dir"}, {}, ""},
        {{"--machine", "cpu=386", "d", "--machine=fpu=no", "/m"}, {"d"}, {"/m"}, "cpu=386,fpu=no"},
        {{"--", "/m", "-Ax"}, {"/m", "-Ax"}, {}, ""},
        {{"-Afirst", "d", "-m", "-Asecond"}, {"d"}, {"-Afirst", "-m", "-Asecond"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        // A new record for each case, so that no disk or DOS argument of one case can show up in
        // the next.
        CommandLine command_line;
        std::string error;
        ASSERT_EQ(parse_words(c.argv, command_line, error), 0) << error;
        EXPECT_EQ(command_line.disk_directories, c.disks);
        EXPECT_EQ(command_line.dos_arguments, c.dos);
        EXPECT_EQ(command_line.machine, c.machine);
    }
}

TEST(CommandLineTest, OptionsAndTheirErrors) {
    CommandLine command_line;
    std::string error;
    ASSERT_EQ(parse_words({"--drive", "d=/srv/d", "--drive=E=/srv/e", "--help", "--version"},
                          command_line, error),
              0);
    ASSERT_EQ(command_line.drive_mappings.size(), 2u);
    // A drive letter of either case becomes an index counted from A: as 0, so 'd' gives 3 and 'E'
    // gives 4. The mappings keep the order in which they were given.
    EXPECT_EQ(command_line.drive_mappings[0], std::make_pair(3, std::string("/srv/d")));
    EXPECT_EQ(command_line.drive_mappings[1], std::make_pair(4, std::string("/srv/e")));
    EXPECT_TRUE(command_line.show_help);
    EXPECT_TRUE(command_line.show_version);

    // Each entry is one argument and the exact message it must give. "--drive" stands alone so
    // that no next word can serve as its value, and the two '/' words rely on the host having no
    // /floppy and no /Q.
    const char* failures[][2] = {
        {"--bogus", "wrenfold: unrecognized option '--bogus'"},
        {"-x", "wrenfold: invalid option -- 'x'"},
        {"--drive", "wrenfold: option '--drive' requires an argument"},
        {"--drive=C", "wrenfold: bad --drive value 'C' (expected X=DIR)"},
        {"--drive=1=/x", "wrenfold: bad --drive value '1=/x' (expected X=DIR)"},
        {"--drive=A=/x",
         "wrenfold: drive A: is the distribution drive; give its directory as DISK_DIR"},
        // A '/' word that names nothing and is none of the installer's DOS switches.
        {"/floppy",
         "wrenfold: '/floppy' is neither an option, a DOS switch (/Aname, /m) nor a "
         "disk"},
        {"/Q", "wrenfold: '/Q' is neither an option, a DOS switch (/Aname, /m) nor a disk"},
    };
    for (const auto& failure : failures) {
        EXPECT_EQ(parse_words({failure[0]}, command_line, error), 1) << failure[0];
        EXPECT_EQ(error, failure[1]);
    }
    EXPECT_NE(help_text().find("--machine KEY=VALUE"), std::string::npos);
    EXPECT_EQ(usage_line(), "Usage: wrenfold [options] [DISK_DIR ...]");
}

// A run may follow its command as the next word or after '='. A bare --undo leaves the run empty,
// which stands for the latest unfinished one.
TEST(CommandLineTest, JournalCommandsAndTheirRun) {
    struct Case {
        Words argv;
        JournalCommand command;
        std::string run;
    };
    const Case cases[] = {
        {{"--installs"}, JournalCommand::Installs, ""},
        {{"--undo"}, JournalCommand::Undo, ""},
        {{"--undo", "20261218-214005"}, JournalCommand::Undo, "20261218-214005"},
        {{"--undo=20261218-214005"}, JournalCommand::Undo, "20261218-214005"},
        {{"--uninstall", "20261218-214005"}, JournalCommand::Uninstall, "20261218-214005"},
        {{"--forget=20261218-214005"}, JournalCommand::Forget, "20261218-214005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        CommandLine command_line;
        std::string error;
        ASSERT_EQ(parse_words(c.argv, command_line, error), 0) << error;
        EXPECT_EQ(command_line.journal_command, c.command);
        EXPECT_EQ(command_line.run, c.run);
    }
    CommandLine command_line;
    std::string error;
    // A second journal command is refused even though each of the two would be valid alone.
    EXPECT_EQ(parse_words({"--undo", "--forget=X"}, command_line, error), 1);
    EXPECT_EQ(error,
              "wrenfold: only one of --installs, --undo, --uninstall, --forget, --launch and "
              "--desktop-entry");
    // Unlike --undo, --installs takes no run, so the word after it is left over and refused.
    EXPECT_EQ(parse_words({"--installs", "extra"}, command_line, error), 1);
    EXPECT_EQ(error, "wrenfold: unexpected argument 'extra'");
}

TEST(StartFromCommandLineTest, HelpVersionAndUsageErrorsEndAtOnce) {
    // Builds argv as a C program receives it: the program name first and a null pointer after the
    // last word. The count passed on leaves the null out.
    auto start = [](std::vector<std::string> words) {
        // This has to come before the pointers are taken: inserting moves the strings, and a short
        // string may hold its characters inside itself, so earlier pointers would dangle.
        words.insert(words.begin(), "wrenfold");
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        CommandLine command_line;
        // The status is an optional. Nullopt, meaning that the run goes on, therefore fails a
        // comparison with 0 as well as one with 1.
        return start_from_command_line(static_cast<int>(words.size()), argv.data(), command_line);
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(start({"--help"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), help_text());
    // One version line, then the copyright and the licence, as GNU programs print them.
    testing::internal::CaptureStdout();
    EXPECT_EQ(start({"--version"}), 0);
    const std::string version = testing::internal::GetCapturedStdout();
    EXPECT_EQ(version, version_text());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this prefix.
    EXPECT_EQ(version.rfind("wrenfold " WRENFOLD_VERSION "\nCopyright (C) ", 0), 0u) << version;
    EXPECT_NE(version.find("\nLicense MIT"), std::string::npos) << version;
    EXPECT_EQ(version.find("\n\n"), std::string::npos) << version;
    // The two words fail at different stages, the machine item when the record is applied and
    // "/floppy" while parsing, yet both must end with status 1 and the same two closing lines.
    for (const Words& words : {Words{"--machine=cpu=586"}, Words{"/floppy"}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(start(words), 1);
        const std::string stderr_text = testing::internal::GetCapturedStderr();
        // The line end in front of the usage line makes sure that something, the message, was
        // printed before it.
        EXPECT_NE(stderr_text.find("\n" + usage_line() + "\n" + try_help_line() + "\n"),
                  std::string::npos)
            << stderr_text;
    }
    EXPECT_EQ(try_help_line(), "Try 'wrenfold --help' for more information.");
    // Machine settings outlive the test, so the defaults are put back for the tests that follow.
    set_machine_settings(MachineSettings{});
}

// Output that cannot be written is a failure, as for every GNU program (here a full disk).
TEST(StartFromCommandLineTest, UnwritableStandardOutputExitsWithOne) {
    for (const char* option : {"--help", "--version"}) {
        // The order of the redirections matters: standard error first joins the captured output,
        // and only then does standard output go to the full device. The capture thus holds the
        // error message, followed by the exit status from echo, whose own output is not
        // redirected.
        const CommandRun run = run_host_command(std::string("'") + WF_BINARY + "' " + option +
                                                " 2>&1 >/dev/full; echo $?");
        EXPECT_EQ(run.out, "wrenfold: write error: No space left on device\n1\n") << option;
    }
}

// The spellings a user types from DOS and from a shell that does not expand ~ after '='.
TEST(CommandLineTest, DosDriveSpellingHomeAndTheUndoRunAfterEquals) {
    const char* home = getenv("HOME");
    // Copied before HOME is changed, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string saved = home != nullptr ? home : "";
    setenv("HOME", "/home/me", 1);
    CommandLine command_line;
    std::string error;
    ASSERT_EQ(parse_words({"--drive", "C:=~/dosbox/c", "--drive=d:=/srv/d", "--drive", "E=~",
                           "--drive", "F=/x/~/y", "--undo=20261218-214005"},
                          command_line, error),
              0)
        << error;
    // Only a '~' at the start of the directory is expanded: "~/dosbox/c" and a lone "~" use HOME,
    // while "/x/~/y" stays as it is. The colon after the letter is optional, so "C" and "C:" both
    // give index 2.
    EXPECT_EQ(command_line.drive_mappings,
              (std::vector<std::pair<int, std::string>>{
                  {2, "/home/me/dosbox/c"}, {3, "/srv/d"}, {4, "/home/me"}, {5, "/x/~/y"}}));
    EXPECT_EQ(command_line.journal_command, JournalCommand::Undo);
    EXPECT_EQ(command_line.run, "20261218-214005");
    // The colon does not replace the '=': without a directory the value is still refused.
    EXPECT_EQ(parse_words({"--drive=C:"}, command_line, error), 1);
    EXPECT_EQ(error, "wrenfold: bad --drive value 'C:' (expected X=DIR)");
    setenv("HOME", saved.c_str(), 1);
}

// Gives each test a scratch drive with two disks and a directory to map, under an environment that
// does not depend on the user's own.
class ApplyCommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "NO_COLOR"}) {
            const char* value = getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty text, so that
            // TearDown can tell whether to set or to unset it.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The default drive C: lies under this directory, so a test that creates it writes to the
        // scratch drive and not to the user's data.
        setenv("XDG_DATA_HOME", scratch_.host("data").c_str(), 1);
        // With NO_COLOR set the video mode would start as 7, and the tests that expect 3 would
        // fail.
        unsetenv("NO_COLOR");
        scratch_.write("disk1/INSTALL.001", "END\n");
        std::filesystem::create_directories(scratch_.host("disk2"));
        std::filesystem::create_directories(scratch_.host("d"));
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        set_machine_settings(MachineSettings{});
    }
    // Returns -1 when parsing fails, a value apply_command_line does not use, so an expected 1 or
    // kDiskSourceFailed proves that the words parsed and that applying them failed.
    int apply(Words words, std::string& error) {
        if (parse_words(std::move(words), command_line_, error) != 0) return -1;
        return apply_command_line(command_line_, error);
    }
    ScopedTestDrive scratch_;
    // One record serves every apply() call of a test, so later calls parse into a record already
    // used.
    CommandLine command_line_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ApplyCommandLineTest, SetsUpDrivesMachineAndArguments) {
    std::string error;
    ASSERT_EQ(apply({scratch_.host("disk1"), scratch_.host("disk2"), "--drive",
                     "D=" + scratch_.host("d"), "--machine", "cpu=386", "/m", "-Atest"},
                    error),
              0)
        << error;
    EXPECT_EQ(drive_host_directory(0), scratch_.host("disk1"));
    EXPECT_EQ(disk_directories(), (Words{scratch_.host("disk1"), scratch_.host("disk2")}));
    EXPECT_EQ(drive_host_directory(3), scratch_.host("d"));
    // The run starts on A:, index 0. The second disk directory belongs to A: as well and does not
    // become B:, index 1.
    EXPECT_EQ(current_drive(), 0);
    EXPECT_FALSE(drive_exists(1));
    EXPECT_EQ(processor_class(), 386);
    EXPECT_EQ(current_video_mode(), 7);  // "/m" as first or second DOS argument
    EXPECT_EQ(dos_program_arguments(command_line_), (Words{"A:\\WRENFOLD.EXE", "/m", "-Atest"}));
    EXPECT_EQ(command_line_.machine, "cpu=386");

    // C: is the default directory, made when first used.
    std::string drive_c = scratch_.host("data/wrenfold/drive_c");
    EXPECT_EQ(drive_host_directory(2), drive_c);
    EXPECT_FALSE(std::filesystem::exists(drive_c));
    std::string host;
    // Resolving a path on C: is the first use that creates the drive's directory, which did not
    // exist a moment before.
    ASSERT_EQ(resolve_dos_path("C:\\APP", host), 0);
    EXPECT_TRUE(std::filesystem::is_directory(drive_c));
    // A name without a drive is looked up on the current drive A:, and its lower case still finds
    // INSTALL.001 on the host.
    ASSERT_EQ(resolve_dos_path("install.001", host), 0);
    EXPECT_EQ(host, scratch_.host("disk1/INSTALL.001"));
}

TEST_F(ApplyCommandLineTest, NoColorAndExplicitDriveC) {
    setenv("NO_COLOR", "1", 1);
    std::string error;
    ASSERT_EQ(apply({scratch_.host("disk1"), "--drive=c=" + scratch_.host("d")}, error), 0);
    EXPECT_EQ(current_video_mode(), 7);
    EXPECT_EQ(drive_host_directory(2), scratch_.host("d"));
    // A directory the user named must already exist; only the default C: is made on first use.
    EXPECT_FALSE(drive_is_created_on_use(2));
    // NO_COLOR is still set here, so mode 3 shows that an explicit video item takes precedence
    // over it.
    ASSERT_EQ(apply({scratch_.host("disk1"), "--machine=video=vga"}, error), 0);
    EXPECT_EQ(current_video_mode(), 3);
    unsetenv("NO_COLOR");
    // "/m" in either case counts only as the first or second DOS argument.
    const std::pair<Words, int> monochrome[] = {
        {{"-Ax", "/M"}, 7}, {{"-M"}, 7}, {{"-Ax", "-Ay", "/m"}, 3}};
    // The last case has "/m" in third place and must give 3. As the record is reused, this also
    // shows that "/M" and "-M" from the earlier rounds are gone.
    for (const auto& [dos, mode] : monochrome) {
        Words words = dos;
        words.push_back(scratch_.host("disk1"));
        ASSERT_EQ(apply(words, error), 0);
        EXPECT_EQ(current_video_mode(), mode) << testing::PrintToString(dos);
    }
}

TEST_F(ApplyCommandLineTest, ReportsBadItems) {
    std::string error;
    // The message names only the item at fault, not the valid "cpu=386" before it.
    EXPECT_EQ(apply({scratch_.host("disk1"), "--machine", "cpu=386,ram=lots"}, error), 1);
    EXPECT_EQ(error, "wrenfold: bad --machine item 'ram=lots'");
    EXPECT_EQ(apply({scratch_.host("missing")}, error), kDiskSourceFailed);
    EXPECT_EQ(error, "wrenfold: " + scratch_.host("missing") + ": No such file or directory");
    // Another file is taken for a disk image.
    scratch_.write("notes.txt", "END\n");
    // The size in the message is that of the file just written: "END" and a line end make 4 bytes.
    EXPECT_EQ(apply({scratch_.host("notes.txt")}, error), kDiskSourceFailed);
    EXPECT_EQ(error, "wrenfold: " + scratch_.host("notes.txt") + ": not a disk image: 4 bytes");
    // The script itself given as the disk: its directory is what to give.
    EXPECT_EQ(apply({scratch_.host("disk1/INSTALL.001")}, error), kDiskSourceFailed);
    EXPECT_EQ(error, "wrenfold: " + scratch_.host("disk1/INSTALL.001") +
                         ": this is the installation script, not a disk: give the directory "
                         "that holds it (" +
                         scratch_.host("disk1") + ")");
    // A missing --drive directory gives 1 and not kDiskSourceFailed, which is kept for the disks
    // to install from.
    EXPECT_EQ(apply({scratch_.host("disk1"), "--drive=D=" + scratch_.host("none")}, error), 1);
    EXPECT_EQ(error,
              "wrenfold: --drive D=" + scratch_.host("none") + ": No such file or directory");
}

// Given disk1 and disk2, a chained run on disk2 must get disk2 first and disk1 after it, with
// neither lost nor repeated. The "--" before them keeps a directory from being read as an option.
TEST(ChainTest, FreshRunKeepsTheDriveMapAndMachine) {
    ScopedTestDrive drive;
    for (const char* directory : {"disk1", "disk2", "d"}) {
        std::filesystem::create_directories(drive.host(directory));
    }
    std::vector<std::string> words{"wrenfold",          "--drive", "D=" + drive.host("d"),
                                   "--machine",         "cpu=386", drive.host("disk1"),
                                   drive.host("disk2"), "/m"};
    std::vector<char*> argv;
    argv.reserve(words.size());
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine command_line;
    std::string error;
    ASSERT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), command_line, error),
              0);
    ASSERT_EQ(apply_command_line(command_line, error), 0) << error;
    // The default drive C: is left to the fresh run's own defaults; DOS arguments are not
    // passed on.
    EXPECT_EQ(chained_run_arguments(command_line, drive.host("disk2")),
              (std::vector<std::string>{"--drive", "D=" + drive.host("d"), "--machine", "cpu=386",
                                        "--", drive.host("disk2"), drive.host("disk1")}));
    set_machine_settings(MachineSettings{});
}

TEST(ChainTest, PlainRunChainsToAPlainRun) {
    CommandLine command_line;
    std::string error;
    ASSERT_EQ(parse_words({"--plain"}, command_line, error), 0);
    EXPECT_TRUE(command_line.plain);
    // The record is not applied here, since --plain is carried over from the record itself and
    // does not depend on the drive map.
    const std::vector<std::string> words = chained_run_arguments(command_line, "/disks/2");
    EXPECT_NE(std::find(words.begin(), words.end(), "--plain"), words.end());
    EXPECT_EQ(parse_words({"--plain", "--unattended"}, command_line, error), 1);
    EXPECT_EQ(error, "wrenfold: --plain asks the questions, --unattended answers them: give one");
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

TEST(ChainTest, FreshRunKeepsTheDosEmulatorOptions) {
    ScopedTestDrive drive;
    std::filesystem::create_directories(drive.host("disk1"));
    write_host_file(drive.host("dosbox.conf"), "[autoexec]\nmount c " + drive.host("c") + "\n");
    std::filesystem::create_directories(drive.host("c"));
    CommandLine command_line;
    std::string error;
    ASSERT_EQ(parse_words({"--dos-emulator=dosbox", "--dos-emulator-command", "dosbox-x",
                           "--dosbox-conf", drive.host("dosbox.conf"), drive.host("disk1")},
                          command_line, error),
              0)
        << error;
    ASSERT_EQ(apply_command_line(command_line, error), 0) << error;
    // No --drive was given, so C: comes from the mount in the configuration file.
    EXPECT_EQ(drive_host_directory(2), drive.host("c"));
    // That mount is passed on as an explicit --drive, along with the file itself. The fresh run
    // keeps the same C:, because mounts fill only drives that are still free.
    EXPECT_EQ(chained_run_arguments(command_line, drive.host("disk1")),
              (std::vector<std::string>{"--drive", "C=" + drive.host("c"), "--dos-emulator=dosbox",
                                        "--dos-emulator-command", "dosbox-x", "--dosbox-conf",
                                        drive.host("dosbox.conf"), "--", drive.host("disk1")}));
    // A mount of a directory that is not there leaves that drive out, with a warning; only C:,
    // where the installation goes, must be there.
    write_host_file(drive.host("dosbox.conf"), "[autoexec]\nmount d " + drive.host("gone") +
                                                   "\nmount c " + drive.host("c") + "\n");
    // The same record is applied again without parsing, so the new result comes from reading the
    // rewritten file afresh.
    ASSERT_EQ(apply_command_line(command_line, error), 0) << error;
    EXPECT_EQ(drive_host_directory(2), drive.host("c"));
    EXPECT_FALSE(drive_exists(3));
    EXPECT_EQ(command_line.dosbox_note, "wrenfold: warning: " + drive.host("dosbox.conf") +
                                            ": mount D: " + drive.host("gone") +
                                            ": No such file or directory; drive D: is left out\n");
    write_host_file(drive.host("dosbox.conf"), "[autoexec]\nmount c " + drive.host("gone") + "\n");
    // The C: set up by the earlier calls does not stand in for the missing directory: applying
    // fails instead of going on with the old mapping.
    EXPECT_EQ(apply_command_line(command_line, error), 1);
    EXPECT_EQ(error, "wrenfold: --dosbox-conf " + drive.host("dosbox.conf") +
                         ": mount C: " + drive.host("gone") + ": No such file or directory");
    EXPECT_EQ(parse_words({"--dos-emulator=qemu"}, command_line, error), 1);
    EXPECT_EQ(error, "wrenfold: bad --dos-emulator value 'qemu' (expected auto, dosbox or none)");
    // These settings also outlive the test, so the defaults are put back.
    set_dos_emulator_settings(DosEmulatorSettings{});
}

}  // namespace
}  // namespace wf
