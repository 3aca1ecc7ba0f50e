/*
 * Opens an ISO 9660 CD image, turns its directory tree into a flat list of DOS paths and hands out
 * file contents in pieces. Opening looks for the primary volume descriptor, which gives the block
 * size and the root directory's extent, and leaves the volume holding the image bytes. The tree
 * walk starts from that root and shares one Walk through its recursion, checking each extent
 * against the image before it is read or listed. File reading relies on the offsets and sizes of
 * those entries, so the order is open, tree, file.
 */
#include "disks/iso_image.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "disks/little_endian.h"

namespace wf {
namespace {

// The volume descriptors start at sector 16.
constexpr uint64_t kDescriptorOffset = uint64_t{16} * 2048;
constexpr int kMaxDescriptors = 64;                        // a set holds a few; more is no CD
constexpr uint64_t kMaxVolumeBytes = uint64_t{900} << 20;  // the largest CD-ROM
constexpr int kMaxDepth = 8;                               // the nesting ISO 9660 allows
constexpr std::size_t kMaxEntries = 65536;
constexpr std::size_t kPieceBytes = 32768;

std::string trimmed(const uint8_t* field, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(field), size);
    // In an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The seven bytes of a recording date as DOS stores a time (DOS starts in 1980).
void recording_time(const uint8_t* at, uint16_t& dos_date, uint16_t& dos_time) {
    const int year = 1900 + at[0];
    if (year < 1980 || at[1] < 1 || at[1] > 12 || at[2] < 1 || at[2] > 31) {
        dos_date = (1 << 5) | 1;  // 1 January 1980
        dos_time = 0;
        return;
    }
    // Seven bits of years since 1980, four of month, five of day: the bytes 95, 6, 15 give 15 << 9
    // | 6 << 5 | 15 = 0x1ECF. Years stop at 127 (2107), the most the field holds.
    dos_date = static_cast<uint16_t>(std::min(year - 1980, 127) << 9 | at[1] << 5 | at[2]);
    // DOS counts seconds in steps of two. The limits keep a bad hour, minute or second from
    // spilling into the neighbouring bits.
    dos_time = static_cast<uint16_t>(std::min<int>(at[3], 23) << 11 |
                                     std::min<int>(at[4], 59) << 5 | std::min<int>(at[5], 59) / 2);
}

// A level-1 name as a DOS driver shows it: the version (";1") and a lone trailing dot cut.
std::string dos_name(const uint8_t* name, std::size_t length) {
    std::string text(reinterpret_cast<const char*>(name), length);
    // "README.;1" becomes "README." and then "README". A bare ";1" becomes empty, which
    // is_sound_name refuses.
    const std::size_t version = text.find(';');
    if (version != std::string::npos) text.erase(version);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Twelve characters are eight, a dot and three. Refusing separators and a leading dot keeps each
// name a single step of the path that add_record joins with backslashes.
bool is_sound_name(const std::string& name) {
    if (name.empty() || name.size() > 12 || name[0] == '.') return false;
    std::size_t dots = 0;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || std::strchr("/\\:*?\"<>|; ", c) != nullptr) return false;
        if (c == '.') ++dots;
    }
    return dots <= 1;
}

bool read_descriptors(const ImageBytes& bytes, IsoVolume& volume, std::string& error) {
    uint8_t sector[2048];
    for (int i = 0; i < kMaxDescriptors; ++i) {
        if (!bytes.read(kDescriptorOffset + uint64_t{2048} * i, sector, sizeof sector) ||
            std::memcmp(sector + 1, "CD001", 5) != 0)
            break;
        if (sector[0] == 255) break;   // the set's terminator
        if (sector[0] != 1) continue;  // boot records and Joliet's supplementary descriptors
        const uint32_t block = le16(sector + 128);
        // Multiplied in 64 bits, since a 32-bit block count times the block size can pass 4 GB.
        // 333000 blocks of 2048 bytes give 681984000, about 650 MB.
        const uint64_t volume_bytes = uint64_t{le32(sector + 80)} * block;
        if (block != 512 && block != 1024 && block != 2048) {
            error = "an ISO image with blocks of " + std::to_string(block) + " bytes";
            return false;
        }
        if (volume_bytes > kMaxVolumeBytes) {
            error = "an ISO image of " + std::to_string(volume_bytes >> 20) +
                    " MB (a CD-ROM holds at most 900 MB; DVD images are not read)";
            return false;
        }
        if (volume_bytes > bytes.size()) {
            error = "the volume descriptor declares " + std::to_string(volume_bytes) +
                    " bytes, the image holds " + std::to_string(bytes.size());
            return false;
        }
        // The descriptor embeds the root's own directory record, with the extent at 2 and the
        // length at 10 as in add_record. walk_directory checks that range before reading it.
        const uint8_t* root = sector + 156;
        volume.block_bytes = block;
        volume.root_offset = uint64_t{le32(root + 2)} * block;
        volume.root_bytes = le32(root + 10);
        volume.label = trimmed(sector + 40, 32);
        return true;
    }
    error = "an ISO image without a primary volume descriptor";
    return false;
}

bool open_volume(std::unique_ptr<ImageBytes> bytes, IsoVolume& volume, std::string& error) {
    volume = IsoVolume{};
    if (bytes->size() > kMaxVolumeBytes + kDescriptorOffset) {
        error = "an ISO image of " + std::to_string(bytes->size() >> 20) +
                " MB (a CD-ROM holds at most 900 MB; DVD images are not read)";
        return false;
    }
    if (!read_descriptors(*bytes, volume, error)) return false;
    volume.bytes = std::move(bytes);
    return true;
}

// The walk of read_iso_tree.
struct Walk {
    const IsoVolume& volume;
    std::vector<IsoEntry>& tree;
    std::string& error;
    std::unordered_set<uint64_t> directories;  // the extents read, so each is read once
};

// Written as a subtraction because offset + size could wrap. The first test keeps the subtraction
// from wrapping in turn. In an image of 1000 bytes, 200 bytes at 900 fail, as only 100 remain.
bool inside(const IsoVolume& volume, uint64_t offset, uint64_t size) {
    return offset <= volume.bytes->size() && size <= volume.bytes->size() - offset;
}

bool add_record(Walk& walk, const uint8_t* record, const std::string& prefix, int depth,
                std::vector<std::size_t>& subdirectories) {
    const uint8_t flags = record[25];
    const std::size_t name_length = record[32];
    // The one-byte names 0 and 1 stand for the directory itself and its parent. They must be
    // skipped before the name check, which would refuse them as control characters.
    if (name_length == 1 && (record[33] == 0 || record[33] == 1)) return true;  // . and ..
    const std::string where = prefix.empty() ? "the root directory" : prefix;
    if ((flags & 0x80) != 0) {
        walk.error = "a file in several extents in " + where;
        return false;
    }
    IsoEntry entry;
    const std::string name = dos_name(record + 33, name_length);
    if (!is_sound_name(name)) {
        walk.error = "a name that is no DOS name in " + where;
        return false;
    }
    entry.path = prefix.empty() ? name : prefix + "\\" + name;
    entry.directory = (flags & 0x02) != 0;
    entry.offset = uint64_t{le32(record + 2)} * walk.volume.block_bytes;
    entry.size = le32(record + 10);
    recording_time(record + 18, entry.dos_date, entry.dos_time);
    if (!inside(walk.volume, entry.offset, entry.size)) {
        walk.error = entry.path + " lies past the end of the image (" +
                     std::to_string(walk.volume.bytes->size()) + " bytes)";
        return false;
    }
    if (walk.tree.size() >= kMaxEntries) {
        walk.error = "the image holds more than " + std::to_string(kMaxEntries) +
                     " files and directories (the most a disk holds here)";
        return false;
    }
    // The root has depth 0, so directories can lie eight levels below it. A directory at depth 8
    // may still hold files, but no further directory.
    if (entry.directory && depth >= kMaxDepth) {
        walk.error = "directories nested deeper than " + std::to_string(kMaxDepth) + " levels at " +
                     entry.path;
        return false;
    }
    // The index the entry is about to get, so this must come before the push_back. An index stays
    // valid when the tree's storage moves.
    if (entry.directory) subdirectories.push_back(walk.tree.size());
    walk.tree.push_back(std::move(entry));
    return true;
}

bool walk_directory(Walk& walk, uint64_t offset, uint32_t size, const std::string& prefix,
                    int depth) {
    const std::string where = prefix.empty() ? "the root directory" : prefix;
    if (!inside(walk.volume, offset, size) || size == 0) {
        walk.error = where + " lies past the end of the image";
        return false;
    }
    // A directory that leads back to one above it, or two entries with the same extent, stop here,
    // so the recursion cannot go round in circles.
    if (!walk.directories.insert(offset).second) {
        walk.error = "directory " + where + " appears twice in the tree";
        return false;
    }
    std::vector<uint8_t> data(size);
    if (!walk.volume.bytes->read(offset, data.data(), data.size())) {
        walk.error = "the image cannot be read at " + where;
        return false;
    }
    std::vector<std::size_t> subdirectories;
    const std::size_t block = walk.volume.block_bytes;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t length = data[at];
        if (length == 0) {  // records do not cross a block: the rest of this one is padding
            // With blocks of 2048 bytes, a zero length at 2000 moves on to 2048.
            at = (at / block + 1) * block;
            continue;
        }
        // The order matters: the name length at 32 is read only once the record is known to have
        // 34 bytes inside the data.
        if (length < 34 || at + length > data.size() || 33 + std::size_t{data[at + 32]} > length) {
            walk.error = "a damaged directory record in " + where;
            return false;
        }
        if (!add_record(walk, &data[at], prefix, depth, subdirectories)) return false;
        at += length;
    }
    data = {};
    for (std::size_t index : subdirectories) {
        // A copy, because the recursive call appends to walk.tree and may move its entries while
        // their path is still in use.
        const IsoEntry entry = walk.tree[index];
        if (!walk_directory(walk, entry.offset, entry.size, entry.path, depth + 1)) return false;
    }
    return true;
}

}  // namespace

