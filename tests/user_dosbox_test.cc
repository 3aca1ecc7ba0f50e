// The installation in the user's DOSBox, on unattended runs in a scratch HOME: the configuration
// found at the start of a run and the lines that say where drive C: is; the host names as that
// DOSBox reads them (tests/data/ui/national: F\x9AR.TXT and \x8ERGER/B\x81RO.TXT from a ZIP).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

// Every entry below the root by its name's bytes ("/" for a directory).
std::map<std::string, std::string> names_below(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[fs::relative(entry.path(), root).string()] =
            entry.is_directory() ? "/" : read_host_file(entry.path());
    return tree;
}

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
    write_host_file(dosbox074,
                    "# This is the configuration file for DOSBox 0.74-3. (Please use "
                    "the latest version of DOSBox)\n[autoexec]\n");
    EXPECT_EQ(install({}), kCp437Names);
    EXPECT_EQ(install({"--host-names=utf8"}), kUtf8Names);
    EXPECT_EQ(install({"--dosbox-conf", "none"}), kUtf8Names);
    fs::remove(dosbox074);
    const fs::path dosbox_x = home() / ".config/dosbox-x/dosbox-x-2024.03.01.conf";
    write_host_file(dosbox_x,
                    "# This is the configuration file for DOSBox-X 2024.03.01. "
                    "(Please use the latest version of DOSBox-X)\n[autoexec]\n");
    EXPECT_EQ(install({}), kUtf8Names);

    // A tree made in one spelling is found again in the other: no second copy of a name.
    install({"--host-names=utf8"});
    std::string command = std::string(WF_BINARY) +
                          " --unattended --overwrite=yes --drive C=" + shell_word(drive_c()) +
                          " --host-names=cp437 " + national;
    EXPECT_EQ(run_host_command(command + " </dev/null 2>&1").status, 0);
    EXPECT_EQ(names_below(drive_c()), kUtf8Names);
}

}  // namespace
}  // namespace wf
