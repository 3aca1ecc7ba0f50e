// Buffered reading of the archive: positioned reads in blocks that start at multiples of
// 2048 bytes, and the variable-length fields behind the headers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "unzip/extraction_state.h"

namespace wf {

// Opens an archive for reading through the platform layer; nullptr when it cannot be opened.
std::unique_ptr<ArchiveStream> open_archive_file(const std::string& dos_path);

enum class SeekResult { ok, negative_position, failed_read };

// Positions the input at an archive-relative offset (`offset_shift` is added).
SeekResult seek_archive(ExtractionState& state, int64_t offset);
// Positions the input at a position in the file.
SeekResult seek_file_position(ExtractionState& state, int64_t position);

// read_archive_bytes where the buffer runs out: reads on through the archive's next blocks.
std::size_t read_archive_bytes_on(ExtractionState& state, uint8_t* destination, std::size_t count);

// Copies `count` bytes from the input position; fewer only at the end of the file. Inline: the
// headers' fixed parts are read so, a few bytes each, mostly from the buffer.
inline std::size_t read_archive_bytes(ExtractionState& state, uint8_t* destination,
                                      std::size_t count) {
    if (count > state.input_unread) return read_archive_bytes_on(state, destination, count);
    std::memcpy(destination, state.input.data() + state.input_position, count);
    state.input_position += count;
    state.input_unread -= count;
    return count;
}

enum class FieldUse { skip, name, extra_field };

// read_header_field for a field of at least one byte.
int read_header_bytes(ExtractionState& state, uint16_t length, FieldUse use);

// Reads or skips a header field of `length` bytes. A name goes to `state.header_name` as
// stored, an extra field to `state.extra`. Answers 0, 3 or 51. Inline: most fields of most
// headers are empty.
inline int read_header_field(ExtractionState& state, uint16_t length, FieldUse use) {
    if (length != 0) return read_header_bytes(state, length, use);
    // An empty field is empty: the name of the member read before must not stand in.
    if (use == FieldUse::name) state.header_name.clear();
    if (use == FieldUse::extra_field) state.extra.clear();
    return 0;
}

// Makes `state.name` of the header's name read last, with the header's flags and the extra
// field beside it: its DOS form (a Unicode name spelled in code page 437), cut at a zero byte
// and at 79 characters, letters lower-cased when `lower_case`. Answers 0 or 1 (the name was
// truncated, with its warning).
int settle_member_name(ExtractionState& state, uint16_t flags, bool lower_case);

}  // namespace wf
