// Inflate speed against zlib on the same raw Deflate streams, both CRC-checking their output
// and writing nothing. Run: wrenfold_bench --benchmark_filter=inflate
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "unzip/inflate.h"
#include "unzip/memory_streams.h"

namespace wf {
namespace {

using Bytes = std::vector<uint8_t>;

// Text, noise, runs and far copies mixed, about as compressible as an installation's files.
Bytes mixed_data(std::size_t size) {
    // The fixed seed makes every call with the same size return the same bytes, so at a given
    // level both decoders get an identical stream.
    std::mt19937 random(42);
    const char* words[] = {"install ", "disk ", "C:\\APP\\ ", "archive ", "\r\n", "setup "};
    Bytes data;
    while (data.size() < size) {
        switch (random() % 4) {
            case 0:
                for (int i = 0; i < 30; ++i)
                    for (const char* c = words[random() % 6]; *c; ++c) data.push_back(*c);
                break;
            case 1:
                for (int i = 0; i < 200; ++i) data.push_back(static_cast<uint8_t>(random()));
                break;
            case 2:
                // A run of 20 to 419 equal bytes.
                data.insert(data.end(), 20 + random() % 400, static_cast<uint8_t>(random()));
                break;
            default:
                // The copy starts 1000 to 30999 bytes back, which stays inside Deflate's 32 KiB
                // window, and the size test keeps the start in range: at 40001 bytes the earliest
                // is 9002. Until then this draw adds nothing and the loop draws again.
                if (data.size() > 40000) {
                    std::size_t from = data.size() - 1000 - random() % 30000;
                    for (int i = 0; i < 300; ++i) data.push_back(data[from + i]);
                }
        }
    }
    // The last piece may overshoot, so it is cut to the exact size that the rates are computed
    // from.
    data.resize(size);
    return data;
}

Bytes raw_deflate(const Bytes& data, int level) {
    z_stream z{};
    // Negative window bits mean a raw stream without zlib header or trailer, as in a ZIP member;
    // 15 is the 32 KiB window.
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single Z_FINISH call completes the stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

constexpr std::size_t kSize = 16 << 20;

void inflate_wrenfold(benchmark::State& bench, int level) {
    const Bytes compressed = raw_deflate(mixed_data(kSize), level);
    RecordingOutput output;
    MemberFixture fixture(compressed, output);
    ExtractionState& state = fixture.state;
    state.output_file = nullptr;
    for (auto _ : bench) {
        // Every pass decodes the same member, so the archive position, the buffered-input counters
        // and the count of compressed bytes left all go back to the start together.
        fixture.archive.seek(0);
        state.input_file_position = 0;
        state.input_held = state.input_unread = state.input_position = 0;
        state.remaining_compressed = static_cast<int32_t>(compressed.size());
        start_member_output(state);
        if (inflate_member(state) != 0) bench.SkipWithError("inflate failed");
        flush_output(state);
    }
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * kSize);
}

void inflate_zlib(benchmark::State& bench, int level) {
    const Bytes compressed = raw_deflate(mixed_data(kSize), level);
    // One buffer serves every round: zlib keeps its own history, so overwriting earlier output
    // does no harm.
    Bytes window(32768);
    for (auto _ : bench) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(compressed.data());
        z.avail_in = static_cast<uInt>(compressed.size());
        uLong crc = crc32(0, nullptr, 0);
        int status = Z_OK;
        // Each round yields at most 32 KiB, so 16 MiB takes at least 512 of them. The end of the
        // stream and any error both leave the loop, and the status tells them apart below.
        while (status == Z_OK) {
            z.next_out = window.data();
            z.avail_out = static_cast<uInt>(window.size());
            status = inflate(&z, Z_NO_FLUSH);
            crc = crc32(crc, window.data(), static_cast<uInt>(window.size() - z.avail_out));
        }
        inflateEnd(&z);
        benchmark::DoNotOptimize(crc);
        if (status != Z_STREAM_END) bench.SkipWithError("zlib failed");
    }
    // The rate counts decompressed bytes, so it compares across levels whatever the compressed
    // size.
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * kSize);
}

BENCHMARK_CAPTURE(inflate_wrenfold, level6, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inflate_zlib, level6, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inflate_wrenfold, level1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inflate_zlib, level1, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wf
