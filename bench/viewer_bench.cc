// The text viewer on generated text files of 1 MiB and 1 GiB: End must not read the file up to
// its end, so it takes about as long on both; the walk (End, PgUp ten times, Home) is what
// bench/viewer_bench.sh measures the peak memory of.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_drive.h"
#include "ui/keys.h"
#include "ui/window.h"
#include "viewer/text_viewer.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Text files of whole lines (CR LF, 40 to 100 characters) on drive C:, made once per size.
class ViewFiles {
  public:
    // The DOS path of a file of `megabytes` MiB.
    std::string file(int64_t megabytes) {
        std::string name = "TEXT" + std::to_string(megabytes) + ".TXT";
        if (!made_[megabytes]) {
            std::string block;
            for (int line = 0; block.size() < (1 << 20) - 128; ++line) {
                std::string text = "Line " + std::to_string(line) + " ";
                text.append(static_cast<std::size_t>(35 + line * 7 % 60), 'a' + line % 26);
                block += text + "\r\n";
            }
            std::ofstream out(drive_.host(name), std::ios::binary);
            for (int64_t i = 0; i < megabytes; ++i) out << block;
            made_[megabytes] = true;
        }
        return "C:\\" + name;
    }

  private:
    ScopedTestDrive drive_;
    std::map<int64_t, bool> made_;
};

ViewFiles& files() {
    static ViewFiles instance;
    return instance;
}

void view(benchmark::State& state, const std::vector<int>& keys) {
    const std::string name = files().file(state.range(0));
    init_text_windows_headless(25, 80);
    for (auto _ : state) {
        feed_keys(keys);
        if (view_text_file(name, 2, 2, 75, 20, 7, 1, 8192) != 0)
            state.SkipWithError("view_text_file failed");
    }
}

void BM_ViewerEnd(benchmark::State& state) { view(state, {kKeyEnd, kKeyEscape}); }
BENCHMARK(BM_ViewerEnd)->Arg(1)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_ViewerWalk(benchmark::State& state) {
    std::vector<int> keys = {kKeyEnd};
    keys.insert(keys.end(), 10, kKeyPgUp);
    keys.push_back(kKeyHome);
    keys.push_back(kKeyEscape);
    view(state, keys);
}
BENCHMARK(BM_ViewerWalk)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf
