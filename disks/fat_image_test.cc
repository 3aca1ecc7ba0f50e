/*
 * Checks the FAT reader against images made by other tools: files go onto a disk through
 * make_fat_image and mcopy, and what the reader gives back is compared with the bytes that went
 * in. The damage tests start from a good image, change a few bytes or cut the file short, and
 * compare the exact error text. pattern_bytes ties both sides together, since the same size and
 * seed give the same contents wherever they are needed.
 */
#include "disks/fat_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/files.h"
#include "tests/support/fat_images.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// A linear congruential generator on wrapping 32-bit arithmetic. Each byte comes from bits 16 to
// 23, because the low bits of such a generator repeat after short periods, and repeats could hide
// clusters read in the wrong order. A shorter size gives the beginning of a longer one with the
// same seed.
std::string pattern_bytes(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

FatVolume open_image(const fs::path& image) {
    FatVolume volume;
    std::string error;
    // EXPECT, because ASSERT returns without a value and does not compile in a function that
    // returns one. After a failed open the test goes on with the volume as it stands.
    EXPECT_TRUE(open_fat_image(image.string(), volume, error)) << error;
    return volume;
}

std::string file_bytes(const FatVolume& volume, const FatEntry& entry) {
    std::string bytes, error;
    EXPECT_TRUE(read_fat_file(
        volume, entry, entry.name,
        [&](const uint8_t* data, std::size_t size) {
            bytes.append(reinterpret_cast<const char*>(data), size);
            return true;
        },
        error))
        << error;
    return bytes;
}

// Every file of the tree as path -> bytes, and every directory as path -> "<DIR>".
std::map<std::string, std::string> tree_contents(const FatVolume& volume) {
    std::vector<FatTreeEntry> tree;
    std::string error;
    EXPECT_TRUE(read_fat_tree(volume, tree, error)) << error;
    std::map<std::string, std::string> contents;
    for (const FatTreeEntry& item : tree)
        contents[item.path] =
            item.entry.is_directory() ? std::string("<DIR>") : file_bytes(volume, item.entry);
    return contents;
}

// Formats a throwaway image of the same size and reads its cluster size back, so a test can choose
// file sizes in clusters before its real image exists.
uint32_t cluster_bytes_of(int kilobytes, const std::string& options = "") {
    HostTempDir dir;
    make_fat_image(dir.path() / "probe.img", kilobytes, "", {}, options);
    return open_image(dir.path() / "probe.img").geometry.cluster_bytes;
}

// Each floppy format, with the cases a reader gets wrong first: a file of exactly one cluster,
// an empty file, a long chain broken in two by a freed gap, nested directories and the label.
TEST(FatImageTest, ReadsEveryFloppyFormatAsTheToolsWroteIt) {
    for (int kilobytes : {360, 720, 1200, 1440, 2880}) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB");
        HostTempDir dir;
        const uint32_t cluster = cluster_bytes_of(kilobytes);
        // The same map says what goes onto the disk and what must come back. Its keys are sorted,
        // so SUB and SUB\DEEP are created before the file inside them.
        std::map<std::string, std::string> expected = {
            {"README.TXT", "Read me.\r\n"},
            {"EMPTY.DAT", ""},
            {"ONE.BIN", pattern_bytes(cluster, 1)},
            {"LONG.BIN", pattern_bytes(150 * cluster + 7, 2)},
            {"SUB", "<DIR>"},
            {"SUB\\DEEP", "<DIR>"},
            {"SUB\\DEEP\\NESTED.TXT", "deep"},
        };
        const fs::path tree = dir.path() / "tree";
        for (const auto& [path, bytes] : expected) {
            std::string host = path;
            std::replace(host.begin(), host.end(), '\\', '/');
            if (bytes == "<DIR>") {
                fs::create_directories(tree / host);
            } else {
                write_dated_file(tree / host, bytes);
            }
        }
        // A gap of three clusters freed before the next file, so that its chain jumps.
        write_host_file(dir.path() / "gap/GAP.BIN", pattern_bytes(std::size_t{3} * cluster, 3));
        const fs::path image = dir.path() / "disk.img";
        make_fat_image(image, kilobytes, "DISK ONE", dir.path() / "gap");
        const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
        ASSERT_EQ(run_host_command(mtools + "mcopy -s -m -Q -i " + shell_word(image.string()) +
                                   " " + shell_word(tree.string()) + "/* ::")
                      .status,
                  0);
        ASSERT_EQ(run_host_command(mtools + "mdel -i " + shell_word(image.string()) + " ::GAP.BIN")
                      .status,
                  0);
        // Five clusters and one byte need six clusters, twice what the gap holds, so the file
        // cannot fit there in one piece. It joins the map only now, or the loop above would have
        // put it into the tree.
        expected["FRAG.BIN"] = pattern_bytes(5 * cluster + 1, 4);
        write_dated_file(dir.path() / "FRAG.BIN", expected["FRAG.BIN"]);
        ASSERT_EQ(run_host_command(mtools + "mcopy -m -i " + shell_word(image.string()) + " " +
                                   shell_word((dir.path() / "FRAG.BIN").string()) + " ::")
                      .status,
                  0);

        FatVolume volume = open_image(image);
        EXPECT_EQ(volume.label, "DISK ONE");
        EXPECT_EQ(volume.geometry.type, FatType::Fat12);
        EXPECT_EQ(tree_contents(volume), expected);

        std::vector<FatEntry> root;
        std::string error;
        ASSERT_TRUE(read_fat_directory(volume, 0, "the root directory", root, error)) << error;
        uint16_t date = 0, time = 0;
        unix_to_dos_time(kDiskTime, date, time);
        for (const FatEntry& entry : root) {
            SCOPED_TRACE(entry.name);
            // SUB was made by create_directories with the time of the test run, not kDiskTime, so
            // only its attribute is checked.
            if (entry.name == "SUB") {
                EXPECT_TRUE(entry.is_directory());
                continue;
            }
            EXPECT_EQ(entry.attributes & kAttrDirectory, 0u);
            EXPECT_EQ(entry.dos_date, date);
            EXPECT_EQ(entry.dos_time, time);
        }
    }
}

