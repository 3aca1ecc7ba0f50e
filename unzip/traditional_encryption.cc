/*
 * Runs the password and then each decrypted byte through the same key update, so the keys depend
 * on all earlier plain bytes and data must be decrypted in order, without gaps or repeats.
 */
#include "unzip/traditional_encryption.h"

#include "unzip/crc32.h"

namespace wf {

namespace {

// One byte through the CRC register, without the complements of a whole CRC.
uint32_t crc_byte(uint32_t crc, uint8_t byte) { return update_crc_tables(crc, &byte, 1); }

void update_keys(TraditionalKeys& keys, uint8_t plain) {
    keys.key0 = crc_byte(keys.key0, plain);
    // Wrapping modulo 2^32 is part of the cipher, and each key builds on the one just updated.
    keys.key1 = (keys.key1 + (keys.key0 & 0xFF)) * 134775813 + 1;
    keys.key2 = crc_byte(keys.key2, static_cast<uint8_t>(keys.key1 >> 24));
}

uint8_t key_stream_byte(const TraditionalKeys& keys) {
    const uint32_t temp = (keys.key2 | 2) & 0xFFFF;
    return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

}  // namespace

TraditionalKeys keys_from_password(const std::string& password) {
    TraditionalKeys keys;
    for (char c : password) update_keys(keys, static_cast<uint8_t>(c));
    return keys;
}

void decrypt_bytes(TraditionalKeys& keys, uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // The key stream byte comes from the keys before this byte's update, which takes the plain
        // byte, not the encrypted one.
        const auto plain = static_cast<uint8_t>(data[i] ^ key_stream_byte(keys));
        update_keys(keys, plain);
        data[i] = plain;
    }
}

bool encryption_header_fits(const uint8_t* header, uint16_t check) {
    // For a CRC of 0xAABBCCDD `check` is 0xAABB and the last byte must be 0xAA; about one wrong
    // password in 256 passes too.
    return header[kEncryptionHeaderSize - 1] == static_cast<uint8_t>(check >> 8);
}

}  // namespace wf
