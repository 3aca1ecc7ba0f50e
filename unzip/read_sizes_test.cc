// The decoders take their input in wide loads where the input buffer holds enough bytes and
// byte by byte elsewhere. An archive that delivers one byte per read keeps them on the byte-wise
// path throughout: whole and cut members must decode to the same bytes either way.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "unzip/method_test_support.h"

namespace wf {
namespace {

using testing::MethodHarness;
using testing::MethodRun;

// Delivers at most the next of `sizes` bytes per read, going round them.
class ShortReadArchive : public ArchiveStream {
  public:
    ShortReadArchive(std::vector<uint8_t> bytes, std::vector<std::size_t> sizes)
        : inner_(std::move(bytes)), sizes_(std::move(sizes)) {}
    bool seek(uint64_t position) override { return inner_.seek(position); }
    std::size_t read(uint8_t* destination, std::size_t count) override {
        const std::size_t size = sizes_[reads_++ % sizes_.size()];
        return inner_.read(destination, std::min(count, size));
    }

  private:
    MemoryArchive inner_;
    std::vector<std::size_t> sizes_;
    std::size_t reads_ = 0;
};

// Reads of `read_sizes` bytes, or as many as the input buffer takes when empty.
MethodRun decode(const testing::StoredMember& member, std::size_t cut,
                 const std::vector<std::size_t>& read_sizes) {
    std::vector<uint8_t> data(member.data.begin(),
                              member.data.begin() + static_cast<std::ptrdiff_t>(cut));
    MethodHarness harness(member.method, member.flags, data, member.uncompressed_size);
    ShortReadArchive short_reads(data, read_sizes);
    if (!read_sizes.empty()) harness.state.archive = &short_reads;
    decompress_member(harness.state);
    return harness.finish();
}

MethodRun decode(const testing::StoredMember& member, std::size_t cut, bool one_byte_reads) {
    return decode(member, cut,
                  one_byte_reads ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
}

testing::StoredMember deflated_member() {
    std::mt19937 random(11);
    std::vector<uint8_t> text;
    while (text.size() < 60000) {
        text.push_back(static_cast<uint8_t>('a' + random() % 6));
        if (random() % 9 == 0) text.push_back(' ');
    }
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = text.data();
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return {8, 0, static_cast<uint32_t>(crc32(0, text.data(), static_cast<uInt>(text.size()))),
            static_cast<uint32_t>(text.size()), packed};
}

TEST(ReadSizes, WholeAndCutMembersDecodeAlikeByteByByte) {
    std::vector<std::pair<std::string, testing::StoredMember>> members = {
        {"deflated", deflated_member()}};
    for (const char* archive : {"shrink.zip", "reduce1.zip", "reduce2.zip", "reduce3.zip",
                                "reduce4.zip", "implode4.zip", "implode8lit.zip"}) {
        std::vector<uint8_t> zip = testing::read_test_file(std::string("zip/legacy/") + archive);
        for (const char* name : {"TEXT.TXT", "BINARY.BIN"})
            members.emplace_back(std::string(archive) + ":" + name,
                                 testing::find_member(zip, name));
    }
    for (const auto& [what, member] : members) {
        ASSERT_FALSE(member.data.empty()) << what;
        const std::size_t size = member.data.size();
        for (std::size_t cut : {size, size - 1, size - 3, size - 9, size / 2, std::size_t{5}}) {
            MethodRun fast = decode(member, cut, false);
            MethodRun slow = decode(member, cut, true);
            EXPECT_EQ(fast.output, slow.output) << what << " cut at " << cut;
            EXPECT_EQ(fast.crc, slow.crc) << what << " cut at " << cut;
            if (cut == size) {
                EXPECT_EQ(fast.crc, member.crc) << what;
            }
        }
    }
}

// Reads a few bytes longer than a wide load take the decoders from one path to the other and
// back many times inside a member, across refills of the input buffer.
TEST(ReadSizes, ShortReadsSwitchingPathsDecodeAsByteByByte) {
    const std::vector<std::vector<std::size_t>> patterns = {{9}, {8, 13, 1, 30}, {17, 3, 64}};
    for (const char* archive :
         {"shrink.zip", "reduce1.zip", "reduce2.zip", "reduce3.zip", "reduce4.zip",
          "rep_shrink.zip", "rep_reduce1.zip", "rep_reduce4.zip"}) {
        const std::vector<uint8_t> zip =
            testing::read_test_file(std::string("zip/legacy/") + archive);
        const bool repeat = std::string(archive).starts_with("rep_");
        const testing::StoredMember member =
            testing::find_member(zip, repeat ? "Repeat.Dat" : "TEXT.TXT");
        ASSERT_FALSE(member.data.empty()) << archive;
        const std::size_t size = member.data.size();
        for (std::size_t cut : {size, size - 2, size / 3}) {
            const MethodRun byte_wise = decode(member, cut, true);
            for (const std::vector<std::size_t>& pattern : patterns) {
                const MethodRun mixed = decode(member, cut, pattern);
                EXPECT_EQ(mixed.output, byte_wise.output)
                    << archive << " cut at " << cut << ", reads of " << pattern[0] << "...";
                EXPECT_EQ(mixed.crc, byte_wise.crc) << archive << " cut at " << cut;
            }
            if (cut == size) {
                EXPECT_EQ(byte_wise.crc, member.crc) << archive;
            }
        }
    }
}

}  // namespace
}  // namespace wf
