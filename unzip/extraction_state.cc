#include "unzip/extraction_state.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "unzip/ordered_output.h"
#include "unzip/zip_result.h"

namespace wf {

bool allocate_buffers(ExtractionState& state) {
    try {
        state.input.assign(kInputBufferSize + 4, 0);
        state.output_buffer.assign(kOutputBlockSize + 1, 0);
        state.work = std::make_unique<WorkArea>();
        state.names_made.assign(kNamesMadeBits / 64, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// The path's three bits among the paths made, in one word: with one bit a path, about one
// member in a hundred of a 20,000-member archive met a bit another path had set and went the
// slow way (look-ups, a listing read, a temporary name); with three, a few in the whole archive.
// The hash (FNV-1a) is of the path a-z lower-cased, as names are compared on the output drive,
// taken without a copy.
struct NameBits {
    std::size_t word;
    uint64_t mask;
};

NameBits name_made_bits(const std::string& path) {
    uint64_t hash = 14695981039346656037u;
    for (char c : path) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
    // Mixed (the finish of MurmurHash3), so that every bit taken below depends on every byte.
    hash = (hash ^ hash >> 33) * 0xFF51AFD7ED558CCDu;
    hash = (hash ^ hash >> 33) * 0xC4CEB9FE1A85EC53u;
    hash ^= hash >> 33;
    const auto word = static_cast<std::size_t>(hash >> 12) % (kNamesMadeBits / 64);
    return {word, uint64_t{1} << (hash & 63) | uint64_t{1} << (hash >> 6 & 63) |
                      uint64_t{1} << (hash >> 56 & 63)};
}

}  // namespace

const ResolvedDirectory* untouched_path_directory(const ExtractionState& state,
                                                  const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || state.names_made.empty()) return nullptr;
    auto made = state.made_directories.find(std::string_view(path).substr(0, slash));
    if (made == state.made_directories.end()) return nullptr;
    const NameBits bits = name_made_bits(path);
    if ((state.names_made[bits.word] & bits.mask) == bits.mask) return nullptr;
    return &made->second;
}

void note_path_made(ExtractionState& state, const std::string& path) {
    if (state.names_made.empty()) return;
    const NameBits bits = name_made_bits(path);
    state.names_made[bits.word] |= bits.mask;
}

void settle_handed_over(ExtractionState& state) {
    if (state.ordered != nullptr) state.ordered->settle(true);
}

void start_member_output(ExtractionState& state) {
    state.output_count = 0;
    state.output_written_ahead = 0;
    state.bytes_passed_on = 0;
    state.running_crc = 0xFFFFFFFF;
    state.disk_full = DiskFullState::none;
    state.first_pass = true;
}

bool refill_input(ExtractionState& state) {
    state.input_file_position += state.input_held;
    state.input_held = 0;
    if (state.archive->seek(state.input_file_position))
        state.input_held = state.archive->read(state.input.data(), state.input.size() - 4);
    if (state.decrypting) decrypt_input(state, 0);
    state.input_position = 0;
    state.input_unread = state.input_held;
    return state.input_held != 0;
}

void decrypt_input(ExtractionState& state, std::size_t from) {
    if (from >= state.input_held) return;
    const std::size_t count =
        static_cast<std::size_t>(std::min<uint64_t>(state.input_held - from, state.encrypted_left));
    decrypt_bytes(state.keys, state.input.data() + from, count);
    state.encrypted_left -= count;
}

namespace {

// The write-error question; only an answer starting with a lower-case "y" goes on.
void ask_after_write_error(ExtractionState& state) {
    state.output->print(
        format_text("\n%s:  write error (disk full?).  Continue? (y/n/^C) ", state.name.c_str()));
    std::string answer = state.output->read_answer(8);
    state.disk_full =
        !answer.empty() && answer[0] == 'y' ? DiskFullState::go_on : DiskFullState::stop;
}

// Writes whole output blocks straight from `data` in one call, with the same CRC, counts and
// question as writing them one block at a time. The output buffer is empty. The `tail` bytes
// behind the blocks, the member's last, go out in the same call; they are still passed on as
// the last block, buffered and CRC-checked at the final flush, which writes what of them did
// not go out here (and meets any write error there, as writing them only then would).
void write_blocks(ExtractionState& state, const uint8_t* data, std::size_t length,
                  std::size_t tail) {
    if (state.disk_full != DiskFullState::none) {
        state.bytes_passed_on += (length);
        return;
    }
    uint32_t crc_before = state.running_crc;
    state.running_crc = update_crc(state.running_crc, data, length);
    if (!state.output_file) {
        state.bytes_passed_on += (length);
        return;
    }
    std::size_t written = state.output_file->write(data, length + tail);
    if (written >= length) {
        state.bytes_passed_on += (length);
        state.output_written_ahead = written - length;
        return;
    }
    // The block that came up short was CRC-checked; the blocks behind it are only counted.
    std::size_t whole = written / kOutputBlockSize * kOutputBlockSize;
    state.running_crc = update_crc(crc_before, data, whole + kOutputBlockSize);
    state.bytes_passed_on += (length - kOutputBlockSize);
    ask_after_write_error(state);
}

}  // namespace

void pass_to_output(ExtractionState& state, const uint8_t* data, std::size_t count) {
    if (state.output != nullptr)
        state.output->data_progress(state.bytes_passed_on, state.local.uncompressed_size);
    while (count > 0) {
        if (state.output_count == 0 && count >= kOutputBlockSize) {
            std::size_t whole = count / kOutputBlockSize * kOutputBlockSize;
            bool member_end = state.bytes_passed_on + count == state.local.uncompressed_size;
            write_blocks(state, data, whole, member_end ? count - whole : 0);
            data += whole;
            count -= whole;
            continue;
        }
        std::size_t piece = std::min(count, kOutputBlockSize - state.output_count);
        std::memcpy(state.output_buffer.data() + state.output_count, data, piece);
        state.output_count += piece;
        data += piece;
        count -= piece;
        if (state.output_count == kOutputBlockSize) flush_output(state);
    }
}

void flush_window(ExtractionState& state, std::size_t count) {
    pass_to_output(state, state.work->window, count);
}

int flush_output(ExtractionState& state) {
    std::size_t count = state.output_count;
    std::size_t ahead = state.output_written_ahead;
    state.output_count = 0;
    state.output_written_ahead = 0;
    if (state.disk_full != DiskFullState::none) {
        state.bytes_passed_on += (count);
        return static_cast<int>(ZipResult::output_error);
    }
    if (count == 0) return 0;
    state.running_crc = update_crc(state.running_crc, state.output_buffer.data(), count);
    std::size_t written = count;
    if (state.output_file && ahead < count)
        written =
            ahead + state.output_file->write(state.output_buffer.data() + ahead, count - ahead);
    if (written < count) {
        ask_after_write_error(state);
        return static_cast<int>(ZipResult::output_error);
    }
    state.bytes_passed_on += (count);
    return 0;
}

}  // namespace wf
