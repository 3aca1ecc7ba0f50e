// The installation in the user's DOSBox, on unattended runs in a scratch HOME: the configuration
// found at the start of a run and the lines that say where drive C: is; the host names as that
// DOSBox reads them (tests/data/ui/national: F\x9AR.TXT and \x8ERGER/B\x81RO.TXT from a ZIP);
// the launcher of the two-disk example, started in Debian's DOSBox 0.74 (skipped where it is not
// installed) with the example's STARS.EXE replaced by tests/data/dos/WRITE.COM, a DOS program
// that writes C:\WROTE.TXT: the product's start command found on the path from any directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/example_install.h"
#include "tests/support/fat_images.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Sets up a one-file installation on disk 1 and an empty scratch home below the same root. A test
// plants DOSBox configurations in that home, runs the installer through wrenfold(), and then
// compares the printed lines, the log and the files that arrived. The configuration has to be
// written before the run whose choice of drive C: or of host names it is to sway. Runs within one
// test share the home and the drive, so what an earlier run installed is still there for the next
// unless the test clears it.
class UserDosBox : public ::testing::Test, protected InstallRoot {
  protected:
    UserDosBox() {
        fs::create_directories(home());
        write_host_file(disk(1) / "A.TXT", "a");
        write_host_file(disk(1) / "INSTALL.001",
                        "USER,APP,\"App\",C:\\APP\r\nFILE,APP,A.TXT\r\nEND\r\n");
    }
    fs::path home() const { return root() / "home"; }
    fs::path log() const { return root() / "install.log"; }
    // Where the files go when no configuration mounts C: at a directory. The path holds because
    // wrenfold() unsets XDG_DATA_HOME, which leaves HOME to decide it.
    fs::path data_drive_c() const { return home() / ".local/share/wrenfold/drive_c"; }

    // An unattended run in the scratch HOME; standard output only.
    CommandRun wrenfold(const std::vector<std::string>& words) {
        // The XDG variables are unset because values from the developer's own session would take
        // the installer out of the scratch home.
        std::string command =
            "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" + shell_word(home().string()) + " " +
            WF_BINARY + " --unattended --log " + shell_word(log().string());
        // Options come before the disk, and each word is quoted by itself, so a path with a space
        // in it stays one argument.
        for (const std::string& word : words) command += " " + shell_word(word);
        return run_host_command(command + " " + shell_word(disk(1).string()) + " </dev/null");
    }
};

TEST_F(UserDosBox, TheDefaultConfigurationThatMountsCIsUsedAndNamed) {
    // The mount directory is relative on purpose: the expected line below has it resolved against
    // the home, as home()/dosgames.
    write_host_file(home() / ".dosbox/dosbox-0.74-3.conf",
                    "[sdl]\nfullscreen=false\n[autoexec]\nmount c dosgames\n");
    fs::create_directories(home() / "dosgames");
    const CommandRun run = wrenfold({});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string line = "wrenfold: drive C: is " + (home() / "dosgames").string() + ", as " +
                             (home() / ".dosbox/dosbox-0.74-3.conf").string() +
                             " (DOSBox 0.74) mounts it\n";
    // Just the start of the output is compared, so whatever the installer prints after this line
    // does not matter here, but nothing may come before it.
    EXPECT_EQ(run.out.substr(0, line.size()), line);
    EXPECT_EQ(read_host_file(home() / "dosgames/APP/A.TXT"), "a");
    // The newline is cut off the expected line, so the log need only hold its text.
    EXPECT_NE(read_host_file(log()).find(line.substr(0, line.size() - 1)), std::string::npos);
    // With C: found in a configuration, the default directory must not even be created.
    EXPECT_FALSE(fs::exists(data_drive_c()));
}

