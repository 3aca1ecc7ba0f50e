// The installation in the user's DOSBox: the configuration found at the start of a run and the
// lines that say where drive C: is, on an unattended run in a scratch HOME.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/fat_images.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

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
    fs::path data_drive_c() const { return home() / ".local/share/wrenfold/drive_c"; }

    // An unattended run in the scratch HOME; standard output only.
    CommandRun wrenfold(const std::vector<std::string>& words) {
        std::string command =
            "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" + shell_word(home().string()) + " " +
            WF_BINARY + " --unattended --log " + shell_word(log().string());
        for (const std::string& word : words) command += " " + shell_word(word);
        return run_host_command(command + " " + shell_word(disk(1).string()) + " </dev/null");
    }
};

TEST_F(UserDosBox, TheDefaultConfigurationThatMountsCIsUsedAndNamed) {
    write_host_file(home() / ".dosbox/dosbox-0.74-3.conf",
                    "[sdl]\nfullscreen=false\n[autoexec]\nmount c dosgames\n");
    fs::create_directories(home() / "dosgames");
    const CommandRun run = wrenfold({});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string line = "wrenfold: drive C: is " + (home() / "dosgames").string() + ", as " +
                             (home() / ".dosbox/dosbox-0.74-3.conf").string() +
                             " (DOSBox 0.74) mounts it\n";
    EXPECT_EQ(run.out.substr(0, line.size()), line);
    EXPECT_EQ(read_host_file(home() / "dosgames/APP/A.TXT"), "a");
    EXPECT_NE(read_host_file(log()).find(line.substr(0, line.size() - 1)), std::string::npos);
    EXPECT_FALSE(fs::exists(data_drive_c()));
}

TEST_F(UserDosBox, WithoutADirectoryCTheFilesGoToTheDefaultAndTheMountLineIsGiven) {
    const std::string c = data_drive_c().string();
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
    run = wrenfold({"--overwrite=yes"});
    const std::string reason =
        staging.string() + " has no mount line for C: (its automount takes a drives/c folder)";
    EXPECT_EQ(run.out.substr(0, fallback(reason).size()), fallback(reason));

    const fs::path given = root() / "image.conf";
    write_host_file(given, "[autoexec]\nimgmount c /images/c.img -t hdd\n");
    run = wrenfold({"--overwrite=yes", "--dosbox-conf", given.string()});
    const std::string image = given.string() + " mounts C: from a disk image (imgmount)";
    EXPECT_EQ(run.out.substr(0, fallback(image).size()), fallback(image));

    run = wrenfold({"--overwrite=yes", "--dosbox-conf", "none"});
    EXPECT_EQ(run.out.find("wrenfold: "), std::string::npos) << run.out;
    run = wrenfold({"--overwrite=yes", "--drive", "C=" + drive_c().string()});
    EXPECT_EQ(run.out.find("wrenfold: "), std::string::npos) << run.out;
}

}  // namespace
}  // namespace wf
