// The ZIP engine's state for one archive, and the byte, bit and output operations that every
// compression method shares.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/file_replacement.h"
#include "dos/files.h"
#include "unzip/crc32.h"
#include "unzip/member_lines.h"
#include "unzip/tool_extension.h"
#include "unzip/traditional_encryption.h"
#include "unzip/zip_output.h"

namespace wf {

class OrderedOutput;

constexpr std::size_t kArchiveBlockSize = 2048;  // archive reads start at multiples of this
// The input buffer holds several blocks, so that member data is read in few calls.
constexpr std::size_t kInputBufferSize = 32 * kArchiveBlockSize;
constexpr std::size_t kOutputBlockSize = 2048;  // output is CRC-checked and written per block
constexpr std::size_t kWindowSize = 32768;      // inflate and explode window
constexpr std::size_t kMembersPerBlock = 64;    // central directory members held at once
constexpr std::size_t kNameCapacity = 80;       // names and paths: at most 79 characters
// Bits for the paths an extraction made: 256 KiB, about 9 % of them set at 65,535 members.
constexpr std::size_t kNamesMadeBits = std::size_t{1} << 21;

// What the central directory walk keeps of one accepted member until it is extracted.
struct MemberInfo {
    uint16_t dos_attributes = 0x20;
    uint16_t host_system = 0;
    // 64 bits wide for ZIP64 archives (wrenfold-unzip only); 32-bit values otherwise.
    uint64_t local_header_offset = 0;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint32_t crc = 0;
    bool encrypted = false;
    bool lower_case = false;  // names from MS-DOS, VM/CMS and CP/M hosts are lower-cased
};

struct EndRecord {
    uint16_t this_disk = 0;
    uint16_t central_disk = 0;
    uint16_t entries_this_disk = 0;
    // Wider than the record's fields, for the ZIP64 end record's values.
    uint64_t total_entries = 0;
    uint64_t central_size = 0;
    uint64_t central_offset = 0;
    uint16_t comment_length = 0;
};

// The local header's fields behind its signature.
struct LocalHeader {
    uint8_t version_needed = 0;
    uint8_t version_host = 0;
    uint16_t flags = 0;  // bit 1: 8 KB dictionary, bit 2: three trees, bit 3: data descriptor
    uint16_t method = 0;
    uint16_t time = 0;  // MS-DOS packed
    uint16_t date = 0;  // MS-DOS packed
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
    uint16_t name_length = 0;
    uint16_t extra_length = 0;
};

enum class DiskFullState : uint8_t { none, go_on, stop };

// The work area, one method at a time.
constexpr uint16_t kUnusedCode = 0xFFFF;  // prefix of a string-table code not yet defined
struct UnshrinkLayout {
    uint16_t prefix[8193];  // kUnusedCode marks an unused code
    uint8_t suffix[8193];
    uint8_t stack[8192];  // filled from its end towards its start
};
struct ExpandLayout {
    uint8_t window[16384];
    // By index, then set: each follower with what decoding the character after it needs.
    uint32_t followers[64][256];
    uint8_t set_lengths[256];
};
// Inflate's output ring: two windows and room for the fast copies' overrun and a mirror of its
// first bytes. Its first half is the window that the next member finds.
constexpr std::size_t kInflateRingSize = 2 * kWindowSize;
constexpr std::size_t kInflateOverrun = 320;
union WorkArea {
    uint8_t window[kWindowSize];
    uint8_t inflate_ring[kInflateRingSize + kInflateOverrun];
    UnshrinkLayout shrink;
    ExpandLayout reduce;
};

// The open archive: sequential reads from a position set by seek.
class ArchiveStream {
  public:
    virtual ~ArchiveStream() = default;
    virtual bool seek(uint64_t position) = 0;
    // Bytes read, fewer only at the end of the file; 0 when nothing could be read.
    virtual std::size_t read(uint8_t* destination, std::size_t count) = 0;
};

// Where a member's output goes: the output file, or nowhere when only testing.
class OutputSink {
  public:
    virtual ~OutputSink() = default;
    // Bytes written; fewer than `count` when the disk is full.
    virtual std::size_t write(const uint8_t* data, std::size_t count) = 0;
};

// A string hash that finds a key by a view of it, without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

struct ExtractionState {
    ZipOutput* output = nullptr;
    std::string archive_path;  // at most 79 characters
    OverwritePolicy policy = OverwritePolicy::Replace;
    bool replace_all = false;
    bool replace_none = false;
    bool ask_when_not_older = false;
    bool test_only = false;         // decode and check, write nothing
    bool keep_attributes = false;   // set each file's DOS attributes from its member
    ToolExtension* tool = nullptr;  // wrenfold-unzip's additions; the installer has none

    // Archive input: the buffer holds the bytes of the file from `input_file_position` on;
    // 4 bytes behind its end carry the start of the later block during the end-record search.
    ArchiveStream* archive = nullptr;
    uint64_t archive_length = 0;
    std::vector<uint8_t> input;
    std::size_t input_held = 0;      // bytes of the file in the buffer
    std::size_t input_position = 0;  // read position in the buffer
    std::size_t input_unread = 0;
    uint64_t input_file_position = 0;
    int64_t offset_shift = 0;  // added to archive-relative offsets; wider than they are
    EndRecord end;

