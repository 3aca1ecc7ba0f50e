/*
 * Builds small CD-ROM images with xorriso, reads them back through the ISO reader and compares the
 * tree, the file bytes and the error texts. Every test writes a host tree into a temporary
 * directory, turns it into an image, opens that and then walks it. The damage cases cut a good
 * image or overwrite fields in it, so that each shows one fault. The tests need xorriso on the
 * host.
 */
#include "disks/iso_image.h"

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

// Makes `image` of `tree` with xorriso as mkisofs (level 1 names), Rock Ridge and Joliet names
// added when `extras` is true.
void make_iso_image(const fs::path& image, const fs::path& tree, bool extras = false) {
    const std::string command =
        "xorriso -as mkisofs -quiet -V GAME_CD " + std::string(extras ? "-R -J " : "") + "-o " +
        shell_word(image.string()) + " " + shell_word(tree.string()) + " >/dev/null 2>&1";
    // A fatal assertion leaves just this helper, not the test that called it, so the caller goes
    // on after a failed run.
    ASSERT_EQ(run_host_command(command).status, 0) << command;
}

// Flattens the tree into a map from path to bytes, so one comparison checks names, nesting and
// data whatever the order of the entries. The checks are EXPECT ones because GoogleTest's ASSERT
// macros need a function that returns void.
std::map<std::string, std::string> contents(const IsoVolume& volume) {
    std::vector<IsoEntry> tree;
    std::string error;
    EXPECT_TRUE(read_iso_tree(volume, tree, error)) << error;
    std::map<std::string, std::string> found;
    for (const IsoEntry& entry : tree) {
        std::string bytes = "<DIR>";
        if (!entry.directory) {
            bytes.clear();
            EXPECT_TRUE(read_iso_file(
                volume, entry,
                [&](const uint8_t* data, std::size_t size) {
                    bytes.append(reinterpret_cast<const char*>(data), size);
                    return true;
                },
                error))
                << error;
        }
        found[entry.path] = bytes;
    }
    return found;
}

TEST(IsoImageTest, ReadsTheLevelOneTreeAsDosShowsIt) {
    HostTempDir dir;
    write_host_file(dir.path() / "tree/INSTALL.001", "END\r\n");
    write_host_file(dir.path() / "tree/README", "no extension");
    // At 70000 bytes the file takes at least three pieces (32768 + 32768 + 4464), so the joining
    // of pieces is tested too.
    write_host_file(dir.path() / "tree/SUB/DEEP/BIG.BIN", std::string(70000, 'b'));
    for (bool extras : {false, true}) {
        SCOPED_TRACE(extras ? "with Rock Ridge and Joliet" : "level 1 only");
        make_iso_image(dir.path() / "cd.iso", dir.path() / "tree", extras);
        IsoVolume volume;
        std::string error;
        ASSERT_TRUE(open_iso_image((dir.path() / "cd.iso").string(), volume, error)) << error;
        EXPECT_EQ(volume.label, "GAME_CD");
        EXPECT_EQ(contents(volume), (std::map<std::string, std::string>{
                                        {"INSTALL.001", "END\r\n"},
                                        {"README", "no extension"},
                                        {"SUB", "<DIR>"},
                                        {"SUB\\DEEP", "<DIR>"},
                                        {"SUB\\DEEP\\BIG.BIN", std::string(70000, 'b')}}));
    }
}

// The offset of the directory record named `name` (as recorded, ";1" included) in the image.
uint64_t record_offset(const fs::path& image, const std::string& name) {
    const std::string data = read_host_file(image);
    const std::size_t at = data.find(name);
    // The name stands 33 bytes into its directory record; a match nearer the start would make the
    // subtraction wrap. The first match in the image is taken, so the name must not occur earlier
    // in other data.
    if (at == std::string::npos || at < 33) {
        ADD_FAILURE() << "no record " << name;
        return 0;
    }
    return at - 33;
}

