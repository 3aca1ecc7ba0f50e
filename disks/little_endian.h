// The little-endian fields of the disk formats (FAT boot sectors and directories, ISO 9660's
// both-endian numbers, ZIP headers).
#pragma once

#include <cstdint>

namespace wf {

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace wf
