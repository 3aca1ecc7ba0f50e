// Disk sets as users keep them, made at test time by mkfs.fat, mcopy, xorriso and Python's
// zipfile: each installs the tree its three directories install, or is refused at once with a
// message that says what the file is. Images too large or too full for their format are refused
// before they cost time, memory or temporary space.
#include <gtest/gtest.h>

#include <array>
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

class DiskSources : public ::testing::Test, protected InstallRoot {
  protected:
    DiskSources() {
        fs::create_directories(temporary());
        write_host_file(disk(1) / "INSTALL.001",
                        "USER,APP,\"App\",C:\\APP\r\nFILE,APP,ONE.TXT\r\nDISK,\"Disk 2\"\r\n");
        write_host_file(disk(1) / "ONE.TXT", "one\r\n");
        write_host_file(disk(2) / "INSTALL.002", "FILE,APP,TWO.TXT\r\nDISK,\"Disk 3\"\r\n");
        write_host_file(disk(2) / "TWO.TXT", "two\r\n");
        write_host_file(disk(3) / "INSTALL.003", "FILE,APP,THREE.TXT\r\nEND\r\n");
        write_host_file(disk(3) / "THREE.TXT", "three\r\n");
    }

    fs::path temporary() const { return root() / "tmp"; }

    // Runs the program unattended on the disks with C: below the root, TMPDIR the test's own.
    CommandRun install(const std::vector<std::string>& disks, const fs::path& drive) {
        std::string command = "TMPDIR=" + shell_word(temporary().string()) + " " + WF_BINARY +
                              " --unattended --drive C=" + shell_word(drive.string()) + " --";
        for (const std::string& disk : disks) command += " " + shell_word(disk);
        return run_host_command(command + " </dev/null 2>&1");
    }

    // The three disks as images in `folder`, named by `names`, labelled GAME_D1 to GAME_D3.
    void make_images(const fs::path& folder, const std::vector<std::string>& names) {
        fs::create_directories(folder);
        for (int number = 1; number <= 3; ++number)
            make_fat_image(folder / names[number - 1], 720, "GAME_D" + std::to_string(number),
                           disk(number));
    }

    // A ZIP archive of `members` (name in the archive -> host file), deflated by Python.
    void make_zip(const fs::path& archive, const std::map<std::string, fs::path>& members) {
        std::string script =
            "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
        for (const auto& [name, file] : members)
            script += "z.write(" + shell_word(file.string()) + ", " + shell_word(name) + ")\n";
        write_host_file(root() / "zip.py", script + "z.close()\n");
        ASSERT_EQ(run_host_command("python3 " + shell_word((root() / "zip.py").string()) + " " +
                                   shell_word(archive.string()))
                      .status,
                  0);
    }
};

// A hard-disk image: a partition table whose one FAT16 partition starts at sector 2048.
void make_partitioned_image(const fs::path& image, const fs::path& tree) {
    constexpr uint64_t kStart = 2048, kSectors = 32768;
    fs::remove(image);
    const std::string format = "mkfs.fat -F 16 -C --offset=" + std::to_string(kStart) + " " +
                               shell_word(image.string()) + " " + std::to_string(kSectors / 2) +
                               " >/dev/null 2>&1";
    ASSERT_EQ(run_host_command(format).status, 0) << format;
    patch_image(image, 446, 0, 1);
    patch_image(image, 446 + 4, 0x06, 1);
    patch_image(image, 446 + 8, kStart, 4);
    patch_image(image, 446 + 12, kSectors, 4);
    patch_image(image, 510, 0xAA55, 2);
    const std::string copy = "MTOOLS_SKIP_CHECK=1 mcopy -s -m -Q -i " +
                             shell_word(image.string() + "@@" + std::to_string(kStart * 512)) +
                             " " + shell_word(tree.string()) + "/* :: 2>&1";
    ASSERT_EQ(run_host_command(copy).status, 0) << copy;
}

