// Builds ZIP archives for tests, with every header field open to damage.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wf::testing {

// Assembles a ZIP archive in memory as a byte string, from member descriptions and a few
// archive-wide overrides. build() writes each member's local header, data and optional descriptor
// while collecting its central directory entry in a second string, then appends that directory and
// the end record. An optional left unset is computed from the member or archive, and one that is
// set is written as given, so headers can contradict the data or each other. Nothing is validated,
// and lengths and sizes too large for their field are cut to its width.
struct TestMember {
    std::string name{};
    std::string data{};
    uint16_t method = 0;  // 0 stored, 8 deflated with zlib; others take `compressed` as it is
    std::optional<std::string> compressed{};
    std::optional<uint16_t> local_method{};   // a different method in the local header
    std::optional<std::string> local_name{};  // a different name in the local header
    uint8_t host = 0;                         // host system that made the entry
    uint8_t version_needed = 20;
    uint8_t version_host = 0;
    uint16_t flags = 0;
    // The year counts from 1980, so 14 is 1994.
    uint16_t date = (14 << 9) | (5 << 5) | 17;    // 17 May 1994
    // Seconds are stored in units of two, so 21 is 42 seconds.
    uint16_t time = (10 << 11) | (30 << 5) | 21;  // 10:30:42
    uint32_t external_attributes = 0x20;
    std::optional<uint32_t> crc{};  // the CRC both headers state (default: the data's)
    std::string extra{};
    std::string comment{};
    bool descriptor = false;                // flag bit 3: the local header's CRC and sizes are 0
    std::optional<uint32_t> stated_size{};  // the uncompressed size both headers state
};

struct TestArchive {
    std::vector<TestMember> members{};
    std::string prefix{};  // other data in front of the archive
    // Added to the directory size in the end record only; the directory itself stays whole.
    int64_t central_size_delta = 0;
    uint16_t this_disk = 0;
    uint16_t central_disk = 0;
    bool zero_central_offset = false;
    std::optional<uint16_t> total_entries{};
    std::string comment{};

    std::string build() const {
        std::string out = prefix;
        std::string central;
        for (const TestMember& m : members) {
            std::string stored = compressed_data(m);
            // Taken over the uncompressed `data`, so a member with ready-made `compressed` bytes
            // needs `data` or `crc` set as well for its CRC to match.
            uint32_t crc = m.crc.value_or(
                static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()),
                                            static_cast<uInt>(m.data.size()))));
            // Offsets count from the end of the prefix: behind a 100-byte prefix the first member
            // states 0 though it starts at byte 100.
            uint32_t offset = static_cast<uint32_t>(out.size() - prefix.size());
            bool d = m.descriptor;
            out += "PK\x03\x04";
            put8(out, m.version_needed), put8(out, m.version_host);
            // `descriptor` sets bit 3 by itself; setting that bit through `flags` alone writes no
            // descriptor.
            put16(out, static_cast<uint16_t>(m.flags | (d ? 8 : 0)));
            put16(out, m.local_method.value_or(m.method));
            put16(out, m.time), put16(out, m.date);
            put32(out, d ? 0 : crc);
            put32(out, d ? 0 : static_cast<uint32_t>(stored.size()));
            put32(out, m.stated_size.value_or(static_cast<uint32_t>(m.data.size())));
            const std::string& local_name = m.local_name ? *m.local_name : m.name;
            put16(out, static_cast<uint16_t>(local_name.size()));
            put16(out, static_cast<uint16_t>(m.extra.size()));
            out += local_name;
            out += m.extra;
            out += stored;
            if (d) {
                out += "PK\x07\x08";
                put32(out, crc), put32(out, static_cast<uint32_t>(stored.size()));
                put32(out, m.stated_size.value_or(static_cast<uint32_t>(m.data.size())));
            }
            // The entry waits in `central` because the directory must follow the last member. It
            // keeps the CRC and compressed size even with a descriptor, and takes `method` and
            // `name` even where the local header differs.
            central += "PK\x01\x02";
            put8(central, 20), put8(central, m.host);
            put8(central, m.version_needed), put8(central, m.version_host);
            put16(central, static_cast<uint16_t>(m.flags | (d ? 8 : 0)));
            put16(central, m.method);
            put16(central, m.time), put16(central, m.date);
            put32(central, crc);
            put32(central, static_cast<uint32_t>(stored.size()));
            put32(central, m.stated_size.value_or(static_cast<uint32_t>(m.data.size())));
            put16(central, static_cast<uint16_t>(m.name.size()));
            put16(central, static_cast<uint16_t>(m.extra.size()));
            put16(central, static_cast<uint16_t>(m.comment.size()));
            put16(central, 0), put16(central, 0);
            put32(central, m.external_attributes);
            put32(central, offset);
            central += m.name + m.extra + m.comment;
        }
        // Taken before the directory is appended, so it points at the directory's first byte.
        uint32_t central_offset = static_cast<uint32_t>(out.size() - prefix.size());
        out += central;
        out += "PK\x05\x06";
        put16(out, this_disk), put16(out, central_disk);
        uint16_t count = total_entries.value_or(static_cast<uint16_t>(members.size()));
        put16(out, count), put16(out, count);
        // Summed as signed 64-bit so that a negative delta works: a 60-byte directory with -10
        // states 50.
        put32(out,
              static_cast<uint32_t>(static_cast<int64_t>(central.size()) + central_size_delta));
        put32(out, zero_central_offset ? 0 : central_offset);
        put16(out, static_cast<uint16_t>(comment.size()));
        return out + comment;
    }

    static std::string deflated(const std::string& data) {
        z_stream z{};
        // Negative window bits give a raw deflate stream without zlib's header and trailer, as ZIP
        // method 8 requires.
        deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        // With deflateBound's room a single Z_FINISH call can complete the stream; the surplus is
        // trimmed to total_out afterwards.
        std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

  private:
    static std::string compressed_data(const TestMember& m) {
        // `compressed` wins for every method, 0 and 8 included; without it, methods other than 8
        // store the data unchanged.
        if (m.compressed) return *m.compressed;
        return m.method == 8 ? deflated(m.data) : m.data;
    }
    static void put8(std::string& out, uint8_t v) { out += static_cast<char>(v); }
    // Low byte first, as ZIP requires: 0x1234 becomes 34 12.
    static void put16(std::string& out, uint16_t v) {
        put8(out, static_cast<uint8_t>(v)), put8(out, static_cast<uint8_t>(v >> 8));
    }
    static void put32(std::string& out, uint32_t v) {
        put16(out, static_cast<uint16_t>(v)), put16(out, static_cast<uint16_t>(v >> 16));
    }
};

}  // namespace wf::testing
