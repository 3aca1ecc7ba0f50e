#include "unzip/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace wf {
namespace {

// Lengths around the 8-byte table steps and the 16- and 64-byte folding steps, from an odd
// address too, whole and split in two calls.
TEST(UpdateCrc, AgreesWithZlibAtEveryLengthAndSplit) {
    std::vector<uint8_t> buffer(5001);
    std::mt19937 random(7);
    for (auto& byte : buffer) byte = static_cast<uint8_t>(random());
    for (std::size_t start : {0, 1}) {
        const uint8_t* data = buffer.data() + start;
        for (std::size_t length :
             {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 999, 1000, 5000}) {
            uLong expected = crc32(0, data, static_cast<uInt>(length));
            EXPECT_EQ(~update_crc(0xFFFFFFFF, data, length), expected) << length;
            EXPECT_EQ(~update_crc_tables(0xFFFFFFFF, data, length), expected) << length;
            std::size_t half = length / 3;
            uint32_t split = update_crc(0xFFFFFFFF, data, half);
            split = update_crc(split, data + half, length - half);
            EXPECT_EQ(~split, expected) << length;
        }
    }
    const char* check = "123456789";
    EXPECT_EQ(~update_crc(0xFFFFFFFF, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
}

}  // namespace
}  // namespace wf
