// Fuzz target of the FAT image reader: an image of arbitrary bytes opened, its tree walked,
// and, where the walk proves it sound, every file and directory read again on its own.
#include <cstdint>
#include <string>
#include <vector>

#include "disks/fat_image.h"
#include "fuzz/targets/fuzz_targets.h"

namespace wf::fuzz {

int fat_image(const uint8_t* data, std::size_t size) {
    FatVolume volume;
    std::string error;
    if (!open_fat_image(data, size, volume, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::vector<FatTreeEntry> tree;
    const bool sound = read_fat_tree(volume, tree, error);
    if (!sound && error.empty()) __builtin_trap();
    // A sound tree has no cluster of two owners: its files together fit the disk.
    const FatGeometry& g = volume.geometry;
    const uint64_t capacity = uint64_t{g.cluster_count} * g.cluster_bytes;
    uint64_t total = 0;
    for (const FatTreeEntry& item : tree) {
        if (item.entry.is_directory()) {
            std::vector<FatEntry> entries;
            if (!read_fat_directory(volume, item.entry.first_cluster, item.path, entries, error) &&
                sound)
                __builtin_trap();
            continue;
        }
        uint64_t read = 0;
        const bool whole = read_fat_file(
            volume, item.entry, item.path,
            [&](const uint8_t*, std::size_t piece) {
                read += piece;
                return true;
            },
            error);
        if (read > item.entry.size || (whole && read != item.entry.size) || (sound && !whole))
            __builtin_trap();
        total += read;
    }
    if (sound && total > capacity) __builtin_trap();
    return 0;
}

}  // namespace wf::fuzz
