// Copy speed of copy_file against cp on the same 64 MiB file, from the distribution drive to
// drive C: in one temporary directory (the page cache holds both, so this measures the copy
// loop and its system calls, not the disk).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/file_transfer.h"
#include "tests/support/test_drive.h"

extern char** environ;

namespace wf {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 64 << 20;

class CopyBench {
  public:
    CopyBench() {
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
        std::ofstream out(source(), std::ios::binary);
        for (std::size_t written = 0; written < kFileSize; written += block.size()) out << block;
    }
    fs::path source() const { return drives_.disk("BIG.DAT"); }
    fs::path target() const { return drives_.host("BIG.DAT"); }

  private:
    TestDrive drives_;
};

void BM_CopyFile(benchmark::State& state) {
    CopyBench files;
    for (auto _ : state)
        if (copy_file("A:\\BIG.DAT", "C:\\BIG.DAT", 0) != kCopyDone)
            state.SkipWithError("copy_file failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cp(benchmark::State& state) {
    CopyBench files;
    std::string source = files.source().string();
    std::string target = files.target().string();
    char cp[] = "cp";
    char* argv[] = {cp, source.data(), target.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
// cp runs in a child process: only the wall-clock time compares.
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace wf
