// A read-only reader of ISO 9660 CD-ROM images: the primary volume descriptor and the directory
// tree with the level-1 names a DOS CD-ROM driver shows ("README.TXT" for "README.TXT;1").
// Joliet and Rock Ridge names are not read: a DOS program sees the primary tree only.
//
// Images are untrusted input. A volume is at most 900 MB (a CD-ROM), directories nest at most
// eight levels as the format allows, each directory is read once (one that appears twice in the
// tree is refused), the tree holds at most 65536 entries, and every extent lies inside the
// image; so walking an image costs time linear in its directories and a few MB at most.
// Failures return false with a one-line text naming the fault and where it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disks/fat_image.h"

namespace wf {

struct IsoVolume {
    std::string label;  // the volume identifier, blanks cut
    uint32_t block_bytes = 2048;
    uint64_t root_offset = 0;
    uint32_t root_bytes = 0;
    std::unique_ptr<ImageBytes> bytes;
};

// An entry of the tree: `path` is its DOS path below the root ("SUB\FILE.TXT").
struct IsoEntry {
    std::string path;
    bool directory = false;
    uint64_t offset = 0;  // of its data in the image
    uint32_t size = 0;
    uint16_t dos_date = 0;  // of its recording
    uint16_t dos_time = 0;
};

// Whether the bytes hold an ISO 9660 volume descriptor where one begins (byte 32769).
bool looks_like_iso_image(const ImageBytes& bytes);

// Opens an image: a host file or a copy of `size` bytes.
bool open_iso_image(const std::string& host_path, IsoVolume& volume, std::string& error);
bool open_iso_image(const uint8_t* data, std::size_t size, IsoVolume& volume, std::string& error);

// Every entry below the root, each directory's entries after the directory itself.
bool read_iso_tree(const IsoVolume& volume, std::vector<IsoEntry>& tree, std::string& error);

// Hands the file's bytes to `sink` in pieces of at most 32 KB, in order.
bool read_iso_file(const IsoVolume& volume, const IsoEntry& file, const FatSink& sink,
                   std::string& error);

}  // namespace wf
