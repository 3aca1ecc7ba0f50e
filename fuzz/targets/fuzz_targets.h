// Entry functions of the fuzz targets. Each takes one input of arbitrary bytes and must return
// without a crash, a leak or undefined behaviour, in time linear in its input. libFuzzer calls
// them through fuzz_main.cc; the test suite replays the kept corpora through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wf::fuzz {

using FuzzEntry = int (*)(const uint8_t* data, std::size_t size);

int tokenizer(const uint8_t* data, std::size_t size);
int interpreter(const uint8_t* data, std::size_t size);
int language_file(const uint8_t* data, std::size_t size);
int inflate(const uint8_t* data, std::size_t size);
int inflate64(const uint8_t* data, std::size_t size);
int explode(const uint8_t* data, std::size_t size);
int unshrink(const uint8_t* data, std::size_t size);
int expand(const uint8_t* data, std::size_t size);
int extract_archive(const uint8_t* data, std::size_t size);
int mapname(const uint8_t* data, std::size_t size);
int installer(const uint8_t* data, std::size_t size);
int script_check(const uint8_t* data, std::size_t size);
int viewer(const uint8_t* data, std::size_t size);
int fat_image(const uint8_t* data, std::size_t size);
int iso_image(const uint8_t* data, std::size_t size);
int disk_source(const uint8_t* data, std::size_t size);

struct FuzzTarget {
    std::string_view name;  // also the directory of its corpus and regressions
    FuzzEntry entry;
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"tokenizer", tokenizer},
    {"interpreter", interpreter},
    {"language_file", language_file},
    {"inflate", inflate},
    {"inflate64", inflate64},
    {"explode", explode},
    {"unshrink", unshrink},
    {"expand", expand},
    {"extract_archive", extract_archive},
    {"mapname", mapname},
    {"installer", installer},
    {"script_check", script_check},
    {"viewer", viewer},
    {"fat_image", fat_image},
    {"iso_image", iso_image},
    {"disk_source", disk_source},
};

}  // namespace wf::fuzz
