// Damaged shrunk, reduced and imploded members: every decoder ends, stays inside its buffers and
// leaves the damage to the CRC check.
#include <gtest/gtest.h>

#include <random>

#include "unzip/method_test_support.h"

namespace wf {
namespace {

using testing::find_member;
using testing::read_test_file;
using testing::run_method;
using testing::StoredMember;

const char* const kArchives[] = {"shrink.zip",      "reduce1.zip",  "reduce2.zip",
                                 "reduce3.zip",     "reduce4.zip",  "implode4.zip",
                                 "implode4lit.zip", "implode8.zip", "implode8lit.zip"};

class DamagedMember : public ::testing::TestWithParam<const char*> {
  protected:
    StoredMember member() const {
        return find_member(read_test_file(std::string("zip/legacy/") + GetParam()), "TEXT.TXT");
    }
    // Exploding and expanding stop at the declared size; unshrinking ends with its data only.
    static void expect_bounded(const testing::MethodRun& run, const StoredMember& original) {
        if (original.method != 1) {
            EXPECT_LE(run.output.size(), original.uncompressed_size);
        }
    }
};

TEST_P(DamagedMember, FlippedBytesShowInTheCrc) {
    const StoredMember original = member();
    const std::size_t size = original.data.size();
    // In the trees or follower sets, early in the data, in the middle, near the end.
    for (std::size_t at : {std::size_t{3}, std::size_t{40}, size / 2, size - 20}) {
        StoredMember damaged = original;
        damaged.data[at] ^= 0x5A;
        testing::MethodRun run =
            run_method(damaged.method, damaged.flags, damaged.data, damaged.uncompressed_size);
        EXPECT_NE(run.crc, original.crc) << "flipped at " << at;
        expect_bounded(run, original);
    }
}

TEST_P(DamagedMember, TruncatedDataEndsSoonAfterItsLastByte) {
    const StoredMember original = member();
    for (std::size_t kept : {std::size_t{0}, std::size_t{1}, original.data.size() / 2}) {
        std::vector<uint8_t> data(original.data.begin(),
                                  original.data.begin() + static_cast<std::ptrdiff_t>(kept));
        // A declared size far beyond what the data holds is not produced from nothing.
        testing::MethodRun run = run_method(original.method, original.flags, data, 0x7FFFFFFF);
        EXPECT_NE(run.crc, original.crc) << "kept " << kept;
        EXPECT_LE(run.output.size(), original.uncompressed_size) << "kept " << kept;
    }
}

TEST_P(DamagedMember, RandomDamageEnds) {
    const StoredMember original = member();
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        StoredMember damaged = original;
        for (int flips = 1 + round % 8; flips > 0; --flips) {
            damaged.data[random() % damaged.data.size()] = static_cast<uint8_t>(random());
        }
        testing::MethodRun run =
            run_method(damaged.method, damaged.flags, damaged.data, damaged.uncompressed_size);
        expect_bounded(run, original);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, DamagedMember, ::testing::ValuesIn(kArchives));

}  // namespace
}  // namespace wf
