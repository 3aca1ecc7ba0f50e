/*
 * Decodes the fixed part of a central directory header from raw little-endian bytes and derives a
 * member's DOS attributes from the result.
 */
#include "unzip/central_header.h"

namespace wf {

void set_dos_attributes(const CentralHeader& header, MemberInfo& info) {
    bool dos_attributes = header.host_system == 0 || header.host_system == 6;
    // External attributes 0x81A40010 give 0x0010 for host 0 or 6, but 0x20 for host 3, whose value
    // is not consulted.
    info.dos_attributes =
        dos_attributes ? static_cast<uint16_t>(header.external_attributes & 0xFFFF) : 0x20;
}

CentralHeader parse_central_header(const uint8_t* bytes) {
    CentralHeader header;
    header.version_made = bytes[0];
    header.host_system = bytes[1];
    header.version_needed = bytes[2];
    header.version_host = bytes[3];
    header.flags = get_le16(bytes + 4);
    header.method = get_le16(bytes + 6);
    header.time = get_le16(bytes + 8);
    header.date = get_le16(bytes + 10);
    header.crc = get_le32(bytes + 12);
    header.compressed_size = get_le32(bytes + 16);
    header.uncompressed_size = get_le32(bytes + 20);
    header.name_length = get_le16(bytes + 24);
    header.extra_length = get_le16(bytes + 26);
    header.comment_length = get_le16(bytes + 28);
    // Bytes 30 to 33 are passed over. The last field ends at byte 41, so the caller must supply
    // all 42.
    header.external_attributes = get_le32(bytes + 34);
    header.local_header_offset = get_le32(bytes + 38);
    return header;
}

}  // namespace wf
