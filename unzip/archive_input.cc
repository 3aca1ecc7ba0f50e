/*
 * Serves the archive's bytes through a block buffer in the shared extraction state.
 * `input_file_position` is the file offset of the buffer's first byte, `input_position` the index
 * of the next byte to hand out, and `input_unread` the number left after it. Seeks set all three
 * so that index and unread bytes add up to `input_held`; reads and skips then move the last two by
 * equal amounts in opposite directions. Header fields are consumed in sequence from there, and a
 * member's name is settled only after its name and extra field have been read.
 */
#include "unzip/archive_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "dos/files.h"
#include "unzip/member_names.h"
#include "unzip/zip_result.h"

namespace wf {

namespace {

class FileArchive : public ArchiveStream {
  public:
    // Binary, because positions are byte offsets and the archive's bytes have to arrive unchanged.
    bool open(const std::string& dos_path) {
        return file_.open(dos_path, FileMode::Read, Translation::Binary) == 0;
    }
    // The input is refilled from where the last read ended, mostly: that takes no seek.
    bool seek(uint64_t position) override {
        if (position == position_) return true;
        // Unknown until the seek succeeds: after a failed one, the old offset must not satisfy a
        // later call without moving the file.
        position_ = kUnknown;
        if (position > INT64_MAX || file_.seek(static_cast<long>(position), SEEK_SET) < 0)
            return false;
        position_ = position;
        return true;
    }
    std::size_t read(uint8_t* destination, std::size_t count) override {
        long n = file_.read(destination, count);
        if (n <= 0) {
            // At the end of the file or on an error the offset is no longer relied on, so the next
            // seek goes to the file.
            position_ = kUnknown;
            return 0;
        }
        position_ += static_cast<uint64_t>(n);
        return static_cast<std::size_t>(n);
    }

