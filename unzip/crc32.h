// CRC-32 of the ZIP format: reflected polynomial 0xEDB88320.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wf {

// Advances the CRC register over the bytes. The register starts at 0xFFFFFFFF and the final
// CRC is its complement; callers keep the register between calls.
uint32_t update_crc(uint32_t crc, const uint8_t* data, std::size_t length);

// The same with tables only: the path of processors without carry-less multiplication, and of
// short pieces on every processor.
uint32_t update_crc_tables(uint32_t crc, const uint8_t* data, std::size_t length);

}  // namespace wf
