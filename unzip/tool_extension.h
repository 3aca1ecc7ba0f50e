// What wrenfold-unzip adds to the engine and the installer never asks for: ZIP64 archives,
// names of any length (UTF-8 ones too), methods beyond the installer's (Deflate64 here, the
// distribution's libraries through `decode`), traditional encryption, the choice of members, a
// listing instead of an extraction, member data to one sink (standard output) and paths left
// out. The installer passes no extension, and the engine then is exactly the installer's.
#pragma once

#include <cstdint>
#include <string>

namespace wf {

struct ExtractionState;
class OutputSink;

// A member as the central directory describes it, for a listing.
struct ListedMember {
    std::string name;  // UTF-8: the Unicode name, or the code page 437 name's glyphs
    uint16_t method = 0;
    uint16_t flags = 0;  // general purpose: bit 0 encrypted, 3 data descriptor, 11 UTF-8 name
    uint16_t time = 0;   // MS-DOS packed
    uint16_t date = 0;
    uint32_t crc = 0;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint8_t host_system = 0;
    bool aes = false;  // WinZip AES (method 99 with its extra field)
};

class ToolExtension {
  public:
    virtual ~ToolExtension() = default;

    // Whether the member (its name as UTF-8, before mapping) is to be extracted or tested.
    virtual bool selected(const std::string& name) = 0;
    // Listing: each member of the central directory, in order; nothing is extracted.
    virtual void list(const ListedMember& member) = 0;
    // Whether `decode` knows the method (a library's: bzip2, LZMA, XZ, Zstandard).
    virtual bool decodes(uint16_t method) const = 0;
    // Decodes the member whose local header was just read, through the state's input and
    // output operations (the CRC check follows as for every method).
    virtual void decode(ExtractionState& state) = 0;
    // The password for a traditionally encrypted member; empty when there is none.
    virtual std::string password(const std::string& name) = 0;

    bool list_only = false;
    bool selects_all = true;          // no names to choose by: `selected` needs no call
    bool junk_paths = false;          // members are written by their last name component
    OutputSink* data_sink = nullptr;  // every member's data goes here, no file is made
    // Set by the engine when it refused the archive because members share bytes.
    bool overlapping_members = false;
};

}  // namespace wf