// Takes one home through the cases in turn: no configuration, an automount without its directory,
// the same automount with it, a disk image, and finally two ways of settling C: on the command
// line. The order matters, since the Staging configuration stays in place once written.
TEST_F(UserDosBox, WithoutADirectoryCTheFilesGoToTheDefaultAndTheMountLineIsGiven) {
    const std::string c = data_drive_c().string();
    // Builds the whole two-line message around the reason in parentheses, the one part that
    // differs between the cases.
    const auto fallback = [&](const std::string& reason) {
        return "wrenfold: no DOSBox configuration mounts C: at a directory (" + reason +
               ")\nwrenfold: drive C: is " + c +
               "; for DOSBox to show it, add this line to the [autoexec] section of its "
               "configuration:\n    mount c \"" +
               c + "\"\n";
    };
    CommandRun run = wrenfold({});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.substr(0, fallback("no DOSBox configuration found").size()),
              fallback("no DOSBox configuration found"));
    EXPECT_EQ(read_host_file(data_drive_c() / "APP/A.TXT"), "a");

    const fs::path staging = home() / ".config/dosbox/dosbox-staging.conf";
    write_host_file(staging, "[dosbox]\nautomount = true\n[autoexec]\n");
    // The first run already put APP/A.TXT into the default directory, and this one lands there
    // again, hence --overwrite=yes.
    run = wrenfold({"--overwrite=yes"});
    const std::string reason = staging.string() +
                               " has no mount line for C:, and its automount finds no " +
                               (home() / "drives/c").string();
    EXPECT_EQ(run.out.substr(0, fallback(reason).size()), fallback(reason));
    // Nothing but this directory changes: the configuration that gave no C: a moment ago now gives
    // one through its automount. The directory is new, so the next run has nothing to overwrite.
    fs::create_directories(home() / "drives/c");
    run = wrenfold({});
    const std::string automounted = "wrenfold: drive C: is " + (home() / "drives/c").string() +
                                    ", as " + staging.string() +
                                    " (DOSBox Staging) mounts it through its automount\n";
    EXPECT_EQ(run.out.substr(0, automounted.size()), automounted);
    EXPECT_EQ(read_host_file(home() / "drives/c/APP/A.TXT"), "a");
    // Takes the automount's directory away again, so that the cases below cannot get their C: from
    // it.
    fs::remove_all(home() / "drives");

    const fs::path given = root() / "image.conf";
    // An image mount does give DOSBox a C:, but no host directory to install into, so the result
    // is the fallback with a reason of its own.
    write_host_file(given, "[autoexec]\nimgmount c /images/c.img -t hdd\n");
    run = wrenfold({"--overwrite=yes", "--dosbox-conf", given.string()});
    const std::string image = given.string() + " mounts C: from a disk image (imgmount)";
    EXPECT_EQ(run.out.substr(0, fallback(image).size()), fallback(image));

    // With "none" the files may still go to the default, but neither line of the message is
    // printed. An explicit --drive, next, silences them as well.
    run = wrenfold({"--overwrite=yes", "--dosbox-conf", "none"});
    EXPECT_EQ(run.out.find("wrenfold: "), std::string::npos) << run.out;
    run = wrenfold({"--overwrite=yes", "--drive", "C=" + drive_c().string()});
    EXPECT_EQ(run.out.find("wrenfold: "), std::string::npos) << run.out;
}

// Every entry below the root by its name's bytes ("/" for a directory).
std::map<std::string, std::string> names_below(const fs::path& root) {
    // A sorted map makes two trees comparable whatever order the directory iterator returns. In
    // the result MAIN maps to "/" and MAIN/README.TXT to the file's contents.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[fs::relative(entry.path(), root).string()] =
            entry.is_directory() ? "/" : read_host_file(entry.path());
    return tree;
}

// The same tree as kCp437Names in the other spelling: Ü is C3 9C here and 9A there, Ä is C3 84 and
// 8E, ü is C3 BC and 81. A hex escape in C++ takes in every hex digit that follows, so a name with
// a letter from A to F right after an escape would need its literal split.
const std::map<std::string, std::string> kUtf8Names = {
    {"MAIN", "/"},
    {"MAIN/README.TXT", "National names\r\n"},
    {"MAIN/F\xC3\x9CR.TXT", "for you\r\n"},
    {"MAIN/\xC3\x84RGER", "/"},
    {"MAIN/\xC3\x84RGER/B\xC3\xBCRO.TXT", "office\r\n"},
};
const std::map<std::string, std::string> kCp437Names = {
    {"MAIN", "/"},
    {"MAIN/README.TXT", "National names\r\n"},
    {"MAIN/F\x9AR.TXT", "for you\r\n"},
    {"MAIN/\x8ERGER", "/"},
    {"MAIN/\x8ERGER/B\x81RO.TXT", "office\r\n"},
};

