// The benchmarks' yardstick: walks a ZIP archive's central directory and inflates every deflated
// member with zlib (stored members are only CRC-checked), checking each CRC and discarding the
// output, as `wrenfold-unzip -t` does with its own decoder.
// Usage: wf_zlib_reference ARCHIVE   (exit status 0, or 1 on any fault)
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "central_directory.h"

namespace {

// CRC of the member's inflated data, or -1 when the stream is damaged.
long long inflate_crc(const uint8_t* data, std::size_t size, std::vector<uint8_t>& buffer) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return -1;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    uLong crc = crc32(0, nullptr, 0);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&z, Z_NO_FLUSH);
        crc = crc32(crc, buffer.data(), static_cast<uInt>(buffer.size() - z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? static_cast<long long>(crc) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE\n", argv[0]);
        return 1;
    }
    std::vector<uint8_t> buffer(1 << 16);
    int faults = 0;
    const bool read = wf_bench::walk_archive(argv[1], [&](const wf_bench::Member& member) {
        long long got = -1;
        if (member.method == 8) got = inflate_crc(member.data, member.packed, buffer);
        if (member.method == 0)
            got = static_cast<long long>(crc32(0, member.data, static_cast<uInt>(member.packed)));
        if (got != static_cast<long long>(member.crc)) {
            std::fprintf(stderr, "%.*s: bad member\n", static_cast<int>(member.name.size()),
                         member.name.data());
            ++faults;
        }
    });
    return read && faults == 0 ? 0 : 1;
}