TEST(FatImageTest, ReadsFat16AndDiskOneFormatsWithoutAParameterBlock) {
    HostTempDir dir;
    write_host_file(dir.path() / "tree/BIG.BIN", pattern_bytes(3000 * 512 + 3, 5));
    // 4096 KB in clusters of one 512-byte sector gives around 8000 clusters, more than the 4084
    // FAT12 can have. BIG.BIN takes 3001 of them, so its two-byte links fill 6002 bytes and run
    // over many sectors of the table.
    make_fat_image(dir.path() / "fat16.img", 4096, "", dir.path() / "tree", "-F 16 -s 1");
    FatVolume fat16 = open_image(dir.path() / "fat16.img");
    EXPECT_EQ(fat16.geometry.type, FatType::Fat16);
    EXPECT_EQ(tree_contents(fat16),
              (std::map<std::string, std::string>{{"BIG.BIN", pattern_bytes(3000 * 512 + 3, 5)}}));

    // A DOS 1 disk of 360 KB: no parameter block, the media byte 0xFD leads its table.
    write_host_file(dir.path() / "small/A.TXT", "a");
    const fs::path old = dir.path() / "dos1.img";
    make_fat_image(old, 360, "", dir.path() / "small");
    // Bytes 11 to 61 hold the parameter block with its extension. With them cleared, the format
    // has to come from the image's size and media byte.
    for (uint64_t at = 11; at < 62; ++at) patch_image(old, at, 0, 1);
    FatVolume volume = open_image(old);
    EXPECT_EQ(volume.geometry.cluster_bytes, 1024u);
    EXPECT_EQ(tree_contents(volume), (std::map<std::string, std::string>{{"A.TXT", "a"}}));
}