TEST_F(UserDosBox, HostNamesAsTheDosBoxInUseReadsThem) {
    const std::string national = std::string(WF_TEST_DATA) + "/ui/national";
    // Installs the national disk into an emptied drive and returns the tree. Emptying it first
    // matters: names left from a run in the other spelling would be found again and kept, as the
    // end of this test shows.
    const auto install = [&](const std::vector<std::string>& words) {
        fs::remove_all(drive_c());
        fs::create_directories(drive_c());
        std::string command = "env -u XDG_CONFIG_HOME HOME=" + shell_word(home().string()) + " " +
                              WF_BINARY + " --unattended --drive C=" + shell_word(drive_c());
        for (const std::string& word : words) command += " " + shell_word(word);
        const CommandRun run = run_host_command(command + " " + national + " </dev/null 2>&1");
        EXPECT_EQ(run.status, 0) << run.out;
        return names_below(drive_c());
    };
    EXPECT_EQ(install({}), kUtf8Names);  // no DOSBox has run for this user
    EXPECT_EQ(install({"--host-names=cp437"}), kCp437Names);
    const fs::path dosbox074 = home() / ".dosbox/dosbox-0.74-3.conf";
    // The drive is given by --drive and this [autoexec] mounts nothing, so the configuration can
    // affect only the spelling of the names.
    write_host_file(dosbox074,
                    "# This is the configuration file for DOSBox 0.74-3. (Please use "
                    "the latest version of DOSBox)\n[autoexec]\n");
    EXPECT_EQ(install({}), kCp437Names);
    // The option outranks the configuration, and "none" on the next line keeps the configuration
    // from being considered at all.
    EXPECT_EQ(install({"--host-names=utf8"}), kUtf8Names);
    EXPECT_EQ(install({"--dosbox-conf", "none"}), kUtf8Names);
    // Removed so that the DOSBox-X configuration is the only one left for the last case.
    fs::remove(dosbox074);
    const fs::path dosbox_x = home() / ".config/dosbox-x/dosbox-x-2024.03.01.conf";
    write_host_file(dosbox_x,
                    "# This is the configuration file for DOSBox-X 2024.03.01. "
                    "(Please use the latest version of DOSBox-X)\n[autoexec]\n");
    EXPECT_EQ(install({}), kUtf8Names);

    // A tree made in one spelling is found again in the other: no second copy of a name.
    install({"--host-names=utf8"});
    // The command is spelled out because install() would empty the drive, and the UTF-8 tree must
    // still be there. Had the installer not recognised the names, the tree would now hold both
    // spellings and the comparison would fail.
    std::string command = std::string(WF_BINARY) +
                          " --unattended --overwrite=yes --drive C=" + shell_word(drive_c()) +
                          " --host-names=cp437 " + national;
    EXPECT_EQ(run_host_command(command + " </dev/null 2>&1").status, 0);
    EXPECT_EQ(names_below(drive_c()), kUtf8Names);
}

bool dosbox_installed() { return run_host_command("command -v dosbox >/dev/null").status == 0; }

// DOSBox 0.74 started headless with `words`, in the scratch HOME (it writes its own
// configuration there).
CommandRun run_dosbox_074(const fs::path& home, const std::string& words) {
    // SDL's dummy drivers need neither a screen nor a sound device, and the timeout ends a DOSBox
    // that waits for input. Its output is discarded, so callers judge a run by the files it leaves
    // on the mounted drive.
    return run_host_command("HOME=" + shell_word(home.string()) +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox " +
                            words + " </dev/null >/dev/null 2>&1");
}

// Puts the two example disks in place of the base fixture's small one and gives the user a DOSBox
// 0.74 configuration that mounts C:. Run records go below root()/state, where only_run() finds the
// name of the run that the later commands need.
class ExampleLauncher : public UserDosBox {
  protected:
    ExampleLauncher() {
        // The base constructor has already written an INSTALL.001 to disk 1. fs::copy without an
        // overwrite option fails on a file that exists, so the directory goes first.
        fs::remove_all(disk(1));
        for (const char* disk : {"disk1", "disk2"})
            fs::copy(example_disks() / disk, root() / disk, fs::copy_options::recursive);
        // DOS knows an EXE by its header and not by its name, so a COM program runs under the name
        // STARS.EXE too.
        fs::copy_file(fs::path(WF_TEST_DATA) / "dos/WRITE.COM", root() / "disk1/STARS.EXE",
                      fs::copy_options::overwrite_existing);
        // The user's DOSBox mounts C: at a directory relative to where it starts, $HOME.
        write_host_file(home() / ".dosbox/dosbox-0.74-3.conf",
                        "# This is the configuration file for DOSBox 0.74-3. (Please use the "
                        "latest version of DOSBox)\n[autoexec]\nmount c dos\n");
        fs::create_directories(home() / "dos");
    }
    // Unlike wrenfold(), this takes a ready piece of shell text, so callers quote their own paths.
    // It adds no disk and no --unattended, and so serves --installs, --launch and --uninstall as
    // well.
    CommandRun wrenfold_here(const std::string& words) {
        return run_host_command(
            "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" + shell_word(home().string()) +
            " XDG_STATE_HOME=" + shell_word((root() / "state").string()) + " " + WF_BINARY + " " +
            words + " </dev/null 2>&1");
    }
    // Call this after exactly one install: an empty directory has no first entry to read, and
    // among several runs the iteration order is unspecified.
    std::string only_run() const {
        return fs::directory_iterator(root() / "state/wrenfold")->path().filename().string();
    }
};

