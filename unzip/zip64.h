// ZIP64, for wrenfold-unzip: the ZIP64 end record behind its locator (more than 65,535
// members, a central directory past 4 GiB), the extended information extra field of the
// central headers (sizes and offsets over 4 GiB), and the installer's refusal of both.
#pragma once

#include <cstdint>

#include "unzip/central_header.h"
#include "unzip/extraction_state.h"

namespace wf {

// The line before the archive error that ends a ZIP64 archive in the installer.
inline constexpr const char* kZip64Refusal =
    "error:  zipfile is a ZIP64 archive (over 65,535 members or 4 GiB), not supported here\n";

// Looks for the ZIP64 end locator just before the end record at `end_position`. With the
// tool's extension its end record's values replace the end record's and `end_position`
// becomes its position (where the central directory ends); without, an archive whose end
// record leans on it is refused. 0, or the archive error after the refusal's line.
int read_zip64_end(ExtractionState& state, int64_t& end_position);

// Whether the four bytes begin a ZIP64 end record.
bool is_zip64_end_signature(const uint8_t* bytes);

// The member's sizes and local header offset, from the extended information extra field in
// `state.extra` where the central header's fields are saturated.
struct MemberSizes {
    uint64_t compressed = 0;
    uint64_t uncompressed = 0;
    uint64_t local_header_offset = 0;
};
MemberSizes member_sizes(const ExtractionState& state, const CentralHeader& header);

// The member whose central header and fields were just read, for a listing.
ListedMember listed_member(const ExtractionState& state, const CentralHeader& header);

}  // namespace wf
