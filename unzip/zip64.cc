/*
 * Adapts the 32-bit end record and central headers to ZIP64 archives. The archive walk calls
 * read_zip64_end once, after parsing the ordinary end record and before checking disk numbers and
 * offsets, so those checks see the replaced values in state.end. For each listed member,
 * listed_member then takes its sizes from member_sizes, which reads state.extra; that buffer and
 * state.header_name must still hold the same member's fields.
 */
#include "unzip/zip64.h"

#include <cstring>

#include "unzip/archive_input.h"
#include "unzip/member_names.h"
#include "unzip/zip_result.h"

namespace wf {

namespace {

constexpr uint8_t kLocatorSignature[4] = {0x50, 0x4B, 0x06, 0x07};
constexpr uint8_t kZip64EndSignature[4] = {0x50, 0x4B, 0x06, 0x06};
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr uint16_t kExtendedInformationTag = 0x0001;
constexpr uint16_t kAesMethod = 99;

// Reads `count` bytes at a file position; false when they are not all there.
bool read_at(ExtractionState& state, int64_t position, uint8_t* bytes, std::size_t count) {
    // The sign test comes first, so a locator position below zero (end record within the first 20
    // bytes) or a 64-bit offset that turns negative in the cast counts as not found.
    return position >= 0 && seek_file_position(state, position) == SeekResult::ok &&
           read_archive_bytes(state, bytes, count) == count;
}

bool leans_on_zip64(const EndRecord& end) {
    return end.total_entries == 0xFFFF || end.central_size == 0xFFFFFFFF ||
           end.central_offset == 0xFFFFFFFF || end.this_disk == 0xFFFF;
}

uint64_t get_le64_at(const uint8_t* p) {
    // Each half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return uint64_t{get_le32(p)} | uint64_t{get_le32(p + 4)} << 32;
}

}  // namespace

bool is_zip64_end_signature(const uint8_t* bytes) {
    return std::memcmp(bytes, kZip64EndSignature, 4) == 0;
}

int read_zip64_end(ExtractionState& state, int64_t& end_position) {
    uint8_t locator[kLocatorSize] = {};
    const int64_t locator_position = end_position - static_cast<int64_t>(kLocatorSize);
    if (!read_at(state, locator_position, locator, kLocatorSize) ||
        std::memcmp(locator, kLocatorSignature, 4) != 0)
        return 0;
    if (state.tool == nullptr) {
        // Saturated fields matter only once a locator was found; a locator whose end record has no
        // saturated field is ignored here.
        if (!leans_on_zip64(state.end)) return 0;
        state.output->print(kZip64Refusal);
        return static_cast<int>(ZipResult::archive_error);
    }
    // The locator's offset is archive-relative; with bytes in front of the archive the record
    // is found just before the locator instead.
    uint8_t record[kZip64EndSize] = {};
    auto position = static_cast<int64_t>(get_le64_at(locator + 8));
    if (!read_at(state, position, record, kZip64EndSize) ||
        std::memcmp(record, kZip64EndSignature, 4) != 0) {
        position = locator_position - static_cast<int64_t>(kZip64EndSize);
        if (!read_at(state, position, record, kZip64EndSize) ||
            std::memcmp(record, kZip64EndSignature, 4) != 0)
            return 0;  // a stray locator: the end record stands as it is
    }
    EndRecord& end = state.end;
    end.this_disk = static_cast<uint16_t>(get_le32(record + 16));
    end.central_disk = static_cast<uint16_t>(get_le32(record + 20));
    end.total_entries = get_le64_at(record + 32);
    end.central_size = get_le64_at(record + 40);
    end.central_offset = get_le64_at(record + 48);
    // The caller subtracts central offset and size from this position to find bytes in front of
    // the archive, so it must be where the record was really found, not the offset the locator
    // gave.
    end_position = position;
    return 0;
}

MemberSizes member_sizes(const ExtractionState& state, const CentralHeader& header) {
    MemberSizes sizes{header.compressed_size, header.uncompressed_size, header.local_header_offset};
    const std::vector<uint8_t>& extra = state.extra;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const uint16_t tag = get_le16(extra.data() + at);
        const std::size_t length = get_le16(extra.data() + at + 2);
        const std::size_t data = at + 4;
        // A field claiming more bytes than remain ends the walk, leaving the header's values in
        // place.
        if (data + length > extra.size()) break;
        if (tag == kExtendedInformationTag) {
            // The fields are there only for the saturated ones, in this order.
            std::size_t field = data;
            for (uint64_t* value :
                 {&sizes.uncompressed, &sizes.compressed, &sizes.local_header_offset}) {
                // An unsaturated value takes no space in the field, so `field` stays put: with
                // only the compressed size and offset saturated, they are at bytes 0 and 8 of the
                // data.
                if (*value != 0xFFFFFFFF) continue;
                // In a field cut short, the values not reached stay 0xFFFFFFFF.
                if (field + 8 > data + length) break;
                *value = get_le64_at(extra.data() + field);
                field += 8;
            }
            break;
        }
        at = data + length;
    }
    return sizes;
}

ListedMember listed_member(const ExtractionState& state, const CentralHeader& header) {
    const MemberSizes sizes = member_sizes(state, header);
    ListedMember member;
    member.name = member_name_utf8(state.header_name, header.flags, state.extra);
    member.method = header.method;
    member.flags = header.flags;
    member.time = header.time;
    member.date = header.date;
    member.crc = header.crc;
    member.compressed_size = sizes.compressed;
    member.uncompressed_size = sizes.uncompressed;
    member.host_system = header.host_system;
    member.aes = header.method == kAesMethod;
    return member;
}

}  // namespace wf
