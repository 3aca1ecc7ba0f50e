// Fuzz targets of the CD-ROM image reader and of the disk sources: an image of arbitrary bytes
// opened and its tree walked, every file read whole; and the same bytes given as a disk (an
// image, or a ZIP archive of images or of disk folders), which is proved, copied when it goes
// into drive A: and taken away again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disks/disk_images.h"
#include "disks/iso_image.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/sandbox.h"

namespace wf::fuzz {

int iso_image(const uint8_t* data, std::size_t size) {
    IsoVolume volume;
    std::string error;
    if (!open_iso_image(data, size, volume, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::vector<IsoEntry> tree;
    const bool sound = read_iso_tree(volume, tree, error);
    if (!sound && error.empty()) __builtin_trap();
    for (const IsoEntry& entry : tree) {
        if (entry.directory) continue;
        uint64_t read = 0;
        const bool whole = read_iso_file(
            volume, entry,
            [&](const uint8_t*, std::size_t piece) {
                read += piece;
                return true;
            },
            error);
        // Every extent of a sound tree lies inside the image.
        if (!whole || read != entry.size || entry.offset + entry.size > size) __builtin_trap();
    }
    return 0;
}

int disk_source(const uint8_t* data, std::size_t size) {
    static const std::filesystem::path sandbox = make_sandbox_directory("wf-fuzz-disks");
    const std::filesystem::path image = sandbox / "disk.img";
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    setenv("TMPDIR", sandbox.c_str(), 1);
    std::vector<std::string> disks;
    std::string error;
    if (open_disk_sources({image.string()}, "INSTALL.001", "", disks, error) != 0) {
        if (error.empty()) __builtin_trap();
    } else {
        // Every disk is the file or a member of it; a proved disk copies whole, and the copy
        // goes with the rest.
        for (const std::string& disk : disks) {
            if (disk_source_name(disk).rfind(image.string(), 0) != 0) __builtin_trap();
            disk_image_holds(disk, "INSTALL.001");
        }
        // Read in place, each file of the first disk's root opens whole, at its listed size.
        std::vector<DiskEntryStatus> entries;
        if (list_disk_image_directory(disks.front(), "", entries) == 0)
            for (const DiskEntryStatus& entry : entries) {
                if (entry.directory) continue;
                const int fd = open_disk_image_file(disks.front(), entry.name);
                struct stat st;
                if (fd < 0 || fstat(fd, &st) != 0 ||
                    static_cast<uint64_t>(st.st_size) != entry.size)
                    __builtin_trap();
                close(fd);
            }
        if (make_disk_copy(disks.front(), error) != 0) __builtin_trap();
    }
    remove_disk_copies();
    std::filesystem::remove(image);
    if (!std::filesystem::is_empty(sandbox)) __builtin_trap();
    return 0;
}

}  // namespace wf::fuzz