TEST_F(ExampleLauncher, TheProductStartsInDosBoxWithItsPathVariablesAndMount) {
    const CommandRun install = wrenfold_here(
        "--unattended --sysfiles=yes --select TOURS --no-run " +
        shell_word((root() / "disk1").string()) + " " + shell_word((root() / "disk2").string()));
    ASSERT_EQ(install.status, 0) << install.out;
    const std::string run = only_run();
    const fs::path launcher = root() / "state/wrenfold" / run / "dosbox.conf";
    EXPECT_NE(install.out.find("the launcher does: wrenfold --launch " + run +
                               " (the DOSBox "
                               "configuration " +
                               launcher.string() + ")\n"),
              std::string::npos)
        << install.out;
    EXPECT_EQ(read_host_file(launcher).substr(read_host_file(launcher).find("[autoexec]")),
              "[autoexec]\n@echo off\nmount c \"" + (home() / "dos").string() +
                  "\"\nset STARS=C:\\STARS\nset TEMP=C:\\STARS\\TMP\npath C:\\STARS;Z:\\\n"
                  "C:\ncd \\STARS\n");
    const CommandRun installs = wrenfold_here("--installs");
    EXPECT_NE(
        installs.out.find("launcher " + launcher.string() + " (wrenfold --launch " + run + ")"),
        std::string::npos)
        << installs.out;

    // The checks above need no DOSBox. The skip also passes over the desktop entry and the
    // uninstall at the end of this test.
    if (!dosbox_installed()) {
        GTEST_SKIP() << "dosbox is not installed: the launcher is not started";
    }
    // Where the launcher leaves the user, the product from the root, the variable, MOUNT.
    write_host_file(home() / "dos/CHECK.BAT",
                    "@echo off\r\ncd >C:\\SAW.TXT\r\ncd \\\r\nSTARS\r\n"
                    "if exist C:\\WROTE.TXT echo STARS ran from the path>>C:\\SAW.TXT\r\n"
                    "echo STARS=%STARS%>>C:\\SAW.TXT\r\nmount >>C:\\SAW.TXT\r\n");
    // CALL brings control back after the batch, so that the exit that follows closes DOSBox.
    run_dosbox_074(home(),
                   "-conf " + shell_word(launcher.string()) + " -c 'call C:\\CHECK.BAT' -c exit");
    const std::string saw = read_host_file(home() / "dos/SAW.TXT");
    // The 16 is the length of "STARS=C:\STARS" with its CR and LF (14 + 2), so the cut falls just
    // before the output of MOUNT. If the text is missing, npos + 16 wraps round to 15 and the
    // comparison fails as it should.
    EXPECT_EQ(saw.substr(0, saw.find("STARS=C:") + 16),
              "C:\\STARS\r\nSTARS ran from the path\r\nSTARS=C:\\STARS\r\n")
        << saw;
    EXPECT_NE(saw.find("local directory " + (home() / "dos").string()), std::string::npos) << saw;
    EXPECT_NE(saw.find("Internal Virtual Drive"), std::string::npos) << saw;

    ASSERT_EQ(wrenfold_here("--desktop-entry").status, 0);
    // The += binds after the / and appends plain text, which gives wrenfold-<run>.desktop. A
    // second / would make the run's name a file inside a directory.
    const fs::path entry = home() / ".local/share/applications/wrenfold-" += run + ".desktop";
    EXPECT_NE(read_host_file(entry).find("Name=Star Chart 2.1 Installation\n"), std::string::npos);
    EXPECT_NE(read_host_file(entry).find("\" --launch " + run + "\n"), std::string::npos);
    const CommandRun uninstall = wrenfold_here("--uninstall " + run);
    EXPECT_EQ(uninstall.status, 0) << uninstall.out;
    EXPECT_FALSE(fs::exists(launcher));
    EXPECT_FALSE(fs::exists(entry));
}

