#include "unzip/member_spans.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "unzip/archive_input.h"
#include "unzip/central_header.h"
#include "unzip/zip64.h"

namespace wf {

namespace {

constexpr uint8_t kCentralSignature[4] = {0x50, 0x4B, 0x01, 0x02};
constexpr uint8_t kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::size_t kLocalHeaderSize = 30;
constexpr uint16_t kDataDescriptorFlag = 0x0008;
constexpr uint32_t kSaturated = 0xFFFFFFFF;

// Bytes [start, end) of the file. While the directory is read, `end` holds the member's
// compressed size as the central directory states it.
struct Span {
    uint64_t start = 0;
    uint64_t end = 0;
};

// Reads the next central header and its fields; false when the walk would stop here. `span`
// gets the member's local header position (a negative one is left out) and its compressed
// size.
bool read_entry(ExtractionState& state, Span& span, bool& usable) {
    uint8_t signature[4] = {};
    if (read_archive_bytes(state, signature, 4) == 0 ||
        std::memcmp(signature, kCentralSignature, 4) != 0)
        return false;
    uint8_t fixed[42] = {};
    if (read_archive_bytes(state, fixed, sizeof fixed) == 0) return false;
    const CentralHeader header = parse_central_header(fixed);
    // Only wrenfold-unzip reads the ZIP64 extra field's sizes and offsets.
    const FieldUse extra = state.tool != nullptr ? FieldUse::extra_field : FieldUse::skip;
    if (read_header_field(state, header.name_length, FieldUse::skip) > 1 ||
        read_header_field(state, header.extra_length, extra) > 1)
        return false;
    MemberSizes sizes{header.compressed_size, header.uncompressed_size, header.local_header_offset};
    if (state.tool != nullptr) sizes = member_sizes(state, header);
    const int64_t position = static_cast<int64_t>(sizes.local_header_offset) + state.offset_shift;
    usable = position >= 0;
    span = {static_cast<uint64_t>(position), sizes.compressed};
    return read_header_field(state, header.comment_length, FieldUse::skip) <= 1;
}

// The entries of the central directory, as the walk reads them.
std::vector<Span> read_entries(ExtractionState& state) {
    std::vector<Span> spans;
    for (uint64_t remaining = state.end.total_entries; remaining > 0; --remaining) {
        Span span;
        bool usable = false;
        const bool more = read_entry(state, span, usable);
        if (usable) spans.push_back(span);
        if (!more) break;
    }
    return spans;
}

// The local header at a file position: from the input buffer, through it when the next
// header is near (members are mostly small), else read on its own.
bool read_local_header(ExtractionState& state, uint64_t position, bool next_is_near,
                       uint8_t* bytes) {
    const uint64_t buffered = state.input_file_position;
    if (position >= buffered && position + kLocalHeaderSize <= buffered + state.input_held) {
        std::memcpy(bytes, state.input.data() + (position - buffered), kLocalHeaderSize);
        return true;
    }
    if (next_is_near)
        return seek_file_position(state, static_cast<int64_t>(position)) == SeekResult::ok &&
               read_archive_bytes(state, bytes, kLocalHeaderSize) == kLocalHeaderSize;
    return state.archive->seek(position) &&
           state.archive->read(bytes, kLocalHeaderSize) == kLocalHeaderSize;
}

// The bytes of the member's data the extraction reads, as it decides them from the local
// header and the central directory's size.
uint64_t data_size(const ExtractionState& state, const uint8_t* local, uint64_t central_size) {
    const bool descriptor = (get_le16(local + 6) & kDataDescriptorFlag) != 0;
    const uint32_t local_size = get_le32(local + 18);
    if (state.tool != nullptr)
        return descriptor || local_size == kSaturated ? central_size : local_size;
    const auto size = static_cast<uint32_t>(descriptor ? central_size : local_size);
    return size > INT32_MAX ? 0 : size;  // counted as signed: nothing is read
}

}  // namespace

bool members_overlap(ExtractionState& state, int64_t directory_end) {
    const auto directory_start =
        static_cast<int64_t>(state.input_file_position + state.input_position);
    std::vector<Span> spans = read_entries(state);
    const auto by_start = [](const Span& a, const Span& b) { return a.start < b.start; };
    // Archivers write the directory in the members' order: mostly there is nothing to sort.
    if (!std::is_sorted(spans.begin(), spans.end(), by_start))
        std::sort(spans.begin(), spans.end(), by_start);
    uint64_t covered = 0;  // the end of the spans so far
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const uint64_t start = spans[i].start;
        const bool next_is_near =
            i + 1 < spans.size() && spans[i + 1].start - start < state.input.size() / 2;
        uint8_t local[kLocalHeaderSize] = {};
        // A missing local header is the walk's to report; nothing of it is extracted.
        if (!read_local_header(state, start, next_is_near, local) ||
            std::memcmp(local, kLocalSignature, 4) != 0)
            continue;
        const uint64_t header_end =
            start + kLocalHeaderSize + get_le16(local + 26) + get_le16(local + 28);
        const uint64_t size = data_size(state, local, spans[i].end);
        const uint64_t end = size > UINT64_MAX - header_end ? UINT64_MAX : header_end + size;
        if (start < covered) return true;
        if (static_cast<int64_t>(start) < directory_end &&
            end > static_cast<uint64_t>(directory_start))
            return true;
        covered = end;
    }
    return false;
}

}  // namespace wf
