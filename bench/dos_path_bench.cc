// Creating many new files in one directory, as an archive extraction does: each new name is
// looked up without regard to case before it is created, which must not read the whole
// directory every time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/files.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

void BM_CreateFilesInOneDirectory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const ScopedTestDrive drive;
    const fs::path root = drive.host();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root / "Dir");
        fs::create_directory(root / "Dir");
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "C:\\DIR\\FILE%04d.DAT", i);
            File file;
            if (file.open(name, FileMode::Write, Translation::Binary) != 0) {
                state.SkipWithError("open failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateFilesInOneDirectory)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wf
