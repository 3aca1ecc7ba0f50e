// The Debian package as an administrator gets it: built with cpack from this build, its
// control data and contents read with dpkg-deb, checked by lintian, unpacked into a scratch
// root, and its example installed unattended from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/command_run.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

CommandRun run(const std::string& command) { return run_host_command(command + " 2>&1"); }

TEST(DebianPackage, InstallsTheProgramsManualPagesAndDocumentation) {
    const HostTempDir work_directory;
    const fs::path& work = work_directory.path();
    const std::string build = WF_BUILD_DIR;
    const CommandRun packed =
        run("cpack --config '" + build + "/CPackConfig.cmake' -B '" + work.string() + "'");
    ASSERT_EQ(packed.status, 0) << packed.out;
    fs::path deb;
    for (const fs::directory_entry& entry : fs::directory_iterator(work))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << packed.out;

    const CommandRun info = run("dpkg-deb -I '" + deb.string() + "'");
    ASSERT_EQ(info.status, 0) << info.out;
    const char* const version_field = "Version: " WRENFOLD_VERSION;
    for (const char* field :
         {"Package: wrenfold", version_field, "libncursesw6", "libc6", "Section: utils"})
        EXPECT_NE(info.out.find(field), std::string::npos) << field << "\n" << info.out;

    const CommandRun contents = run("dpkg-deb -c '" + deb.string() + "'");
    ASSERT_EQ(contents.status, 0) << contents.out;
    for (const char* path :
         {"./usr/bin/wrenfold\n", "./usr/bin/wrenfold-unzip\n",
          "./usr/share/man/man1/wrenfold.1.gz\n", "./usr/share/man/man1/wrenfold-unzip.1.gz\n",
          "./usr/share/doc/wrenfold/README.md\n", "./usr/share/doc/wrenfold/script-language.md\n",
          "./usr/share/doc/wrenfold/examples/disk1/INSTALL.001\n"})
        EXPECT_NE(contents.out.find(path), std::string::npos) << path << "\n" << contents.out;

    // Modes are the package's own, whatever the checkout's umask gave the sources: 0755 for
    // directories and programs, 0644 for the rest (the example's SETUP.BAT is DOS's to run).
    std::istringstream listing(contents.out);
    for (std::string entry; std::getline(listing, entry);) {
        const std::string mode = entry.substr(0, entry.find(' '));
        const bool program = entry.find("/usr/bin/") != std::string::npos;
        const char* const expected = entry[0] == 'd' ? "drwxr-xr-x"
                                     : program       ? "-rwxr-xr-x"
                                                     : "-rw-r--r--";
        EXPECT_EQ(mode, expected) << entry;
    }

    // Debian's own checks, without errors or warnings.
    const CommandRun lint = run("lintian --fail-on error,warning '" + deb.string() +
                                "' | grep -v 'running with root privileges'");
    EXPECT_EQ(lint.out, "");

    const fs::path root = work / "root";
    ASSERT_EQ(run("dpkg -x '" + deb.string() + "' '" + root.string() + "'").status, 0);
    // The user's README: where the examples and the manual pages are, not how to build.
    const std::string readme = read_host_file(root / "usr/share/doc/wrenfold/README.md");
    EXPECT_NE(readme.find("/usr/share/doc/wrenfold/examples/"), std::string::npos) << readme;
    EXPECT_NE(readme.find("man wrenfold"), std::string::npos) << readme;
    EXPECT_EQ(readme.find("scripts/"), std::string::npos) << readme;
    EXPECT_EQ(readme.find("build/"), std::string::npos) << readme;
    const std::string wrenfold = "'" + (root / "usr/bin/wrenfold").string() + "'";
    const CommandRun version = run(wrenfold + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("wrenfold " WRENFOLD_VERSION "\n", 0), 0u) << version.out;
    // The packaged examples pass the check from where the package put them; it notes the
    // set-up script that the second disk runs.
    const fs::path examples = root / "usr/share/doc/wrenfold/examples";
    const std::string disks =
        " '" + (examples / "disk1").string() + "' '" + (examples / "disk2").string() + "'";
    const CommandRun check = run(wrenfold + " --check" + disks);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, (examples / "disk2/INSTALL.002").string() +
                             ":8: note: RUN runs in DOSBox: the command interpreter with: "
                             "C:\\STARS\\SETUP.BAT (in C:\\STARS)\n");

    // And install from there: the DOS set-up batch ran in DOSBox.
    const fs::path drive_c = work / "c";
    const fs::path log = work / "install.log";
    fs::create_directories(drive_c);
    const CommandRun install =
        run(wrenfold + " --unattended --sysfiles=yes --drive 'C=" + drive_c.string() + "' --log '" +
            log.string() + "'" + disks);
    EXPECT_EQ(install.status, 0) << install.out;
    for (const char* file : {"STARS/STARS.EXE", "STARS/MANUAL.DOC", "STARS/INSTALL.LOG"})
        EXPECT_TRUE(fs::is_regular_file(drive_c / file)) << file << "\n" << install.out;
    const std::string logged = read_host_file(log);
    EXPECT_NE(
        logged.find("Ran C:\\STARS\\SETUP.BAT through the command interpreter: exit status 0"),
        std::string::npos)
        << logged;
}

}  // namespace
}  // namespace wf
