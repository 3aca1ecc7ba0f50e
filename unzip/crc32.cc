/*
 * Advances a CRC-32 register over a byte range by one of two routes that give the same register.
 * On x86-64 processors with the needed instructions, update_crc folds the largest multiple of 16
 * bytes of an input of at least 64, then passes the rest to update_crc_tables. Shorter input and
 * other processors use the tables alone, which are built at compile time. Neither route inverts
 * the register or keeps it between calls, so a caller may split its data anywhere.
 */
#include "unzip/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace wf {

namespace {

// Slicing-by-8: tables[k][b] is the CRC of byte b followed by k zero bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables make_tables() {
    CrcTables tables{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t crc = b;
        // The negated low bit is a mask of all ones or all zeros, so the polynomial goes in only
        // when a 1 is shifted out. For b = 128, seven shifts give 1 and the eighth gives
        // 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        tables[0][b] = crc;
    }
    // Each table feeds one more zero byte to the entries of the table before it, so k must ascend.
    for (std::size_t k = 1; k < 8; ++k)
        for (uint32_t b = 0; b < 256; ++b)
            tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
    return tables;
}

constexpr CrcTables kTables = make_tables();

#if defined(__x86_64__)

// Folding with carry-less multiplication: four 128-bit lanes are folded 64 bytes forward at a
// time, then into one lane, which Barrett reduction turns into the CRC. The constants are
// x^n mod P for the fold distances, bit-reflected, and the reduction's P and floor(x^64 / P).
#define WF_FOLDING __attribute__((target("pclmul,sse4.1")))

WF_FOLDING inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

WF_FOLDING inline __m128i fold(__m128i lane, __m128i constants, __m128i next) {
    __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// Takes whole 16-byte units, at least 64 bytes.
WF_FOLDING uint32_t fold_crc(uint32_t crc, const uint8_t* data, std::size_t length) {
    // The register is XORed into the first four bytes, where a bytewise loop would mix it in.
    // Fewer than 64 bytes would make the subtraction below wrap.
    __m128i x0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = load(data + 16);
    __m128i x2 = load(data + 32);
    __m128i x3 = load(data + 48);
    data += 64;
    length -= 64;
    const __m128i by4 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
    while (length >= 64) {
        x0 = fold(x0, by4, load(data));
        x1 = fold(x1, by4, load(data + 16));
        x2 = fold(x2, by4, load(data + 32));
        x3 = fold(x3, by4, load(data + 48));
        data += 64;
        length -= 64;
    }
    const __m128i by1 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
    // x0 holds the earliest bytes, so the lanes must be merged in this order, each fold moving it
    // 16 bytes forward.
    x0 = fold(x0, by1, x1);
    x0 = fold(x0, by1, x2);
    x0 = fold(x0, by1, x3);
    while (length >= 16) {
        x0 = fold(x0, by1, load(data));
        data += 16;
        length -= 16;
    }
    // 128 bits to 64, then to 32.
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x0, by1, 0x10), _mm_srli_si128(x0, 8));
    x = _mm_xor_si128(
        _mm_clmulepi64_si128(_mm_and_si128(x, mask32), _mm_set_epi64x(0, 0x163CD6124), 0x00),
        _mm_srli_si128(x, 4));
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    // The first product estimates the quotient and the second multiplies it by P; the XOR with x
    // leaves the remainder in the second 32-bit element.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(t, x), 1));
}

bool has_folding() {
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

#undef WF_FOLDING

#endif

}  // namespace

uint32_t update_crc_tables(uint32_t crc, const uint8_t* data, std::size_t length) {
    while (length >= 8) {
        uint32_t low;
        uint32_t high;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        low ^= crc;
        // The first of the eight bytes has seven more behind it and so uses table 7; the last has
        // none and uses table 0.
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
              kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^
              kTables[2][(high >> 8) & 0xFF] ^ kTables[1][(high >> 16) & 0xFF] ^
              kTables[0][high >> 24];
        data += 8;
        length -= 8;
    }
    while (length-- > 0) crc = (crc >> 8) ^ kTables[0][(crc ^ *data++) & 0xFF];
    return crc;
}

uint32_t update_crc(uint32_t crc, const uint8_t* data, std::size_t length) {
#if defined(__x86_64__)
    if (length >= 64 && has_folding()) {
        // With length 100, whole is 96 and the tables take the last 4 bytes.
        std::size_t whole = length & ~std::size_t{15};
        crc = fold_crc(crc, data, whole);
        data += whole;
        length -= whole;
    }
#endif
    return update_crc_tables(crc, data, length);
}

}  // namespace wf