// The damaged disk's layout: A.TXT and B.TXT of three clusters each, SUB\DEEP\C.TXT.
class DamagedImage {
  public:
    // 1500 bytes fill two clusters of 512 bytes and 476 bytes of a third. The geometry is taken
    // while the image is still sound, so offsets can be computed after the boot sector or the
    // table has been damaged.
    DamagedImage() {
        write_host_file(dir_.path() / "tree/A.TXT", pattern_bytes(1500, 6));
        write_host_file(dir_.path() / "tree/B.TXT", pattern_bytes(1500, 7));
        write_host_file(dir_.path() / "tree/SUB/DEEP/C.TXT", "c");
        make_fat_image(image(), 1440, "", dir_.path() / "tree");
        FatVolume volume = open_image(image());
        geometry_ = volume.geometry;
    }
    fs::path image() const { return dir_.path() / "disk.img"; }
    const FatGeometry& geometry() const { return geometry_; }

    // The byte offset of a directory entry by its 11-character name, in the root directory
    // (cluster 0) or a sub-directory's first cluster.
    uint64_t entry_offset(uint32_t directory_cluster, const std::string& name) const {
        return directory_entry_offset(
            image(),
            directory_cluster == 0 ? geometry_.root_offset : cluster_offset(directory_cluster),
            name);
    }
    // A directory entry holds its first cluster in the two bytes at 26. The image file is read on
    // every call, so the result includes earlier patches.
    uint32_t first_cluster(uint32_t directory_cluster, const std::string& name) const {
        return static_cast<uint32_t>(
            image_field(image(), entry_offset(directory_cluster, name) + 26, 2));
    }
    void set_first_cluster(uint32_t directory_cluster, const std::string& name,
                           uint32_t cluster) const {
        patch_image(image(), entry_offset(directory_cluster, name) + 26, cluster, 2);
    }
    void set_fat(uint32_t cluster, uint32_t value) const {
        set_fat12_entry(image(), geometry_.fat_offset, cluster, value);
    }
    // Data clusters are numbered from 2, so a smaller number would wrap in the unsigned
    // subtraction. With data_offset 16896 and clusters of 512 bytes, cluster 5 starts at 16896 + 3
    // * 512 = 18432.
    uint64_t cluster_offset(uint32_t cluster) const {
        return geometry_.data_offset + uint64_t{cluster - 2} * geometry_.cluster_bytes;
    }

  private:
    HostTempDir dir_;
    FatGeometry geometry_;
};