TEST_F(DiskSources, EachSetInstallsTheTreeOfItsDirectoriesOrIsRefusedWithWhatItIs) {
    const fs::path expected_c = root() / "c_expected";
    fs::create_directories(expected_c);
    CommandRun run = install({disk(1).string(), disk(2).string(), disk(3).string()}, expected_c);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto expected = tree_of(expected_c);
    ASSERT_TRUE(expected.count("APP/ONE.TXT") && expected.count("APP/THREE.TXT"));

    // All disks in one: a partitioned image of the three directories' files.
    const fs::path all = root() / "all";
    fs::create_directories(all);
    for (int number = 1; number <= 3; ++number)
        for (const auto& entry : fs::directory_iterator(disk(number)))
            fs::copy_file(entry.path(), all / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    make_partitioned_image(root() / "hd.img", all);

    const std::string iso = "xorriso -as mkisofs -quiet -V GAME_CD -o ";
    ASSERT_EQ(run_host_command(iso + shell_word((root() / "cd.iso").string()) + " " +
                               shell_word(all.string()) + " >/dev/null 2>&1")
                  .status,
              0);
    ASSERT_EQ(run_host_command(iso + shell_word((root() / "other.iso").string()) + " " +
                               shell_word(disk(2).string()) + " >/dev/null 2>&1")
                  .status,
              0);
    make_images(root() / "named", {"Install.img", "Disk 2.img", "Disk 3.img"});
    make_images(root() / "bonus", {"Install.img", "Disk 2.img", "Disk 3.img"});
    write_host_file(root() / "extras/README.TXT", "extras\r\n");
    make_fat_image(root() / "bonus/bonus.img", 360, "EXTRAS", root() / "extras");
    make_images(root() / "labels", {"s.img", "r.img", "q.img"});
    make_images(root() / "two_first", {"a.img", "b.img", "c.img"});
    make_fat_image(root() / "two_first/other.img", 360, "OTHER", disk(1));
    make_zip(root() / "images.zip", {{"GAME/DISK3.IMG", root() / "named/Disk 3.img"},
                                     {"GAME/DISK1.IMG", root() / "named/Install.img"},
                                     {"GAME/DISK2.IMG", root() / "named/Disk 2.img"}});
    std::map<std::string, fs::path> folders;
    for (int number = 1; number <= 3; ++number)
        for (const auto& entry : fs::directory_iterator(disk(number)))
            folders["Disk " + std::to_string(number) + "/" + entry.path().filename().string()] =
                entry.path();
    folders["Disk 1/"] = disk(1);  // a folder's own entry, as most archivers write one
    make_zip(root() / "folders.zip", folders);
    make_zip(root() / "other.zip", {{"README.TXT", disk(1) / "ONE.TXT"}});
    write_host_file(root() / "tiny.img", "abcd");

    struct Case {
        const char* what;
        std::vector<std::string> disks;
        std::string refusal;  // empty: installs the expected tree
    };
    const std::string r = root().string();
    const std::vector<Case> cases = {
        {"a partitioned image", {r + "/hd.img"}, ""},
        {"a CD-ROM image", {r + "/cd.iso"}, ""},
        {"a CD-ROM image of another disk",
         {r + "/other.iso"},
         "wrenfold: " + r + "/other.iso: an ISO image with no INSTALL.001\n"},
        {"images named Install, Disk 2, Disk 3", {r + "/named"}, ""},
        {"an extra image that sorts first", {r + "/bonus"}, ""},
        {"images named by their labels only, the last disk first", {r + "/labels"}, ""},
        {"the first disk given last",
         {r + "/named/Disk 3.img", r + "/named/Install.img", r + "/named/Disk 2.img"},
         ""},
        {"two first disks",
         {r + "/two_first"},
         "wrenfold: " + r +
             "/two_first: two first disks, a.img and other.img (both hold "
             "INSTALL.001); give the one to install\n"},
        {"a ZIP archive of three images", {r + "/images.zip"}, ""},
        {"a ZIP archive of three disk folders", {r + "/folders.zip"}, ""},
        {"a ZIP archive of other files",
         {r + "/other.zip"},
         "wrenfold: " + r + "/other.zip: a ZIP archive without disk images\n"},

        {"four bytes",
         {r + "/tiny.img"},
         "wrenfold: " + r + "/tiny.img: not a disk image: 4 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path drive = root() / "c" / c.what;
        fs::create_directories(drive);
        run = install(c.disks, drive);
        if (c.refusal.empty()) {
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_EQ(tree_of(drive), expected);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, c.refusal);
            EXPECT_TRUE(fs::is_empty(drive));
        }
        EXPECT_TRUE(fs::is_empty(temporary()));
    }
}

// The disk in the drive is named with its volume label beside the transfer's title.
TEST_F(DiskSources, TheImageInTheDriveIsNamedWithItsLabel) {
    make_images(root() / "set", {"Install.img", "Disk 2.img", "Disk 3.img"});
    const CommandRun run = install({(root() / "set").string()}, drive_c());
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* line :
         {"/set/Install.img (volume GAME_D1)\n", "/set/Disk 2.img (volume GAME_D2)\n"})
        EXPECT_NE(run.out.find(std::string("wrenfold: Disk in drive A: ") + root().string() + line),
                  std::string::npos)
            << run.out;
}