  private:
    // No offset that seek() stores after moving the file equals this, since positions above
    // INT64_MAX are refused there.
    static constexpr uint64_t kUnknown = ~uint64_t{0};
    File file_;
    uint64_t position_ = 0;  // the file's offset, where the next read starts
};

}  // namespace

std::unique_ptr<ArchiveStream> open_archive_file(const std::string& dos_path) {
    auto archive = std::make_unique<FileArchive>();
    if (!archive->open(dos_path)) return nullptr;
    return archive;
}

SeekResult seek_file_position(ExtractionState& state, int64_t position) {
    if (position < 0) return SeekResult::negative_position;
    const auto buffered = static_cast<int64_t>(state.input_file_position);
    // With 2048-byte blocks, position 5000 gives block start 4096, and the byte wanted is at index
    // 904.
    int64_t block_start = position - position % static_cast<int64_t>(kArchiveBlockSize);
    // No read is needed when the position's block starts where the buffer does, or when the byte
    // is among those held. The second test also covers a buffer that starts off a block boundary,
    // as it can once the branch below has moved `input_file_position` to the position itself.
    if (block_start == buffered ||
        (position >= buffered && position < buffered + static_cast<int64_t>(state.input_held))) {
        std::size_t offset = static_cast<std::size_t>(position - buffered);
        if (offset > state.input_held) {
            // Past the bytes the block had: the next refill reads from there.
            state.input_file_position = static_cast<uint64_t>(position);
            state.input_held = 0;
            offset = 0;
        }
        // An offset equal to `input_held` is valid: nothing is unread then, and the next read
        // refills.
        state.input_position = offset;
        state.input_unread = state.input_held - offset;
        return SeekResult::ok;
    }
    // Past 4 GiB only in a ZIP64 archive, which only wrenfold-unzip reads.
    if ((state.tool == nullptr && block_start > UINT32_MAX) ||
        !state.archive->seek(static_cast<uint64_t>(block_start)))
        return SeekResult::failed_read;
    state.input_file_position = static_cast<uint64_t>(block_start);
    state.input_held = state.archive->read(state.input.data(), state.input.size() - 4);
    std::size_t offset = static_cast<std::size_t>(position - block_start);
    // A block at the end of the file can be short. The clamp keeps the unsigned subtraction below
    // from wrapping; only a read of no bytes counts as a failure.
    state.input_position = std::min(offset, state.input_held);
    state.input_unread = state.input_held - state.input_position;
    return state.input_held == 0 ? SeekResult::failed_read : SeekResult::ok;
}

// A sum below zero comes back as negative_position, which callers can tell from a failed read.
SeekResult seek_archive(ExtractionState& state, int64_t offset) {
    return seek_file_position(state, offset + state.offset_shift);
}

// With 10 bytes unread and 30 asked for, this copies 10, refills, and copies 20 more. A failed
// refill ends the loop, so callers must compare the result with `count`.
std::size_t read_archive_bytes_on(ExtractionState& state, uint8_t* destination, std::size_t count) {
    std::size_t copied = 0;
    while (copied < count) {
        if (state.input_unread == 0 && !refill_input(state)) break;
        std::size_t piece = std::min(count - copied, state.input_unread);
        std::memcpy(destination + copied, state.input.data() + state.input_position, piece);
        state.input_position += piece;
        state.input_unread -= piece;
        copied += piece;
    }
    return copied;
}

namespace {

int skip_bytes(ExtractionState& state, std::size_t length) {
    // Within the buffer (short of its end, where a seek reads the next block) without a seek.
    if (length < state.input_unread) {
        state.input_position += length;
        state.input_unread -= length;
        return 0;
    }
    // The file offset of the next unread byte, which the skip is counted from.
    const auto here = static_cast<int64_t>(state.input_file_position + state.input_position);
    switch (seek_file_position(state, here + static_cast<int64_t>(length))) {
        case SeekResult::ok:
            return 0;
        case SeekResult::negative_position:
            return static_cast<int>(ZipResult::severe_error);
        case SeekResult::failed_read:
            break;
    }
    return static_cast<int>(ZipResult::unexpected_end);
}

int read_name(ExtractionState& state, uint16_t length) {
    state.header_name.resize(length);
    const std::size_t got =
        read_archive_bytes(state, reinterpret_cast<uint8_t*>(state.header_name.data()), length);
    // A name cut off by the end of the file is what there is of it.
    state.header_name.resize(got);
    return got == 0 ? static_cast<int>(ZipResult::unexpected_end) : 0;
}

int read_extra_field(ExtractionState& state, uint16_t length) {
    // The previous member's field is dropped before the new one is allocated, so that both need
    // not be in memory together.
    state.extra.clear();
    state.extra.shrink_to_fit();
    try {
        state.extra.resize(length);
    } catch (const std::bad_alloc&) {
        state.output->print(
            format_text("warning:  extra field too long (%d).  Ignoring...\n", int{length}));
        // The field's bytes still have to be passed over, or the next header read would start
        // inside them. `state.extra` stays empty.
        return skip_bytes(state, length);
    }
    if (read_archive_bytes(state, state.extra.data(), length) == 0)
        return static_cast<int>(ZipResult::unexpected_end);
    return 0;
}

}  // namespace

int read_header_bytes(ExtractionState& state, uint16_t length, FieldUse use) {
    switch (use) {
        case FieldUse::skip:
            return skip_bytes(state, length);
        case FieldUse::name:
            return read_name(state, length);
        case FieldUse::extra_field:
            return read_extra_field(state, length);
    }
    return 0;
}

int settle_member_name(ExtractionState& state, uint16_t flags, bool lower_case) {
    // Made in place, then cut: no copy of the name a member.
    std::string& name = state.name;
    const DosNameForm form = dos_member_name(state.header_name, flags, state.extra, name);
    state.name_has_no_spelling = form == DosNameForm::no_spelling;
    // The name ends at its first zero byte, as a C string would.
    const std::size_t end = name.find('\0');
    // wrenfold-unzip takes names of any length.
    const bool truncated = name.size() >= kNameCapacity && state.tool == nullptr;
    if (truncated) state.output->print("warning:  filename too long--truncating.\n");
    const std::size_t kept =
        state.tool != nullptr ? name.size() : std::min(name.size(), kNameCapacity - 1);
    name.resize(std::min(end, kept));
    if (lower_case) {
        // Only ASCII letters change; the accented letters of code page 437 keep their bytes.
        for (char& c : state.name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!truncated) return 0;
    state.output->print(format_text("[ %s ]\n", state.name.c_str()));
    return static_cast<int>(ZipResult::warning);
}

}  // namespace wf
