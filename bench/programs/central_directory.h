// The reference programs' archive walk: maps a ZIP archive and hands each central directory
// entry, with its data, to a callback. Only what the benchmark corpus needs (no ZIP64, no
// spanning); a malformed archive ends the walk with false.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace wf_bench {

inline uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
inline uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

struct Member {
    std::string_view name;
    unsigned method = 0;
    uint32_t crc = 0;
    const uint8_t* data = nullptr;  // the compressed bytes
    std::size_t packed = 0;
    std::size_t size = 0;  // uncompressed
};

// Calls visit(const Member&) for every entry, in central directory order; false when the archive
// cannot be read or is malformed.
template <typename Visit>
bool walk_archive(const char* path, Visit visit) {
    int fd = open(path, O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 22) {
        std::perror(path);
        if (fd >= 0) close(fd);
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(info.st_size);
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) return false;
    const auto* zip = static_cast<const uint8_t*>(mapped);
    std::size_t end = length - 22;
    while (end > 0 && le32(zip + end) != 0x06054B50) --end;
    bool sound = le32(zip + end) == 0x06054B50;
    const std::size_t entries = sound ? le16(zip + end + 10) : 0;
    std::size_t at = sound ? le32(zip + end + 16) : 0;
    for (std::size_t i = 0; sound && i < entries; ++i) {
        const uint8_t* central = zip + at;
        if (at + 46 > length || le32(central) != 0x02014B50) {
            sound = false;
            break;
        }
        Member member;
        member.method = le16(central + 10);
        member.crc = le32(central + 16);
        member.packed = le32(central + 20);
        member.size = le32(central + 24);
        const std::size_t name_length = le16(central + 28);
        member.name = {reinterpret_cast<const char*>(central + 46), name_length};
        const std::size_t offset = le32(central + 42);
        const uint8_t* local = zip + offset;
        member.data = local + 30 + le16(local + 26) + le16(local + 28);
        if (static_cast<std::size_t>(member.data - zip) + member.packed > length) {
            sound = false;
            break;
        }
        visit(member);
        at += 46 + name_length + le16(central + 30) + le16(central + 32);
    }
    munmap(mapped, length);
    return sound;
}

}  // namespace wf_bench
