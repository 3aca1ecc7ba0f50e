// The members of a ZIP archive that holds a set of disks, read with the project's own ZIP
// engine: the central directory listed, one member decoded into memory by its method, its CRC
// checked. Disk sets come as a ZIP of disk images or of one folder per disk.
//
// Archives are untrusted input: a central directory of at most 16 MB, every header inside the
// archive, a member decoded only up to the limit its caller gives, encrypted and multi-disk
// archives refused. Failures return false with a one-line text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disks/fat_image.h"

namespace wf {

struct ZipMember {
    std::string name;  // as stored ('/' separates), in the archive's code page
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t dos_time = 0;
    uint16_t dos_date = 0;
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t size = 0;
    uint32_t local_offset = 0;
    uint32_t external_attributes = 0;
    bool is_directory() const { return !name.empty() && name.back() == '/'; }
};

// Whether the bytes begin as a ZIP archive does (a local header or an empty archive's end).
bool looks_like_zip_archive(const ImageBytes& bytes);

// The members of the archive in central directory order.
bool list_zip_members(const ImageBytes& archive, std::vector<ZipMember>& members,
                      std::string& error);

// Decodes one member whole into `data`; a member larger than `limit` is refused before it is
// read.
bool read_zip_member(const ImageBytes& archive, const ZipMember& member, uint64_t limit,
                     std::vector<uint8_t>& data, std::string& error);

}  // namespace wf
