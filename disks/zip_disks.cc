/*
 * Reads a ZIP archive from its end: the end record gives the place of the central directory, whose
 * headers become the member list, and a listed member is then decoded into memory. Sizes, flags
 * and CRC are taken from the central directory, while the local header serves to find where the
 * data starts. Offsets and lengths are checked before they are used to index a buffer, and sizes
 * before memory is set aside for them.
 */
#include "disks/zip_disks.h"

#include <algorithm>
#include <cstring>

#include "disks/little_endian.h"
#include "unzip/extraction_state.h"
#include "unzip/member_extraction.h"
#include "unzip/memory_streams.h"

namespace wf {
namespace {

// These are the fixed parts of the records; names, extra fields and comments follow them with
// lengths of their own.
constexpr std::size_t kEndRecordBytes = 22;
constexpr std::size_t kCentralHeaderBytes = 46;
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::size_t kMaxComment = 65535;
// The end record counts members in 16 bits; 65535 of them with long names stay below this.
constexpr uint64_t kMaxDirectoryBytes = uint64_t{16} << 20;

bool has_signature(const uint8_t* p, uint8_t a, uint8_t b) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

// The end record: the last "PK\5\6" whose comment reaches the end of the archive.
bool find_end_record(const ImageBytes& archive, std::vector<uint8_t>& record, std::string& error) {
    const uint64_t size = archive.size();
    // The comment can be 65535 bytes long, so the end record begins within the last 65557 bytes,
    // and reading just those is enough for an archive of any size.
    const std::size_t tail =
        static_cast<std::size_t>(std::min<uint64_t>(size, kEndRecordBytes + kMaxComment));
    std::vector<uint8_t> bytes(tail);
    if (tail < kEndRecordBytes || !archive.read(size - tail, bytes.data(), tail)) {
        error = "a ZIP archive without its end record";
        return false;
    }
    // The index drops before the body runs, so the search goes from tail - 22 down to 0 without an
    // unsigned wrap. The check above that tail is at least 22 keeps the start in range.
    for (std::size_t at = tail - kEndRecordBytes + 1; at-- > 0;) {
        if (!has_signature(&bytes[at], 5, 6)) continue;
        // The comment length must lead exactly to the end of the archive: a record with a 5-byte
        // comment is accepted 27 bytes before the end. This passes over signature bytes that
        // merely occur inside a comment.
        if (at + kEndRecordBytes + le16(&bytes[at + 20]) != tail) continue;
        record.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + kEndRecordBytes));
        return true;
    }
    error = "a ZIP archive without its end record";
    return false;
}

// Discards what the engine prints: a disk's members are read, not shown.
class QuietOutput : public ZipOutput {
  public:
    void print(const std::string&) override {}
    void print_error(const std::string&) override {}
    int ask_overwrite(OverwritePolicy, const std::string&) override { return 0; }
    std::string read_answer(std::size_t) override { return {}; }
};

}  // namespace

bool looks_like_zip_archive(const ImageBytes& bytes) {
    uint8_t head[4];
    // The signature is looked at after a successful read, as head is not initialised.
    return bytes.read(0, head, sizeof head) &&
           (has_signature(head, 3, 4) || has_signature(head, 5, 6));
}