// The images of the folder are looked at again when the prompt asks for a disk: one copied in
// while it waits is taken at Enter.
TEST_F(DiskSources, AnImageAddedWhileThePromptWaitsIsTaken) {
    const fs::path set = root() / "set";
    make_images(root() / "made", {"Install.img", "Disk 2.img", "Disk 3.img"});
    fs::create_directories(set);
    fs::copy_file(root() / "made/Install.img", set / "Install.img");
    fs::copy_file(root() / "made/Disk 3.img", set / "Disk 3.img");

    term::Terminal t(term::Options{25, 80, {}, {{"TMPDIR", temporary().string()}}});
    ASSERT_TRUE(t.start({"--drive", "C=" + drive_c().string(), set.string()}));
    ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
    t.settle(50);
    t.send_key("CtrlEnter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Please insert Disk 2")) << t.screen_text();
    fs::copy_file(root() / "made/Disk 2.img", set / "Disk 2.img");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Please insert Disk 3")) << t.screen_text();
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
    EXPECT_EQ(read_host_file(drive_c() / "APP/TWO.TXT"), "two\r\n");
    EXPECT_EQ(read_host_file(drive_c() / "APP/THREE.TXT"), "three\r\n");
    EXPECT_TRUE(fs::is_empty(temporary()));
}

// A set of three disks installed as -ASETUP: disk 1 (SETUP.001) chains to the installation on
// disk 2, which chains to that on disk 3, each INSTALL.001. Each fresh run is given the set as
// the user gave it and starts from the disk it was chained to, although two disks of the set
// hold an INSTALL.001.
TEST_F(DiskSources, EachChainedRunStartsFromTheDiskOfTheSetItWasChainedTo) {
    const std::vector<std::pair<std::string, std::string>> modules = {
        {"SETUP.001", "USER,APP,\"App\",C:\\APP\r\nFILE,APP,ONE.TXT\r\nCHAIN\r\n"},
        {"INSTALL.001", "USER,APP,\"App\",C:\\APP\r\nFILE,APP,TWO.TXT\r\nCHAIN\r\n"},
        {"INSTALL.001", "USER,APP,\"App\",C:\\APP\r\nFILE,APP,THREE.TXT\r\nEND\r\n"}};
    const fs::path set = root() / "set";
    fs::create_directories(set);
    std::map<std::string, fs::path> members;
    for (int number = 1; number <= 3; ++number) {
        const fs::path tree = root() / ("tree" + std::to_string(number));
        const auto& [module, text] = modules[number - 1];
        write_host_file(tree / module, text);
        const char* file = std::array{"ONE.TXT", "TWO.TXT", "THREE.TXT"}[number - 1];
        fs::copy_file(disk(number) / file, tree / file);
        const std::string name = "DISK" + std::to_string(number) + ".IMG";
        make_fat_image(set / name, 360, "", tree);
        members[name] = set / name;
    }
    make_zip(root() / "set.zip", members);
    for (const fs::path& source : {root() / "set.zip", set}) {
        SCOPED_TRACE(source);
        const fs::path drive = root() / "c" / source.filename();
        fs::create_directories(drive);
        const CommandRun run =
            run_host_command("TMPDIR=" + shell_word(temporary().string()) + " " + WF_BINARY +
                             " --unattended -ASETUP --drive C=" + shell_word(drive.string()) +
                             " -- " + shell_word(source.string()) + " </dev/null 2>&1");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(tree_of(drive),
                  (std::map<std::string, std::string>{{"APP", "<dir>"},
                                                      {"APP/ONE.TXT", "one\r\n"},
                                                      {"APP/TWO.TXT", "two\r\n"},
                                                      {"APP/THREE.TXT", "three\r\n"}}))
            << run.out;
        EXPECT_TRUE(fs::is_empty(temporary()));
    }
}

