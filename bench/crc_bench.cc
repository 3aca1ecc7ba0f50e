// CRC-32 speed against zlib's crc32 on the same buffer. Run: wrenfold_bench --benchmark_filter=crc
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "unzip/crc32.h"

namespace wf {
namespace {

// One output block of the engine's inflate (its window) and one large buffer.
std::vector<uint8_t> noise(std::size_t size) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(size);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    return data;
}

void crc_wrenfold(benchmark::State& bench) {
    const std::vector<uint8_t> data = noise(static_cast<std::size_t>(bench.range(0)));
    for (auto _ : bench) benchmark::DoNotOptimize(update_crc(0xFFFFFFFF, data.data(), data.size()));
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations() * data.size()));
}

void crc_zlib(benchmark::State& bench) {
    const std::vector<uint8_t> data = noise(static_cast<std::size_t>(bench.range(0)));
    for (auto _ : bench)
        benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations() * data.size()));
}

BENCHMARK(crc_wrenfold)->Arg(32 << 10)->Arg(4 << 20);
BENCHMARK(crc_zlib)->Arg(32 << 10)->Arg(4 << 20);

}  // namespace
}  // namespace wf
