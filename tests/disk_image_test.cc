// Floppy images as distribution disks: the wrenfold program given images made by mkfs.fat and
// mcopy installs what it installs from the directories they were made of, finds the next disk
// among them, checks their scripts, leaves them unchanged and refuses a damaged one at once.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/fat_images.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

fs::path examples() { return fs::path(WF_TEST_DATA).parent_path().parent_path() / "examples"; }

class DiskImages : public ::testing::Test, protected InstallRoot {
  protected:
    DiskImages() { fs::create_directories(temporary()); }

    // The image copies of a run go below here, so that the test sees them go.
    fs::path temporary() const { return root() / "tmp"; }

    // Runs the program with the words (unattended unless told), TMPDIR the test's own.
    CommandRun wrenfold(const std::vector<std::string>& words) {
        std::string command = "TMPDIR=" + shell_word(temporary().string()) + " " + WF_BINARY;
        for (const std::string& word : words) command += " " + shell_word(word);
        return run_host_command(command + " </dev/null 2>&1");
    }

    void make_example_images(const fs::path& directory, const std::string& name_pattern) {
        fs::create_directories(directory);
        for (int number : {1, 2}) {
            std::string name = name_pattern;
            name.replace(name.find('#'), 1, std::to_string(number));
            make_fat_image(directory / name, 1440, "DISK " + std::to_string(number),
                           examples() / ("disk" + std::to_string(number)));
        }
    }
};

TEST_F(DiskImages, TwoImagesInstallTheTreeOfTheirTwoDirectories) {
    make_example_images(root() / "images", "disk#.img");
    const fs::path from_directories = root() / "c_directories";
    fs::create_directories(from_directories);
    const std::vector<std::string> answers = {"--unattended", "--select", "TOURS,FONTS",
                                              "--no-run"};
    std::vector<std::string> words = answers;
    words.insert(words.end(), {"--drive", "C=" + from_directories.string(),
                               (examples() / "disk1").string(), (examples() / "disk2").string()});
    CommandRun run = wrenfold(words);
    ASSERT_EQ(run.status, 0) << run.out;

    const std::string image1 = read_host_file(root() / "images/disk1.img");
    words = answers;
    words.insert(words.end(),
                 {"--drive", "C=" + drive_c().string(), (root() / "images/disk1.img").string(),
                  (root() / "images/disk2.img").string()});
    run = wrenfold(words);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto installed = tree_of(drive_c());
    EXPECT_EQ(installed, tree_of(from_directories));
    EXPECT_TRUE(installed.count("STARS/MANUAL.DOC") && installed.count("STARS/DOCS/orion.txt"));
    // The time stamps came from the image, the image was not touched, and no copy is left.
    EXPECT_EQ(mtime_of(drive_c() / "STARS/STARS.EXE"),
              mtime_of(examples() / "disk1/STARS.EXE") / 2 * 2);
    EXPECT_EQ(read_host_file(root() / "images/disk1.img"), image1);
    EXPECT_TRUE(fs::is_empty(temporary()));
}

// A directory holding nothing but the images of a set is those disks in name order; the prompt
// for the next disk finds the second image there.
TEST_F(DiskImages, TheNextDiskPromptFindsTheSecondImageOfTheListedDirectory) {
    const fs::path source = root() / "source";
    write_host_file(source / "one/INSTALL.001",
                    "USER,APP,\"App\",C:\\APP\r\nFILE,APP,ONE.TXT\r\nDISK,\"Disk 2\"\r\n");
    write_host_file(source / "one/ONE.TXT", "one\r\n");
    write_host_file(source / "two/INSTALL.002", "FILE,APP,TWO.TXT\r\nEND\r\n");
    write_host_file(source / "two/TWO.TXT", "two\r\n");
    const fs::path set = root() / "set";
    fs::create_directories(set);
    make_fat_image(set / "DISK10.IMG", 720, "", source / "two");  // never asked for
    make_fat_image(set / "DISK2.IMG", 720, "", source / "two");
    make_fat_image(set / "DISK1.IMG", 720, "", source / "one");
    write_host_file(set / "README", "not a disk");

    term::Terminal t(term::Options{25, 80, {}, {{"TMPDIR", temporary().string()}}});
    ASSERT_TRUE(t.start({"--drive", "C=" + drive_c().string(), set.string()}));
    ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
    t.settle(50);
    t.send_key("CtrlEnter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Please insert Disk 2")) << t.screen_text();
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
    EXPECT_EQ(read_host_file(drive_c() / "APP/ONE.TXT"), "one\r\n");
    EXPECT_EQ(read_host_file(drive_c() / "APP/TWO.TXT"), "two\r\n");
    EXPECT_TRUE(fs::is_empty(temporary()));
}