// Each damage gives its own error at once, from the open or from the walk of the tree.
TEST(FatImageTest, DamagedImagesGiveAClearError) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing. Each also fills in the
        // expected text, because cluster numbers are known only once the disk exists.
        void (*damage)(const DamagedImage& disk, std::string& expected);
    };
    const Case cases[] = {
        {"zero sectors per cluster",
         [](const DamagedImage& d, std::string& expected) {
             patch_image(d.image(), 13, 0, 1);
             expected = "bad boot sector (0 sectors per cluster)";
         }},
        {"a looping chain",
         [](const DamagedImage& d, std::string& expected) {
             const uint32_t a = d.first_cluster(0, "A       TXT");
             // A.TXT lies in a, a + 1 and a + 2. Its last link now leads back to a, so the chain
             // has no end mark, and the error names the cluster met twice.
             d.set_fat(a + 2, a);
             expected = "the FAT chain of A.TXT loops at cluster " + std::to_string(a);
         }},
        {"a chain past the end",
         [](const DamagedImage& d, std::string& expected) {
             const uint32_t a = d.first_cluster(0, "A       TXT");
             // 0xFF0 is 4080, below the end marks 0xFF8 to 0xFFF but above any cluster number of a
             // disk with 2880 sectors. The error names the cluster that holds the bad link, not
             // its target.
             d.set_fat(a + 1, 0xFF0);
             expected =
                 "the FAT chain of A.TXT leaves the disk at cluster " + std::to_string(a + 1);
         }},
        {"a cross-link",
         [](const DamagedImage& d, std::string& expected) {
             const uint32_t a = d.first_cluster(0, "A       TXT");
             // Both entries now start at a. The walk gives a to A.TXT first, so the clash shows at
             // B.TXT, which the text names first.
             d.set_first_cluster(0, "B       TXT", a);
             expected = "B.TXT and A.TXT share cluster " + std::to_string(a) + " (cross-linked)";
         }},
        {"a self-containing directory",
         [](const DamagedImage& d, std::string& expected) {
             const uint32_t sub = d.first_cluster(0, "SUB        ");
             d.set_first_cluster(sub, "DEEP       ", sub);
             expected = "directory SUB\\DEEP contains itself";
         }},
        {"a size past the chain",
         [](const DamagedImage& d, std::string& expected) {
             // Bytes 28 to 31 of an entry are the file size. The chain still has three clusters,
             // hence 3 * 512 = 1536 bytes before it ends.
             patch_image(d.image(), d.entry_offset(0, "A       TXT") + 28, 100000, 4);
             expected = "A.TXT ends after 1536 of 100000 bytes (its FAT chain is too short)";
         }},
        {"an image truncated in its data",
         [](const DamagedImage& d, std::string& expected) {
             const uint32_t b = d.first_cluster(0, "B       TXT");
             fs::resize_file(d.image(), d.cluster_offset(b));
             expected = "the boot sector declares 1474560 bytes, the image holds " +
                        std::to_string(d.cluster_offset(b));
         }},
        {"an image truncated in its table",
         [](const DamagedImage& d, std::string& expected) {
             fs::resize_file(d.image(), 3000);
             expected = "the boot sector declares 1474560 bytes, the image holds 3000";
         }},
        {"a floppy over the largest format",
         [](const DamagedImage& d, std::string& expected) {
             // 6000 sectors of 512 bytes are 3000 KB. The file itself still has 1440 KB, so this
             // limit has to be tested before the declared size is compared with the image's.
             patch_image(d.image(), 19, 6000, 2);
             expected = "a floppy of 3000 KB (a floppy holds at most 2880 KB)";
         }},
        {"a volume over what FAT16 holds",
         [](const DamagedImage& d, std::string& expected) {
             // A 16-bit sector count of zero makes the 32-bit count at 32 apply: 0x00500000
             // sectors * 512 bytes = 2560 MB.
             patch_image(d.image(), 19, 0, 2);
             patch_image(d.image(), 32, 0x00500000, 4);
             expected = "a volume of 2560 MB (a FAT16 disk holds at most 2 GB)";
         }},
        {"clusters over 32 KB",
         [](const DamagedImage& d, std::string& expected) {
             patch_image(d.image(), 13, 128, 1);
             expected = "clusters of 64 KB (DOS reads at most 32 KB)";
         }},
        {"no boot sector",
         [](const DamagedImage& d, std::string& expected) {
             fs::resize_file(d.image(), 100);
             expected = "not a disk image (100 bytes, no boot sector)";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new disk for each case, so that one damage cannot hide or change the error of the
        // next.
        DamagedImage disk;
        std::string expected;
        c.damage(disk, expected);
        FatVolume volume;
        std::string error;
        std::vector<FatTreeEntry> tree;
        const bool read = open_fat_image(disk.image().string(), volume, error) &&
                          read_fat_tree(volume, tree, error);
        EXPECT_FALSE(read);
        EXPECT_EQ(error, expected);
    }
}

// A directory of more entries than DOS numbers is refused when it is read, before its entries
// cost memory: SUB's chain is stretched over 1100 clusters of 2 KB full of empty files.
TEST(FatImageTest, ADirectoryOfMoreEntriesThanDosHoldsIsRefused) {
    HostTempDir dir;
    write_host_file(dir.path() / "tree/SUB/A.TXT", "a");
    const fs::path image = dir.path() / "many.img";
    make_fat_image(image, 16384, "", dir.path() / "tree", "-F 16 -s 4");
    FatVolume volume = open_image(image);
    const FatGeometry g = volume.geometry;
    std::vector<FatEntry> root;
    std::string error;
    ASSERT_TRUE(read_fat_directory(volume, 0, "the root directory", root, error)) << error;
    const uint32_t sub = root.at(0).first_cluster;
    std::string data = read_host_file(image);
    // A cluster of 2048 bytes holds 64 entries, so 1100 clusters hold 70400. The limit of 65536 is
    // passed in the 1025th cluster, before the chain ends.
    constexpr uint32_t kClusters = 1100;
    for (uint32_t i = 0; i < kClusters; ++i) {
        const uint32_t next = i + 1 == kClusters ? 0xFFFF : sub + i + 1;
        const uint64_t link = g.fat_offset + uint64_t{2} * (sub + i);
        data[link] = static_cast<char>(next & 0xFF);
        data[link + 1] = static_cast<char>(next >> 8);
        for (uint32_t at = 0; at < g.cluster_bytes; at += 32) {
            const uint64_t entry = g.data_offset + uint64_t{sub + i - 2} * g.cluster_bytes + at;
            // Zeros give the entry no attributes, no first cluster and size 0: an empty file
            // without a chain. The name must follow, since a first byte of 0 marks the end of a
            // directory.
            data.replace(entry, 32, std::string(32, '\0'));
            data.replace(entry, 11, "EMPTY   TXT");
        }
    }
    write_host_file(image, data);
    // The volume keeps its own copy of the table, read before the change, so the image has to be
    // opened again.
    volume = open_image(image);
    std::vector<FatEntry> entries;
    EXPECT_FALSE(read_fat_directory(volume, sub, "SUB", entries, error));
    EXPECT_EQ(error, "SUB holds more than 65536 entries (the most a DOS directory holds)");
    std::vector<FatTreeEntry> tree;
    EXPECT_FALSE(read_fat_tree(volume, tree, error));
    EXPECT_EQ(error, "SUB holds more than 65536 entries (the most a DOS directory holds)");
}

// A damaged file is read up to the damage: its whole clusters before it come out.
TEST(FatImageTest, AFileIsReadUpToTheDamage) {
    DamagedImage disk;
    const uint32_t a = disk.first_cluster(0, "A       TXT");
    // 0 marks a free cluster. The data of a + 1 is handed over before its link stops the reading,
    // so 2 * 512 = 1024 bytes come out and the third cluster does not.
    disk.set_fat(a + 1, 0);
    FatVolume volume = open_image(disk.image());
    std::vector<FatEntry> root;
    std::string error;
    ASSERT_TRUE(read_fat_directory(volume, 0, "the root directory", root, error));
    ASSERT_EQ(root.front().name, "A.TXT");
    std::string bytes;
    EXPECT_FALSE(read_fat_file(
        volume, root.front(), "A.TXT",
        [&](const uint8_t* data, std::size_t size) {
            bytes.append(reinterpret_cast<const char*>(data), size);
            return true;
        },
        error));
    EXPECT_EQ(error,
              "the FAT chain of A.TXT reaches a free cluster at cluster " + std::to_string(a + 1));
    EXPECT_EQ(bytes, pattern_bytes(1500, 6).substr(0, 1024));
}

// For a directory and a missing file the expected text is the system's own; for a device such as
// /dev/null it is the reader's.
TEST(FatImageTest, OnlyRegularFilesAreOpened) {
    HostTempDir dir;
    FatVolume volume;
    std::string error;
    EXPECT_FALSE(open_fat_image(dir.str(), volume, error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_FALSE(open_fat_image("/dev/null", volume, error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(open_fat_image((dir.path() / "none.img").string(), volume, error));
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace wf