TEST(IsoImageTest, DamagedImagesGiveAClearError) {
    struct Case {
        const char* what;
        void (*damage)(const fs::path& image);
        const char* expected;
    };
    // The descriptor is at sector 16 (byte 32768) with the volume's block count at its byte 80; a
    // directory record has its own length at 0, its extent at 2 and its data length at 10. 500000
    // blocks of 2048 bytes are 1024000000 bytes, or 976 whole MB. The cut to 100000 bytes leaves
    // the descriptor whole, so the size it declares is what fails.
    const Case cases[] = {
        {"a volume larger than the file",
         [](const fs::path& image) { fs::resize_file(image, 100000); },
         "the volume descriptor declares"},
        {"a volume over a CD-ROM's size",
         [](const fs::path& image) { patch_image(image, 16 * 2048 + 80, 500000, 4); },
         "an ISO image of 976 MB (a CD-ROM holds at most 900 MB; DVD images are not read)"},
        {"a file past the end",
         [](const fs::path& image) {
             patch_image(image, record_offset(image, "A.TXT;1") + 10, 0x7FFFFFFF, 4);
         },
         "SUB\\A.TXT lies past the end of the image"},
        {"a directory that is its parent",
         [](const fs::path& image) {
             const std::string data = read_host_file(image);
             const uint64_t sub = record_offset(image, "SUB");
             // SUB's extent made that of the root, whose record stands at 156 in the descriptor.
             patch_image(image, sub + 2, image_field(image, 16 * 2048 + 156 + 2, 4), 4);
             // The data length is copied as well as the extent, so SUB describes exactly the root
             // directory.
             patch_image(image, sub + 10, image_field(image, 16 * 2048 + 156 + 10, 4), 4);
         },
         "directory SUB appears twice in the tree"},
        {"a damaged record",
         [](const fs::path& image) { patch_image(image, record_offset(image, "A.TXT;1"), 20, 1); },
         "a damaged directory record in SUB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostTempDir dir;
        write_host_file(dir.path() / "tree/SUB/A.TXT", "a");
        const fs::path image = dir.path() / "cd.iso";
        make_iso_image(image, dir.path() / "tree");
        c.damage(image);
        IsoVolume volume;
        std::string error;
        std::vector<IsoEntry> tree;
        // Some faults show on opening and others in the walk, so either call may refuse; the &&
        // keeps a volume that did not open from being walked.
        EXPECT_FALSE(open_iso_image(image.string(), volume, error) &&
                     read_iso_tree(volume, tree, error));
        EXPECT_EQ(error.find(c.expected), 0u) << error;
    }
}

TEST(IsoImageTest, DirectoriesDeeperThanTheFormatAllowsAreRefused) {
    HostTempDir dir;
    fs::path deep = dir.path() / "tree";
    // Nine nested directories, one more than the reader accepts.
    for (int level = 1; level <= 9; ++level) deep /= "D" + std::to_string(level);
    write_host_file(deep / "A.TXT", "a");
    // xorriso writes the deep tree only when told to break the rule.
    const std::string command = "xorriso -as mkisofs -quiet -D -o " +
                                shell_word((dir.path() / "cd.iso").string()) + " " +
                                shell_word((dir.path() / "tree").string()) + " >/dev/null 2>&1";
    ASSERT_EQ(run_host_command(command).status, 0);
    IsoVolume volume;
    std::string error;
    std::vector<IsoEntry> tree;
    // Opening must succeed here, since the depth is found out by walking the tree.
    ASSERT_TRUE(open_iso_image((dir.path() / "cd.iso").string(), volume, error)) << error;
    EXPECT_FALSE(read_iso_tree(volume, tree, error));
    EXPECT_EQ(error,
              "directories nested deeper than 8 levels at D1\\D2\\D3\\D4\\D5\\D6\\D7\\D8\\D9");
}

}  // namespace
}  // namespace wf
