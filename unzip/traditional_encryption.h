// The traditional ZIP encryption (PKWARE's stream cipher of three 32-bit keys): the keys made
// from a password, the 12-byte header before the data with its check byte, and the decryption
// of the data in place. Weak by today's measure, but what DOS-era archives with a password use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wf {

constexpr std::size_t kEncryptionHeaderSize = 12;

struct TraditionalKeys {
    uint32_t key0 = 0x12345678;
    uint32_t key1 = 0x23456789;
    uint32_t key2 = 0x34567890;
};

// The keys after the password's bytes.
TraditionalKeys keys_from_password(const std::string& password);

// Decrypts `count` bytes in place, advancing the keys.
void decrypt_bytes(TraditionalKeys& keys, uint8_t* data, std::size_t count);

// Whether the member's decrypted 12-byte header ends in the high byte of `check` (the CRC's
// high 16 bits, or the DOS time when a data descriptor follows the data): the password fits.
bool encryption_header_fits(const uint8_t* header, uint16_t check);

}  // namespace wf