    // Directories of output paths already found or made in this archive.
    std::unordered_set<std::string> known_directories;
    // Directories this archive's extraction made (with their host paths), and the output paths
    // it has made or written in them, a-z lower-cased as the file system looks names up: in a
    // directory of the first, a path not in the second has nothing there yet. The paths are
    // kept as three bits of their hashes each, a fixed kNamesMadeBits however many members come:
    // bits set by other paths only send a path through the look-up of what is there.
    std::unordered_map<std::string, ResolvedDirectory, TextHash, std::equal_to<>> made_directories;
    std::vector<uint64_t> names_made;
    // The made directory the last new file went into, held open for the next (members come
    // grouped by directory); this archive's only.
    DirectoryCache output_directory;
    // `output` itself while extracting: new files finish on the finisher's thread.
    OrderedOutput* ordered = nullptr;

    std::string header_name;                 // current member's name field, as stored
    std::string name;                        // current member name (DOS form), then its output path
    std::string line;                        // the member's line, its buffer kept for the next
    std::vector<std::string> closing_lines;  // the lines that end it, likewise
    bool name_has_no_spelling = false;       // a Unicode name code page 437 cannot spell
    std::vector<uint8_t> extra;              // current extra field: its Unicode path is read
    int result = 0;

    // The member being extracted.
    LocalHeader local;
    int64_t remaining_compressed = 0;  // goes down at every byte request
    uint32_t remaining_uncompressed = 0;
    // The size the headers state (the central header's when a data descriptor follows the
    // data): inflate writes no more than this.
    uint64_t stated_size = 0xFFFFFFFF;
    uint32_t expected_crc = 0;
    uint32_t running_crc = 0xFFFFFFFF;
    uint16_t general_flags = 0;
    uint64_t compressed_size = 0;
    uint8_t last_byte = 0;  // the byte last delivered, repeated when the data has run out

    std::vector<uint8_t> output_buffer;  // kOutputBlockSize + 1 bytes
    std::size_t output_count = 0;
    std::size_t output_written_ahead = 0;  // leading bytes of the buffer already in the file
    uint64_t bytes_passed_on = 0;
    OutputSink* output_file = nullptr;
    DiskFullState disk_full = DiskFullState::none;

    // Traditional encryption: the member's bytes not yet decrypted are decrypted in the input
    // buffer as it is filled, none beyond the member's end.
    bool decrypting = false;
    TraditionalKeys keys;
    uint64_t encrypted_left = 0;

    std::unique_ptr<WorkArea> work;
    bool first_pass = true;  // the window holds nothing of this member's past yet
};

inline uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get_le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Eight bytes as one little-endian word: how the bit reader adds whole bytes in one load.
inline uint64_t get_le64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, 8);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

// The directory this extraction made that `path` lies in, when nothing can be at `path` yet
// (this extraction has not made or written it); null otherwise.
const ResolvedDirectory* untouched_path_directory(const ExtractionState& state,
                                                  const std::string& path);

// Records that this extraction made or wrote `path`.
void note_path_made(ExtractionState& state, const std::string& path);

// Waits until every file handed over has its name (and its lines are out): before a look-up
// on the drive, which must see them.
void settle_handed_over(ExtractionState& state);

// Allocates the input and output buffers and the work area; false when memory is short.
bool allocate_buffers(ExtractionState& state);

// Readies the output buffer and the CRC for the next member's data.
void start_member_output(ExtractionState& state);

// Reads the archive's next block into the input buffer, behind the bytes it held; false when
// the read delivers nothing.
bool refill_input(ExtractionState& state);

// Decrypts the buffer's bytes from `from` on that belong to the encrypted member.
void decrypt_input(ExtractionState& state, std::size_t from);

// Delivers the member's next compressed byte; false when the compressed count is used up or
// the archive has no more data. The delivered byte is also kept in `last_byte`. Inline: the
// byte-at-a-time readers call it for every byte.
inline bool next_compressed_byte(ExtractionState& state, uint8_t& byte) {
    if (state.remaining_compressed <= 0) return false;
    --state.remaining_compressed;
    if (state.input_unread == 0 && !refill_input(state)) return false;
    byte = state.input[state.input_position++];
    --state.input_unread;
    state.last_byte = byte;
    return true;
}

// Passes `count` bytes from the start of the work area to the output.
void flush_window(ExtractionState& state, std::size_t count);

// Passes bytes to the output as if through the output buffer: the same blocks, CRC and write
// errors, but whole blocks go out straight from `data`.
void pass_to_output(ExtractionState& state, const uint8_t* data, std::size_t count);

// CRC-checks and writes the buffered output bytes; 0 or 50 (`ZipResult::output_error`).
int flush_output(ExtractionState& state);

}  // namespace wf
