// Decoding speed of the shrunk, reduced and imploded fixture members, output CRC-checked but not
// written. Compare with `7zz t` on the same archives (7-Zip has no reduce decoder).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "unzip/member_extraction.h"
#include "unzip/memory_streams.h"

namespace wf {
namespace {

// A file that cannot be opened gives an empty vector, and the first read_le on it then throws.
std::vector<uint8_t> read_fixture(const std::string& archive) {
    std::ifstream in(std::string(WF_TEST_DATA) + "/zip/legacy/" + archive, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes from the highest byte down, so the bytes 50 4B give 0x4B50. The at() call throws past the
// end instead of reading stray memory.
uint32_t read_le(const std::vector<uint8_t>& bytes, std::size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes.at(at + i);
    return value;
}

// Decodes the archive's first member again and again.
void decode_first_member(benchmark::State& bench, const char* archive) {
    const std::vector<uint8_t> zip = read_fixture(archive);
    // The local header has 30 fixed bytes, then the name and the extra field, whose lengths are at
    // 26 and 28: an 8-byte name and no extra field put the data at 38. The sizes and the CRC also
    // come from this header, so the fixture must have them filled in there.
    const std::size_t data = 30 + read_le(zip, 26, 2) + read_le(zip, 28, 2);
    const std::vector<uint8_t> compressed(
        zip.begin() + static_cast<std::ptrdiff_t>(data),
        zip.begin() + static_cast<std::ptrdiff_t>(data + read_le(zip, 18, 4)));
    const uint32_t size = read_le(zip, 22, 4);
    RecordingOutput output;
    MemberFixture fixture(compressed, output);
    ExtractionState& state = fixture.state;
    state.output_file = nullptr;
    // The flags matter as well as the method: for imploded members they tell the dictionary size
    // and the number of trees.
    state.local.flags = static_cast<uint16_t>(read_le(zip, 6, 2));
    state.local.method = static_cast<uint16_t>(read_le(zip, 8, 2));
    for (auto _ : bench) {
        fixture.archive.seek(0);
        state.input_file_position = 0;
        state.input_held = state.input_unread = state.input_position = 0;
        state.remaining_compressed = static_cast<int32_t>(compressed.size());
        // These older formats have no end marker as Deflate has, so the decoder needs the output
        // size to know where to stop, and it is set anew for each pass.
        state.remaining_uncompressed = size;
        start_member_output(state);
        decompress_member(state);
        flush_output(state);
    }
    // The running value is the CRC before its final inversion, hence the complement. Being outside
    // the loop, the check costs no measured time and sees what the last pass left.
    if (~state.running_crc != read_le(zip, 14, 4)) bench.SkipWithError("bad CRC");
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * size);
}

BENCHMARK_CAPTURE(decode_first_member, shrink_text, "shrink.zip");
BENCHMARK_CAPTURE(decode_first_member, shrink_repeat, "rep_shrink.zip");
BENCHMARK_CAPTURE(decode_first_member, reduce1_text, "reduce1.zip");
BENCHMARK_CAPTURE(decode_first_member, reduce2_text, "reduce2.zip");
BENCHMARK_CAPTURE(decode_first_member, reduce3_text, "reduce3.zip");
BENCHMARK_CAPTURE(decode_first_member, reduce4_text, "reduce4.zip");
BENCHMARK_CAPTURE(decode_first_member, reduce4_repeat, "rep_reduce4.zip");
BENCHMARK_CAPTURE(decode_first_member, implode4_text, "implode4.zip");
BENCHMARK_CAPTURE(decode_first_member, implode8lit_text, "implode8lit.zip");
BENCHMARK_CAPTURE(decode_first_member, implode8lit_repeat, "rep_implode8lit.zip");

}  // namespace
}  // namespace wf
