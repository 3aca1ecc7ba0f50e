// The fastest known single-thread inflate as a yardstick: walks a ZIP archive's central
// directory and decodes every deflated member whole with libdeflate (stored members are only
// CRC-checked), checking each CRC with libdeflate's and discarding the output. libdeflate decodes
// a whole member into one buffer of its full size, so its peak memory grows with the largest
// member; the figure to compare is the time.
// Usage: wf_libdeflate_reference ARCHIVE   (exit status 0, or 1 on any fault)
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "central_directory.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE\n", argv[0]);
        return 1;
    }
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!decompressor) return 1;
    std::vector<uint8_t> buffer;
    int faults = 0;
    const bool read = wf_bench::walk_archive(argv[1], [&](const wf_bench::Member& member) {
        bool sound = false;
        if (member.method == 8) {
            if (buffer.size() < member.size) buffer.resize(member.size);
            std::size_t produced = 0;
            sound = libdeflate_deflate_decompress(decompressor.get(), member.data, member.packed,
                                                  buffer.data(), member.size,
                                                  &produced) == LIBDEFLATE_SUCCESS &&
                    libdeflate_crc32(0, buffer.data(), produced) == member.crc;
        }
        if (member.method == 0)
            sound = libdeflate_crc32(0, member.data, member.packed) == member.crc;
        if (!sound) {
            std::fprintf(stderr, "%.*s: bad member\n", static_cast<int>(member.name.size()),
                         member.name.data());
            ++faults;
        }
    });
    return read && faults == 0 ? 0 : 1;
}
