// Fuzz targets of the ZIP engine's decoders, each alone on one member's data in memory.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"
#include "unzip/explode.h"
#include "unzip/inflate.h"
#include "unzip/inflate64.h"
#include "unzip/memory_streams.h"
#include "unzip/unreduce.h"
#include "unzip/unshrink.h"

namespace wf::fuzz {

namespace {

// Output beyond this is cut off: the decoders run to the member's stated size, and the time
// a run takes must follow from its input and this bound.
constexpr uint32_t kOutputLimit = 1u << 20;

// Counts the output and keeps none of it.
class CountingSink : public OutputSink {
  public:
    std::size_t write(const uint8_t*, std::size_t count) override {
        written += count;
        return count;
    }
    std::size_t written = 0;
};

// The input: 2 bytes of general-purpose flags, 1 byte of method, 3 bytes of uncompressed size
// (little-endian, at most kOutputLimit), then the member's compressed data.
template <typename Decode>
int decode_member(const uint8_t* data, std::size_t size, uint16_t first_method,
                  uint16_t method_count, bool keeps_to_size, Decode decode) {
    constexpr std::size_t kHeader = 6;
    if (size < kHeader) return 0;
    RecordingOutput output;
    std::vector<uint8_t> compressed(data + kHeader, data + size);
    MemberFixture fixture(std::move(compressed), output);
    CountingSink sink;
    ExtractionState& state = fixture.state;
    state.output_file = &sink;
    state.local.flags = static_cast<uint16_t>(data[0] | data[1] << 8);
    state.general_flags = state.local.flags;
    state.local.method = static_cast<uint16_t>(first_method + data[2] % method_count);
    const uint32_t stated = static_cast<uint32_t>(data[3] | data[4] << 8 | data[5] << 16);
    state.local.uncompressed_size = std::min(stated, kOutputLimit);
    state.local.compressed_size = static_cast<uint32_t>(state.compressed_size);
    state.remaining_uncompressed = state.local.uncompressed_size;
    decode(state);
    flush_output(state);
    // A decoder that writes past the stated size would fill a disk from a tiny archive.
    if (keeps_to_size && sink.written > state.local.uncompressed_size + kOutputBlockSize)
        __builtin_trap();
    return 0;
}

// zlib's raw inflate of the whole input, output cut off beyond `limit`; true when the stream
// ended within the input and the limit.
bool zlib_inflate(const uint8_t* data, std::size_t size, std::size_t limit,
                  std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    out.assign(limit + 1, 0);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = ::inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return status == Z_STREAM_END && out.size() <= limit;
}

}  // namespace

// Besides running on anything, a stream that zlib decodes to its end must decode to the same
// bytes here, with result 0. (The converse need not hold: zlib also refuses distances before the
// stream's first byte.)
int inflate(const uint8_t* data, std::size_t size) {
    decode_member(data, size, 8, 1, false, [](ExtractionState& s) { inflate_member(s); });
    constexpr std::size_t kHeader = 6;
    std::vector<uint8_t> expected;
    if (size < kHeader || !zlib_inflate(data + kHeader, size - kHeader, kOutputLimit, expected))
        return 0;
    RecordingOutput output;
    MemberFixture fixture(std::vector<uint8_t>(data + kHeader, data + size), output);
    const int result = inflate_member(fixture.state);
    flush_output(fixture.state);
    if (result != 0 || fixture.sink.bytes != expected) __builtin_trap();
    return 0;
}

// Deflate64 on anything, held to the stated size like the other decoders.
int inflate64(const uint8_t* data, std::size_t size) {
    return decode_member(data, size, 9, 1, true, [](ExtractionState& s) {
        s.stated_size = s.local.uncompressed_size;
        inflate64_member(s);
    });
}

int explode(const uint8_t* data, std::size_t size) {
    return decode_member(data, size, 6, 1, true, [](ExtractionState& s) { explode_member(s); });
}

int unshrink(const uint8_t* data, std::size_t size) {
    return decode_member(data, size, 1, 1, false, [](ExtractionState& s) { unshrink_member(s); });
}

int expand(const uint8_t* data, std::size_t size) {
    return decode_member(data, size, 2, 4, true, [](ExtractionState& s) { expand_member(s); });
}

}  // namespace wf::fuzz