// Whatever kind of disk goes into the folder while the prompt waits is taken at Enter: a CD-ROM
// image, a ZIP archive of an image, a disk's directory.
TEST_F(DiskSources, EveryKindOfDiskAddedWhileThePromptWaitsIsTaken) {
    make_images(root() / "made", {"Install.img", "Disk 2.img", "Disk 3.img"});
    ASSERT_EQ(run_host_command("xorriso -as mkisofs -quiet -o " +
                               shell_word((root() / "Disk 2.iso").string()) + " " +
                               shell_word(disk(2).string()) + " >/dev/null 2>&1")
                  .status,
              0);
    make_zip(root() / "Disk 2.zip", {{"DISK2.IMG", root() / "made/Disk 2.img"}});
    const std::vector<std::pair<fs::path, std::string>> added = {
        {root() / "Disk 2.iso", "Disk 2.iso"},
        {root() / "Disk 2.zip", "Disk 2.zip"},
        {disk(2), "Disk 2"}};
    for (const auto& [source, name] : added) {
        SCOPED_TRACE(name);
        const fs::path set = root() / ("set " + name);
        const fs::path drive = root() / ("c " + name);
        fs::create_directories(set);
        fs::create_directories(drive);
        fs::copy_file(root() / "made/Install.img", set / "Install.img");
        fs::copy_file(root() / "made/Disk 3.img", set / "Disk 3.img");
        term::Terminal t(term::Options{25, 80, {}, {{"TMPDIR", temporary().string()}}});
        ASSERT_TRUE(t.start({"--drive", "C=" + drive.string(), set.string()}));
        ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
        t.settle(50);
        t.send_key("CtrlEnter");
        ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_for_text("Please insert Disk 2")) << t.screen_text();
        fs::copy(source, set / name, fs::copy_options::recursive);
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_for_text("Please insert Disk 3")) << t.screen_text();
        t.send_key("Enter");
        EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
        EXPECT_EQ(read_host_file(drive / "APP/TWO.TXT"), "two\r\n");
        EXPECT_EQ(read_host_file(drive / "APP/THREE.TXT"), "three\r\n");
        EXPECT_TRUE(fs::is_empty(temporary()));
    }
}

// A sparse file of 34 GB and a directory of two million entries: refused at once, nothing
// written to the temporary directory. (The time and memory they take: bench/disk_sources.sh.)
TEST_F(DiskSources, ImagesPastTheirFormatAreRefusedAtOnce) {
    const fs::path sparse = root() / "sparse.img";
    make_fat_image(sparse, 1440, "", disk(1));
    fs::resize_file(sparse, uint64_t{34} << 30);
    CommandRun run = install({sparse.string()}, drive_c());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "wrenfold: " + sparse.string() +
                           ": an image of 34816 MB (a FAT16 disk holds at "
                           "most 2 GB)\n");

    const fs::path many = root() / "many.img";
    write_host_file(root() / "tree/SUB/A.TXT", "a");
    fs::copy_file(disk(1) / "INSTALL.001", root() / "tree/INSTALL.001");
    make_fat_image(many, 65536, "", root() / "tree", "-F 16 -s 4");
    // SUB's chain stretched over every cluster, each entry an empty file: 2,097,152 entries.
    std::string data = read_host_file(many);
    const uint64_t fat = image_field(many, 14, 2) * 512;
    const uint64_t root_sectors = (image_field(many, 17, 2) * 32 + 511) / 512;
    const uint64_t data_start =
        fat + image_field(many, 16, 1) * image_field(many, 22, 2) * 512 + root_sectors * 512;
    const uint64_t root_dir = data_start - root_sectors * 512;
    const auto sub = static_cast<uint32_t>(
        image_field(many, directory_entry_offset(many, root_dir, "SUB        ") + 26, 2));
    const uint64_t clusters = (data.size() - data_start) / 2048;
    std::string entry(32, '\0');
    entry.replace(0, 11, "EMPTY   TXT");
    for (uint64_t c = sub; c < clusters + 2; ++c) {
        const uint64_t next = c + 1 == clusters + 2 ? 0xFFFF : c + 1;
        data[fat + 2 * c] = static_cast<char>(next & 0xFF);
        data[fat + 2 * c + 1] = static_cast<char>(next >> 8);
        for (uint64_t at = 0; at < 2048; at += 32)
            data.replace(data_start + (c - 2) * 2048 + at, 32, entry);
    }
    write_host_file(many, data);
    run = install({many.string()}, drive_c());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "wrenfold: " + many.string() +
                  ": SUB holds more than 65536 entries (the most a DOS directory holds)\n");
    EXPECT_TRUE(fs::is_empty(temporary()));
    EXPECT_TRUE(fs::is_empty(drive_c()));
}

}  // namespace
}  // namespace wf