// --launch hands DOSBox the launcher and runs its [autoexec] lines (the private drive's batch,
// as every DOSBox run of the installer), headless; a stand-in DOSBox records what it got.
TEST_F(ExampleLauncher, LaunchStartsDosBoxWithTheLauncher) {
    ASSERT_EQ(wrenfold_here("--unattended --sysfiles=yes --no-run " +
                            shell_word((root() / "disk1").string()) + " " +
                            shell_word((root() / "disk2").string()))
                  .status,
              0);
    const std::string run = only_run();
    const fs::path fake = root() / "fake-dosbox";
    // Writes its arguments one to a line into "args", then looks for the one of the form mount Y
    // "dir" and strips it down to dir. WFRUN.BAT is copied out of that directory while the run
    // lasts, for the test to read afterwards, and an empty WFBEGAN.TXT is left there.
    write_host_file(
        fake,
        "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$(dirname \"$0\")/args\"\n"
        "for a; do case $a in 'mount Y '*) d=${a#mount Y \\\"}; d=${d%\\\"};; esac; done\n"
        "cp \"$d/WFRUN.BAT\" \"$(dirname \"$0\")/batch\"; : >\"$d/WFBEGAN.TXT\"\n");
    fs::permissions(fake, fs::perms(0755));
    const CommandRun launch =
        wrenfold_here("--launch --dos-emulator-command " + shell_word(fake.string()));
    EXPECT_EQ(launch.status, 0) << launch.out;
    const std::string args = read_host_file(root() / "args");
    // With one argument to a line, this match shows that the launcher's path is the argument right
    // after -conf.
    EXPECT_NE(
        args.find("-conf\n" + (root() / "state/wrenfold" / run / "dosbox.conf").string() + "\n"),
        std::string::npos)
        << args;
    const std::string batch = read_host_file(root() / "batch");
    // The same lines as in the launcher's [autoexec], now with the CR LF endings of a batch file.
    // The leading CR LF makes the match begin at the start of a line.
    EXPECT_NE(batch.find("\r\nmount c \"" + (home() / "dos").string() +
                         "\"\r\nset STARS=C:\\STARS\r\nset TEMP=C:\\STARS\\TMP\r\n"
                         "path C:\\STARS;Z:\\\r\nC:\r\ncd \\STARS\r\n"),
              std::string::npos)
        << batch;
    // No run has this name, so there is nothing to launch and the status is 1.
    EXPECT_EQ(wrenfold_here("--launch 20000101-000000").status, 1);

    // --forget takes the desktop entry along with the run's directory and its launcher.
    ASSERT_EQ(wrenfold_here("--desktop-entry " + run).status, 0);
    const fs::path entry = home() / ".local/share/applications/wrenfold-" += run + ".desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_EQ(wrenfold_here("--forget " + run).status, 0);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(root() / "state/wrenfold" / run));
}

// DOSBox 0.74 opens a name above 127 only in code page 437 bytes, and only for the bytes its
// DOS name check admits (0xA0 "á" is one; 0x9A "Ü" is not, whatever the host spelling).
TEST_F(UserDosBox, ACodePage437NameOpensInDosBox074) {
    if (!dosbox_installed()) GTEST_SKIP() << "dosbox is not installed: the DOSBox test is skipped";
    // The name on the disk and the one in the script are the same code page 437 bytes. Only the
    // name on the host drive changes with --host-names.
    write_host_file(disk(1) / "CAF\xA0.TXT", "cafe\r\n");
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,APP,\"App\",C:\\APP\r\nFILE,APP,CAF\xA0.TXT\r\nEND\r\n");
    for (const char* names : {"cp437", "utf8"}) {
        // Each spelling starts on an empty drive, since a file left by the first pass would be
        // found again under its old name in the second.
        fs::remove_all(drive_c());
        fs::create_directories(drive_c());
        const CommandRun install = wrenfold({"--no-journal", std::string("--host-names=") + names,
                                             "--drive", "C=" + drive_c().string()});
        ASSERT_EQ(install.status, 0) << install.out;
        EXPECT_TRUE(
            fs::exists(drive_c() / (std::string(names) == "cp437" ? "APP/CAF\xA0.TXT"
                                                                  : "APP/CAF\xC3\xA1.TXT")));
        // TYPE names the file in code page 437, as a DOS program would.
        write_host_file(drive_c() / "SHOW.BAT",
                        "@echo off\r\ntype C:\\APP\\CAF\xA0.TXT >C:\\OUT.TXT\r\n");
        run_dosbox_074(home(), "-c " + shell_word("mount c \"" + drive_c().string() + "\"") +
                                   " -c 'call C:\\SHOW.BAT' -c exit");
        // Six bytes are enough to tell the cases apart: "cafe" with CR LF is the whole file, while
        // "File C" begins the message TYPE prints, into the same redirected output, when it cannot
        // open C:\APP\CAF\xA0.TXT.
        EXPECT_EQ(read_host_file(drive_c() / "OUT.TXT").substr(0, 6),
                  std::string(names) == "cp437" ? "cafe\r\n" : "File C")
            << names;
    }
}

}  // namespace
}  // namespace wf