bool list_zip_members(const ImageBytes& archive, std::vector<ZipMember>& members,
                      std::string& error) {
    members.clear();
    std::vector<uint8_t> end;
    if (!find_end_record(archive, end, error)) return false;
    if (le16(&end[4]) != 0 || le16(&end[6]) != 0) {
        error = "one part of a multi-disk ZIP archive";
        return false;
    }
    const uint32_t count = le16(&end[10]);
    const uint64_t directory_size = le32(&end[12]);
    const uint64_t directory_offset = le32(&end[16]);
    // The offset is compared first, so that the subtraction in the second test cannot wrap below
    // zero.
    if (directory_offset > archive.size() || directory_size > archive.size() - directory_offset) {
        error = "a ZIP archive whose central directory lies outside it";
        return false;
    }
    if (directory_size > kMaxDirectoryBytes) {
        error = "a ZIP archive whose central directory is larger than 16 MB";
        return false;
    }
    std::vector<uint8_t> directory(directory_size);
    if (!archive.read(directory_offset, directory.data(), directory.size())) {
        error = "a ZIP archive that cannot be read";
        return false;
    }
    std::size_t at = 0;
    // The count from the end record ends the loop, not the directory's size. When a later header
    // is damaged, the members before it stay in the list, so callers must go by the return value.
    for (uint32_t i = 0; i < count; ++i) {
        if (at + kCentralHeaderBytes > directory.size() || !has_signature(&directory[at], 1, 2)) {
            error = "a ZIP archive with a damaged central directory";
            return false;
        }
        const uint8_t* h = &directory[at];
        const std::size_t name_length = le16(h + 28);
        // Three 16-bit lengths add up to at most 196605, so the sum cannot overflow. It covers the
        // name, the extra field and the comment, which all have to be skipped to reach the next
        // header.
        const std::size_t rest = name_length + le16(h + 30) + le16(h + 32);
        if (at + kCentralHeaderBytes + rest > directory.size()) {
            error = "a ZIP archive with a damaged central directory";
            return false;
        }
        ZipMember member;
        member.flags = le16(h + 8);
        member.method = le16(h + 10);
        member.dos_time = le16(h + 12);
        member.dos_date = le16(h + 14);
        member.crc = le32(h + 16);
        member.compressed_size = le32(h + 20);
        member.size = le32(h + 24);
        member.external_attributes = le32(h + 38);
        member.local_offset = le32(h + 42);
        member.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderBytes), name_length);
        members.push_back(std::move(member));
        at += kCentralHeaderBytes + rest;
    }
    return true;
}

bool read_zip_member(const ImageBytes& archive, const ZipMember& member, uint64_t limit,
                     std::vector<uint8_t>& data, std::string& error) {
    data.clear();
    // Data that does not compress can grow a little, so the compressed size gets some room above
    // the limit: for a limit of 1000 it may be 1000 + 125 + 65536 = 66661 bytes. Both sizes are
    // bounded before any buffer is made from them.
    if (member.size > limit || member.compressed_size > limit + limit / 8 + 65536) {
        error = member.name + " is too large to read from the archive (" +
                std::to_string(member.size) + " bytes, at most " + std::to_string(limit) +
                "): unpack it first";
        return false;
    }
    if ((member.flags & 1) != 0) {
        error = member.name + " is encrypted";
        return false;
    }
    uint8_t local[kLocalHeaderBytes];
    if (!archive.read(member.local_offset, local, sizeof local) || !has_signature(local, 3, 4)) {
        error = member.name + ": its local header is not where the central directory says";
        return false;
    }
    // The name and extra lengths are read from the local header because its extra field may differ
    // in length from the central one. The 64-bit sum keeps an offset near 4 GB from wrapping.
    const uint64_t start =
        uint64_t{member.local_offset} + kLocalHeaderBytes + le16(local + 26) + le16(local + 28);
    std::vector<uint8_t> compressed(member.compressed_size);
    if (!archive.read(start, compressed.data(), compressed.size())) {
        error = member.name + " ends past the end of the archive";
        return false;
    }
    QuietOutput quiet;
    MemberFixture fixture(std::move(compressed), quiet, member.size);
    ExtractionState& state = fixture.state;
    // The engine gets a fixed name; the error texts here use the member's own.
    state.name = "member";
    state.local.method = member.method;
    state.local.flags = member.flags;
    state.local.compressed_size = member.compressed_size;
    state.local.uncompressed_size = member.size;
    state.remaining_uncompressed = member.size;
    state.stated_size = member.size;
    state.general_flags = member.flags;
    if (decompress_member(state) != 0) {
        error =
            member.name + ": a compression method not read (" + std::to_string(member.method) + ")";
        return false;
    }
    // The output is flushed before the sink is measured, so that the size and CRC are compared
    // over the whole member.
    flush_output(state);
    if (fixture.sink.bytes.size() != member.size || fixture.crc() != member.crc) {
        error = member.name + ": bad data (CRC or size differs)";
        return false;
    }
    // This is the one place that fills data, so it is empty after every failure.
    data = std::move(fixture.sink.bytes);
    return true;
}

}  // namespace wf