// The files a run of TMPDIR holds (the copies of disks), by their paths below it.
std::vector<std::string> files_below(const fs::path& directory) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), directory));
    return files;
}

// The disk in the drive is read from its image: no copy of it at the first screen or while its
// files are installed; a program of a RUN line finds it a directory for its run alone.
TEST_F(DiskImages, TheDiskIsReadInPlaceAndIsADirectoryOnlyForAProgramsRun) {
    const fs::path tree = root() / "tree";
    const fs::path listing = root() / "during_run.txt";
    write_host_file(tree / "INSTALL.001",
                    "USER,APP,\"App\",C:\\APP\r\nFILE,APP,ONE.TXT\r\n"
                    "RUN,\"find " +
                        temporary().string() + " -type f > " + listing.string() + "\"\r\nEND\r\n");
    write_host_file(tree / "ONE.TXT", "one\r\n");
    write_host_file(tree / "SUB/TWO.TXT", "two\r\n");
    make_fat_image(root() / "disk.img", 720, "", tree);

    {
        term::Terminal t(term::Options{25, 80, {}, {{"TMPDIR", temporary().string()}}});
        ASSERT_TRUE(t.start(
            {"--drive", "C=" + drive_c().string(), "--no-run", (root() / "disk.img").string()}));
        ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
        EXPECT_EQ(files_below(temporary()), std::vector<std::string>{});
        t.send_signal(SIGTERM);
        t.wait_exit();
    }
    EXPECT_TRUE(fs::is_empty(temporary()));
    const CommandRun run = wrenfold({"--unattended", "--host-programs", "--drive",
                                     "C=" + drive_c().string(), (root() / "disk.img").string()});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(read_host_file(drive_c() / "APP/ONE.TXT"), "one\r\n");
    const std::string during = read_host_file(listing);
    for (const char* file : {"/1/INSTALL.001\n", "/1/ONE.TXT\n", "/1/SUB/TWO.TXT\n"})
        EXPECT_NE(during.find(file), std::string::npos) << during;
    EXPECT_TRUE(fs::is_empty(temporary()));
}

TEST_F(DiskImages, CheckReadsTheScriptsOfImages) {
    make_example_images(root() / "images", "DISK#.IMA");
    CommandRun run = wrenfold({"--check", (root() / "images").string()});
    EXPECT_EQ(run.status, 0) << run.out;
    // Only the note of the set-up script that the second disk runs.
    EXPECT_EQ(run.out,
              (root() / "images/DISK2.IMA").string() +
                  "/INSTALL.002:8: note: RUN runs in DOSBox: the command interpreter with: "
                  "C:\\STARS\\SETUP.BAT (in C:\\STARS)\n");

    // A finding names the module inside its image.
    write_host_file(root() / "bad/INSTALL.001",
                    "USER,APP,\"App\",C:\\APP\r\nFILE,APP,NONE.TXT\r\nEND\r\n");
    make_fat_image(root() / "bad.img", 360, "", root() / "bad");
    run = wrenfold({"--check", (root() / "bad.img").string()});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find((root() / "bad.img").string() + "/INSTALL.001:2: error: "),
              std::string::npos)
        << run.out;
}

TEST_F(DiskImages, ADamagedImageIsRefusedBeforeAnythingIsInstalled) {
    write_host_file(root() / "tree/INSTALL.001", "USER,APP,\"App\",C:\\APP\r\nEND\r\n");
    write_host_file(root() / "tree/A.TXT", std::string(1500, 'a'));
    const fs::path image = root() / "damaged.img";
    make_fat_image(image, 1440, "", root() / "tree");
    // A.TXT's chain: its third cluster leads back to its first (a 1.44 MB disk: the table at
    // byte 512, the root directory at sector 19).
    const uint64_t entry = directory_entry_offset(image, uint64_t{19} * 512, "A       TXT");
    const auto first = static_cast<uint32_t>(image_field(image, entry + 26, 2));
    set_fat12_entry(image, 512, first + 2, first);

    CommandRun run =
        wrenfold({"--unattended", "--drive", "C=" + drive_c().string(), image.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "wrenfold: " + image.string() +
                           ": the FAT chain of A.TXT loops at cluster " + std::to_string(first) +
                           "\n");
    EXPECT_TRUE(fs::is_empty(drive_c()));
    EXPECT_TRUE(fs::is_empty(temporary()));
}

}  // namespace
}  // namespace wf
