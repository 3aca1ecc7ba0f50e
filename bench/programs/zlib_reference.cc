// The benchmarks' yardstick: walks a ZIP archive's central directory and inflates every deflated
// member with zlib (stored members are only CRC-checked), checking each CRC and discarding the
// output, as `wrenfold-unzip -t` does with its own decoder.
// Usage: wf_zlib_reference ARCHIVE   (exit status 0, or 1 on any fault)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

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
    int fd = open(argv[1], O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 22) {
        std::perror(argv[1]);
        return 1;
    }
    std::size_t length = static_cast<std::size_t>(info.st_size);
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return 1;
    const auto* zip = static_cast<const uint8_t*>(mapped);
    std::size_t end = length - 22;
    while (end > 0 && le32(zip + end) != 0x06054B50) --end;
    if (le32(zip + end) != 0x06054B50) return 1;
    std::size_t entries = le16(zip + end + 10);
    std::size_t at = le32(zip + end + 16);
    std::vector<uint8_t> buffer(1 << 16);
    int faults = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        const uint8_t* central = zip + at;
        if (at + 46 > length || le32(central) != 0x02014B50) return 1;
        unsigned method = le16(central + 10);
        uint32_t crc = le32(central + 16);
        std::size_t packed = le32(central + 20);
        std::size_t offset = le32(central + 42);
        const uint8_t* local = zip + offset;
        const uint8_t* data = local + 30 + le16(local + 26) + le16(local + 28);
        if (static_cast<std::size_t>(data - zip) + packed > length) return 1;
        long long got = -1;
        if (method == 8) got = inflate_crc(data, packed, buffer);
        if (method == 0) got = static_cast<long long>(crc32(0, data, static_cast<uInt>(packed)));
        if (got != static_cast<long long>(crc)) {
            std::fprintf(stderr, "%.*s: bad member\n", static_cast<int>(le16(central + 28)),
                         reinterpret_cast<const char*>(central + 46));
            ++faults;
        }
        at += 46 + le16(central + 28) + le16(central + 30) + le16(central + 32);
    }
    munmap(mapped, length);
    close(fd);
    return faults == 0 ? 0 : 1;
}
