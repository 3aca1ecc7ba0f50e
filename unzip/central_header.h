// The central directory's header of a member: its fields behind the signature, and the DOS
// attributes they give the member.
#pragma once

#include <cstdint>

#include "unzip/extraction_state.h"

namespace wf {

// The central header's fields behind its signature.
struct CentralHeader {
    uint8_t version_made = 0;
    uint8_t host_system = 0;
    uint8_t version_needed = 0;
    uint8_t version_host = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;  // MS-DOS packed
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
    uint16_t name_length = 0;
    uint16_t extra_length = 0;
    uint16_t comment_length = 0;
    uint32_t external_attributes = 0;
    uint32_t local_header_offset = 0;
};
CentralHeader parse_central_header(const uint8_t* bytes);  // the 42 bytes behind the signature

// The member's DOS attributes: the external attributes' low 16 bits from MS-DOS and OS/2
// hosts, the archive bit for the others.
void set_dos_attributes(const CentralHeader& header, MemberInfo& info);

}  // namespace wf
