#include "unzip/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace wf {
namespace {

TEST(UpdateCrc, AgreesWithZlibAtEveryLengthAndSplit) {
    std::vector<uint8_t> data(1000);
    std::mt19937 random(7);
    for (auto& byte : data) byte = static_cast<uint8_t>(random());
    for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 999, 1000}) {
        uLong expected = crc32(0, data.data(), static_cast<uInt>(length));
        EXPECT_EQ(~update_crc(0xFFFFFFFF, data.data(), length), expected) << length;
        std::size_t half = length / 3;
        uint32_t split = update_crc(0xFFFFFFFF, data.data(), half);
        split = update_crc(split, data.data() + half, length - half);
        EXPECT_EQ(~split, expected) << length;
    }
    const char* check = "123456789";
    EXPECT_EQ(~update_crc(0xFFFFFFFF, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
}

}  // namespace
}  // namespace wf