bool looks_like_iso_image(const ImageBytes& bytes) {
    char mark[5];
    return bytes.read(kDescriptorOffset + 1, mark, sizeof mark) &&
           std::string_view(mark, sizeof mark) == "CD001";
}

bool open_iso_image(const std::string& host_path, IsoVolume& volume, std::string& error) {
    std::unique_ptr<ImageBytes> bytes = open_image_file(host_path, error);
    // When the open fails, error is already set and open_volume is not called with a null pointer.
    return bytes != nullptr && open_volume(std::move(bytes), volume, error);
}

bool open_iso_image(const uint8_t* data, std::size_t size, IsoVolume& volume, std::string& error) {
    return open_volume(image_bytes_of(data, size), volume, error);
}

bool read_iso_tree(const IsoVolume& volume, std::vector<IsoEntry>& tree, std::string& error) {
    // After a failure the tree keeps the entries found before the damage.
    tree.clear();
    Walk walk{volume, tree, error, {}};
    return walk_directory(walk, volume.root_offset, volume.root_bytes, "", 0);
}

bool read_iso_file(const IsoVolume& volume, const IsoEntry& file, const FatSink& sink,
                   std::string& error) {
    std::vector<uint8_t> buffer(std::min<std::size_t>(file.size, kPieceBytes));
    for (uint64_t done = 0; done < file.size;) {
        // A file is one contiguous extent, so no chain is followed: 70000 bytes go out as 32768,
        // 32768 and 4464. For an empty file the sink is not called and the result is true.
        const std::size_t piece = std::min<uint64_t>(file.size - done, kPieceBytes);
        if (!volume.bytes->read(file.offset + done, buffer.data(), piece)) {
            error = "the image cannot be read at " + file.path;
            return false;
        }
        if (!sink(buffer.data(), piece)) return false;
        done += piece;
    }
    return true;
}

}  // namespace wf
