#include "app/unzip_methods.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace wf {

namespace {

constexpr uint16_t kBzip2 = 12;
constexpr uint16_t kLzma = 14;
constexpr uint16_t kZstandard = 93;
constexpr uint16_t kXz = 95;
constexpr std::size_t kOutputPiece = 65536;

// One call of a library's decoder over `input`, making at most `room` bytes at `output`.
struct Step {
    const uint8_t* input;
    std::size_t input_size;
    std::size_t used = 0;  // input bytes taken
    uint8_t* output;
    std::size_t room;
    std::size_t made = 0;
    bool input_ends = false;  // the member has no bytes beyond `input`
};
enum class StepEnd { more, finished, failed };

// Feeds the member's bytes to `decode` and passes on what it makes, until the stream ends or
// fails, the member's bytes are used up with nothing more coming, or a write error stops it.
template <typename Decode>
void drive(ExtractionState& state, Decode decode) {
    std::vector<uint8_t> output(kOutputPiece);
    for (;;) {
        if (state.input_unread == 0 && state.remaining_compressed > 0 && !refill_input(state))
            state.remaining_compressed = 0;
        const auto left = static_cast<std::size_t>(
            std::min<int64_t>(std::max<int64_t>(state.remaining_compressed, 0),
                              static_cast<int64_t>(state.input_unread)));
        Step step{state.input.data() + state.input_position, left, 0, output.data(), output.size()};
        step.input_ends = static_cast<int64_t>(left) == state.remaining_compressed;
        const StepEnd end = decode(step);
        state.input_position += step.used;
        state.input_unread -= step.used;
        state.remaining_compressed -= static_cast<int64_t>(step.used);
        pass_to_output(state, output.data(), step.made);
        if (end != StepEnd::more || state.disk_full != DiskFullState::none) return;
        if (step.used == 0 && step.made == 0 && step.input_ends) return;  // no progress
    }
}

void decode_bzip2(ExtractionState& state) {
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return;
    drive(state, [&stream](Step& step) {
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(step.input));
        stream.avail_in = static_cast<unsigned>(step.input_size);
        stream.next_out = reinterpret_cast<char*>(step.output);
        stream.avail_out = static_cast<unsigned>(step.room);
        const int result = BZ2_bzDecompress(&stream);
        step.used = step.input_size - stream.avail_in;
        step.made = step.room - stream.avail_out;
        if (result == BZ_STREAM_END) return StepEnd::finished;
        return result == BZ_OK ? StepEnd::more : StepEnd::failed;
    });
    BZ2_bzDecompressEnd(&stream);
}

// liblzma's decoders, one stream each.
void decode_with_lzma(ExtractionState& state, lzma_stream& stream) {
    drive(state, [&stream](Step& step) {
        stream.next_in = step.input;
        stream.avail_in = step.input_size;
        stream.next_out = step.output;
        stream.avail_out = step.room;
        const lzma_ret result = lzma_code(&stream, step.input_ends ? LZMA_FINISH : LZMA_RUN);
        step.used = step.input_size - stream.avail_in;
        step.made = step.room - stream.avail_out;
        if (result == LZMA_STREAM_END) return StepEnd::finished;
        return result == LZMA_OK ? StepEnd::more : StepEnd::failed;
    });
    lzma_end(&stream);
}

// The ZIP form of LZMA: a version (2 bytes), the properties' size (2 bytes, 5) and the
// properties, then the raw stream. liblzma's .lzma decoder takes the properties and the
// uncompressed size in a 13-byte header of its own, which is made here and fed first.
void decode_lzma(ExtractionState& state) {
    uint8_t zip_header[9] = {};
    for (uint8_t& byte : zip_header)
        if (!next_compressed_byte(state, byte)) return;
    if (zip_header[2] != 5 || zip_header[3] != 0) return;
    std::array<uint8_t, 13> header{};
    std::memcpy(header.data(), zip_header + 4, 5);
    // With an end marker (flag bit 1) the size is left unknown, as the .lzma form has it then.
    const bool end_marker = (state.local.flags & 0x0002) != 0;
    const uint64_t size = end_marker ? UINT64_MAX : state.stated_size;
    for (int i = 0; i < 8; ++i) header[5 + i] = static_cast<uint8_t>(size >> (8 * i));
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK) return;
    // The header makes no output, but the decoder reads input only with room for output.
    std::array<uint8_t, 16> ignored{};
    stream.next_in = header.data();
    stream.avail_in = header.size();
    stream.next_out = ignored.data();
    stream.avail_out = ignored.size();
    if (lzma_code(&stream, LZMA_RUN) != LZMA_OK || stream.avail_in != 0) {
        lzma_end(&stream);
        return;
    }
    decode_with_lzma(state, stream);
}

void decode_xz(ExtractionState& state) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) return;
    decode_with_lzma(state, stream);
}

void decode_zstandard(ExtractionState& state) {
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(),
                                                                      ZSTD_freeDStream);
    if (!stream) return;
    drive(state, [&stream](Step& step) {
        ZSTD_inBuffer in{step.input, step.input_size, 0};
        ZSTD_outBuffer out{step.output, step.room, 0};
        const std::size_t result = ZSTD_decompressStream(stream.get(), &out, &in);
        step.used = in.pos;
        step.made = out.pos;
        if (ZSTD_isError(result)) return StepEnd::failed;
        return result == 0 ? StepEnd::finished : StepEnd::more;
    });
}

}  // namespace

bool library_decodes(uint16_t method) {
    return method == kBzip2 || method == kLzma || method == kZstandard || method == kXz;
}

void library_decode(ExtractionState& state) {
    switch (state.local.method) {
        case kBzip2:
            decode_bzip2(state);
            return;
        case kLzma:
            decode_lzma(state);
            return;
        case kZstandard:
            decode_zstandard(state);
            return;
        case kXz:
            decode_xz(state);
            return;
        default:
            return;
    }
}

const char* method_name(uint16_t method) {
    switch (method) {
        case 0:
            return "stored";
        case 1:
            return "shrunk";
        case 2:
            return "reduced1";
        case 3:
            return "reduced2";
        case 4:
            return "reduced3";
        case 5:
            return "reduced4";
        case 6:
            return "imploded";
        case 8:
            return "deflated";
        case 9:
            return "deflate64";
        case 10:
            return "terse";
        case 12:
            return "bzip2";
        case 14:
            return "lzma";
        case 93:
            return "zstd";
        case 95:
            return "xz";
        case 96:
            return "jpeg";
        case 97:
            return "wavpack";
        case 98:
            return "ppmd";
        case 99:
            return "aes";
        default:
            return "unknown";
    }
}

}  // namespace wf
