// A read-only reader of FAT12 and FAT16 disk images (raw sector images of floppy disks and
// small hard disks): the boot sector's parameter block, the allocation table, root and
// sub-directories with their 8.3 names, attributes, time stamps and the volume label.
//
// Images are untrusted input. Every read is bounded by the image's size, every cluster chain
// by the number of clusters, and read_fat_tree proves the whole tree sound (no chain that loops
// or leaves the disk, no cluster of two owners, no directory inside itself) in time linear in
// the image. Failures return false with a one-line text naming the damage and where it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wf {

// The bytes of an image: a host file (read as needed) or a buffer (the fuzz target's).
class ImageBytes {
  public:
    virtual ~ImageBytes() = default;
    virtual uint64_t size() const = 0;
    // Copies `count` bytes at `offset`; false when the range is not all inside the image or
    // the host read fails.
    virtual bool read(uint64_t offset, void* out, std::size_t count) const = 0;
};

// A host file's bytes, read as needed (any size; a FIFO cannot hang the open); null with
// `error` when it is no regular file or cannot be opened.
std::unique_ptr<ImageBytes> open_image_file(const std::string& host_path, std::string& error);
// A copy of `size` bytes.
std::unique_ptr<ImageBytes> image_bytes_of(const uint8_t* data, std::size_t size);

enum class FatType { Fat12, Fat16 };

struct FatGeometry {
    FatType type = FatType::Fat12;
    uint32_t bytes_per_sector = 0;
    uint32_t sectors_per_cluster = 0;
    uint32_t cluster_bytes = 0;
    uint32_t cluster_count = 0;  // data clusters, numbered 2 .. cluster_count + 1
    uint64_t fat_offset = 0;     // the first allocation table
    uint32_t fat_bytes = 0;      // one table
    uint64_t root_offset = 0;    // the fixed root directory
    uint32_t root_entries = 0;   // its capacity
    uint64_t data_offset = 0;    // cluster 2
};

struct FatVolume {
    FatGeometry geometry;
    std::vector<uint8_t> fat;  // the first allocation table, whole
    std::string label;         // the volume label of the root directory, blanks cut; may be ""
    std::unique_ptr<ImageBytes> bytes;
};

// One directory entry. `name` is "NAME.EXT" (or "NAME") in the disk's code page, blanks cut.
struct FatEntry {
    std::string name;
    uint8_t attributes = 0;  // the MS-DOS bits (files.h: kAttrReadOnly ...)
    uint16_t dos_date = 0;   // of the last write
    uint16_t dos_time = 0;
    uint32_t size = 0;
    uint32_t first_cluster = 0;
    bool is_directory() const { return (attributes & 0x10) != 0; }
};

// An entry of the whole tree: `path` is its DOS path below the root ("SUB\FILE.TXT").
struct FatTreeEntry {
    std::string path;
    FatEntry entry;
};

// Opens an image: a host file (any size; read as needed) or a copy of `size` bytes. Reads the
// boot sector (or, for a DOS 1 disk without a parameter block, the geometry its size and media
// byte tell), the first allocation table and the volume label.
bool open_fat_image(const std::string& host_path, FatVolume& volume, std::string& error);
bool open_fat_image(const uint8_t* data, std::size_t size, FatVolume& volume, std::string& error);

// The entries of the root directory (`first_cluster` 0) or of the sub-directory that starts
// at `first_cluster`, without ".", "..", deleted entries, long-name parts and the volume label,
// in the order the directory holds them. `where` names the directory in error texts.
bool read_fat_directory(const FatVolume& volume, uint32_t first_cluster, const std::string& where,
                        std::vector<FatEntry>& entries, std::string& error);

// Hands the file's bytes to `sink` in pieces of at most one cluster, in order, up to its size.
// A damaged chain ends the reading at the damage with false; a sink returning false ends it
// too (with false and `error` left as the sink set it).
using FatSink = std::function<bool(const uint8_t* data, std::size_t size)>;
bool read_fat_file(const FatVolume& volume, const FatEntry& file, const std::string& where,
                   const FatSink& sink, std::string& error);

// Every entry below the root, each directory's entries after the directory itself, with every
// chain checked to its end: the proof that each file can be read whole. Directories deeper than
// DOS paths reach (32 levels) are refused.
bool read_fat_tree(const FatVolume& volume, std::vector<FatTreeEntry>& tree, std::string& error);

}  // namespace wf
