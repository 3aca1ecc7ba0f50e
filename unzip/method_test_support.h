// Test support for the compression methods: runs one method on a member's data straight through
// the extraction state, with the archive and the output file in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "unzip/extraction_state.h"
#include "unzip/member_extraction.h"
#include "unzip/memory_streams.h"

namespace wf::testing {

inline std::vector<uint8_t> read_test_file(const std::string& relative_path) {
    std::ifstream in(std::string(WF_TEST_DATA) + "/" + relative_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a compressed stream bit by bit, least significant bit of each byte first.
class BitWriter {
  public:
    // The low `count` bits of `value`, lowest first.
    BitWriter& put(uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) put_bit((value >> i) & 1);
        return *this;
    }
    // The `count` bits of `value`, highest first (prefix codes).
    BitWriter& put_code(uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) put_bit((value >> i) & 1);
        return *this;
    }
    std::vector<uint8_t> bytes() const { return bytes_; }

  private:
    void put_bit(uint32_t bit) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<uint8_t>(bytes_.back() | bit << used_);
        used_ = (used_ + 1) % 8;
    }
    std::vector<uint8_t> bytes_;
    unsigned used_ = 0;
};

struct MethodRun {
    std::vector<uint8_t> output;
    uint32_t crc = 0;  // of the output, as the CRC check sees it
};

// A state that decodes `data` as one member's data, with the local header's method, flags and
// uncompressed size.
class MethodHarness {
  public:
    MethodHarness(uint16_t method, uint16_t flags, std::vector<uint8_t> data,
                  uint32_t uncompressed_size)
        : fixture_(std::move(data), output_), state(fixture_.state) {
        state.local.method = method;
        state.local.flags = flags;
        state.local.compressed_size = static_cast<uint32_t>(state.compressed_size);
        state.local.uncompressed_size = uncompressed_size;
        state.remaining_uncompressed = uncompressed_size;
    }

    // Flushes what is buffered and hands over the output.
    MethodRun finish() {
        flush_output(state);
        return {std::move(fixture_.sink.bytes), fixture_.crc()};
    }

  private:
    RecordingOutput output_;
    MemberFixture fixture_;

  public:
    ExtractionState& state;
};

// Runs the member's method through the engine's dispatch.
inline MethodRun run_method(uint16_t method, uint16_t flags, std::vector<uint8_t> data,
                            uint32_t uncompressed_size) {
    MethodHarness harness(method, flags, std::move(data), uncompressed_size);
    decompress_member(harness.state);
    return harness.finish();
}

// One member of a ZIP file, found through its central directory.
struct StoredMember {
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t uncompressed_size = 0;
    std::vector<uint8_t> data;
};

inline uint32_t read_le(const std::vector<uint8_t>& bytes, std::size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes.at(at + i);
    return value;
}

inline StoredMember find_member(const std::vector<uint8_t>& zip, const std::string& name) {
    std::size_t end = zip.size() - 22;
    while (read_le(zip, end, 4) != 0x06054b50) --end;
    std::size_t central = read_le(zip, end + 16, 4);
    for (uint32_t entry = 0; entry < read_le(zip, end + 10, 2); ++entry) {
        uint32_t name_length = read_le(zip, central + 28, 2);
        std::string entry_name(
            zip.begin() + static_cast<std::ptrdiff_t>(central + 46),
            zip.begin() + static_cast<std::ptrdiff_t>(central + 46 + name_length));
        if (entry_name == name) {
            std::size_t local = read_le(zip, central + 42, 4);
            std::size_t data =
                local + 30 + read_le(zip, local + 26, 2) + read_le(zip, local + 28, 2);
            StoredMember member;
            member.flags = static_cast<uint16_t>(read_le(zip, local + 6, 2));
            member.method = static_cast<uint16_t>(read_le(zip, local + 8, 2));
            member.crc = read_le(zip, local + 14, 4);
            member.uncompressed_size = read_le(zip, local + 22, 4);
            auto first = zip.begin() + static_cast<std::ptrdiff_t>(data);
            member.data.assign(first, first + read_le(zip, local + 18, 4));
            return member;
        }
        central += 46 + name_length + read_le(zip, central + 30, 2) + read_le(zip, central + 32, 2);
    }
    return {};
}

// A fixture member and the input it was made from (paths below tests/data/zip/legacy/).
struct FixtureCase {
    const char* archive;
    const char* member;
    const char* input;
};

inline void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.archive << ":" << c.member; }

// Decodes a fixture member straight through its method and compares it with its input.
inline void expect_fixture_decodes(const FixtureCase& c) {
    StoredMember member =
        find_member(read_test_file(std::string("zip/legacy/") + c.archive), c.member);
    ASSERT_FALSE(member.data.empty() && member.uncompressed_size != 0) << "member not found";
    MethodRun run = run_method(member.method, member.flags, member.data, member.uncompressed_size);
    EXPECT_EQ(run.output, read_test_file(std::string("zip/legacy/inputs/") + c.input));
    EXPECT_EQ(run.crc, member.crc);
}

}  // namespace wf::testing
