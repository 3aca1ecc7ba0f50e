/*
 * Reads FAT12 and FAT16 volumes from an image file or a block of memory and checks that their
 * directory trees hold together. Opening builds a byte source, narrows it to a partition where
 * there is one, derives the geometry from the boot sector, loads the allocation table and takes
 * the label from the root directory. Directories and files are then read by following chains in
 * that loaded table, while cluster contents come from the byte source on demand. The tree walk
 * shares one ownership map over all clusters, which is how it finds loops and cross-links. A
 * volume has to be opened with success before the readers or the walk can use it.
 */
#include "disks/fat_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "disks/little_endian.h"
#include "platform/regular_file.h"
#include "platform/system.h"

namespace wf {
namespace {

constexpr std::size_t kEntryBytes = 32;
constexpr uint8_t kAttrLongName = 0x0F;  // the attribute combination of a long-name part
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint32_t kFirstDataCluster = 2;
constexpr uint32_t kMaxFat16Clusters = 65524;  // from 65525 on, the volume is FAT32
// The cluster count alone decides the type: 4084 clusters make a FAT12 volume, 4085 a FAT16 one.
constexpr uint32_t kMaxFat12Clusters = 4084;
constexpr int kMaxDepth = 32;                 // a DOS path of 64 characters reaches no deeper
constexpr uint32_t kMaxClusterBytes = 32768;  // DOS's largest cluster
constexpr uint64_t kMaxVolumeBytes = uint64_t{2} << 30;  // a FAT16 volume of 32 KB clusters
constexpr uint64_t kMaxFloppyBytes = 2949120;            // the 2.88 MB format
constexpr std::size_t kMaxDirectoryEntries = 65536;  // DOS numbers a directory's entries in 16 bits

// Owns the descriptor and closes it on destruction, so copying is deleted: two copies would close
// the same number twice. The size is the one given at construction and does not follow later
// changes of the file.
class FileBytes : public ImageBytes {
  public:
    FileBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileBytes() override { ::close(fd_); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, std::size_t count) const override {
        // Written as a subtraction because `offset + count` could wrap. With a size of 1000,
        // offset 900 and count 200 fail since 200 > 100; offset 1000 with count 0 passes.
        if (offset > size_ || count > size_ - offset) return false;
        auto* bytes = static_cast<uint8_t*>(out);
        while (count > 0) {
            // pread takes its offset as an argument, so a const read moves no file position. It
            // may return fewer bytes than asked for, hence the loop that advances all three
            // counters.
            ssize_t got = pread(fd_, bytes, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // the file shrank, or the host failed
            bytes += got;
            offset += static_cast<uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t size_;
};

// One partition of a hard-disk image: the bytes from `offset`, `size` of them.
class PartitionBytes : public ImageBytes {
  public:
    // Takes ownership of the whole disk's source; from here on, offset 0 means the first byte of
    // the partition.
    PartitionBytes(std::unique_ptr<ImageBytes> disk, uint64_t offset, uint64_t size)
        : disk_(std::move(disk)), offset_(offset), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, std::size_t count) const override {
        if (offset > size_ || count > size_ - offset) return false;
        // The sum stays within the disk because enter_partition checked start and length against
        // the disk's size before building this window.
        return disk_->read(offset_ + offset, out, count);
    }

  private:
    std::unique_ptr<ImageBytes> disk_;
    uint64_t offset_;
    uint64_t size_;
};

class MemoryBytes : public ImageBytes {
  public:
    // Copies the block, so the caller may release its buffer as soon as the source is made.
    MemoryBytes(const uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, void* out, std::size_t count) const override {
        if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // 0 bytes.
        if (count > 0) std::memcpy(out, bytes_.data() + offset, count);
        return true;
    }

  private:
    std::vector<uint8_t> bytes_;
};

// A power of two has a single bit set, which subtracting 1 clears: 512 & 511 is 0, while 24 & 23
// is 16. Zero would pass the mask test and is excluded first.
bool is_power_of_two(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The parameter block's fields that the geometry comes from.
struct BootParameters {
    uint32_t bytes_per_sector = 0;
    uint32_t sectors_per_cluster = 0;
    uint32_t reserved_sectors = 0;
    uint32_t fat_count = 0;
    uint32_t root_entries = 0;
    uint32_t total_sectors = 0;
    uint32_t fat_sectors = 0;
};

// DOS 1 disks carry no parameter block; their size and the media byte that begins the
// allocation table tell the format.
struct Dos1Format {
    uint64_t image_bytes;
    uint8_t media;
    BootParameters parameters;
};
// The inner values follow the field order of BootParameters. The first row has 320 sectors of 512
// bytes, its 163840 bytes; 1 reserved sector, 2 tables of 1 sector and 4 root sectors (64 entries
// of 32 bytes) leave 313 data clusters.
constexpr Dos1Format kDos1Formats[] = {
    {163840, 0xFE, {512, 1, 1, 2, 64, 320, 1}},
    {184320, 0xFC, {512, 1, 1, 2, 64, 360, 2}},
    {327680, 0xFF, {512, 2, 1, 2, 112, 640, 1}},
    {368640, 0xFD, {512, 2, 1, 2, 112, 720, 2}},
};

// Reads as far as byte 35, so `boot` must hold at least 36 bytes. Nothing is judged here;
// parameter_fault and bound_fault do that.
BootParameters parameters_of(const uint8_t* boot) {
    BootParameters p;
    p.bytes_per_sector = le16(boot + 11);
    p.sectors_per_cluster = boot[13];
    p.reserved_sectors = le16(boot + 14);
    p.fat_count = boot[16];
    p.root_entries = le16(boot + 17);
    // The 16-bit count reaches no further than 65535 sectors; larger volumes leave it 0 and use
    // the 32-bit field at byte 32.
    p.total_sectors = le16(boot + 19) != 0 ? le16(boot + 19) : le32(boot + 32);
    p.fat_sectors = le16(boot + 22);
    return p;
}

// The first fault of a parameter block, or "" when it is sound.
std::string parameter_fault(const BootParameters& p) {
    // make_geometry divides by the sector size and by the sectors per cluster, so the zeros have
    // to be turned away here before it runs.
    if (!is_power_of_two(p.bytes_per_sector) || p.bytes_per_sector < 128 ||
        p.bytes_per_sector > 4096)
        return std::to_string(p.bytes_per_sector) + " bytes per sector";
    if (p.sectors_per_cluster == 0) return "0 sectors per cluster";
    if (!is_power_of_two(p.sectors_per_cluster))
        return std::to_string(p.sectors_per_cluster) + " sectors per cluster";
    if (p.reserved_sectors == 0) return "no reserved sectors";
    if (p.fat_count == 0) return "no allocation table";
    if (p.root_entries == 0) return "no root directory (FAT32 is not read)";
    if (p.fat_sectors == 0) return "allocation tables of 0 sectors (FAT32 is not read)";
    return {};
}

// Rounds down, and changes unit at 10 KB and 10 MB so that small numbers keep their precision:
// 2949120 bytes give "2880 KB", 10000 stay "10000 bytes".
std::string size_text(uint64_t bytes) {
    if (bytes >= (uint64_t{10} << 20)) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 10240) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

// The limits of the format: what no FAT12 or FAT16 disk DOS reads goes beyond, so that a
// forged parameter block costs no more than a real disk.
std::string bound_fault(const BootParameters& p, uint8_t media, uint64_t image_bytes) {
    // Widened before multiplying: a 32-bit sector count times up to 4096 bytes does not fit in 32
    // bits.
    const uint64_t volume = uint64_t{p.total_sectors} * p.bytes_per_sector;
    if (uint64_t{p.bytes_per_sector} * p.sectors_per_cluster > kMaxClusterBytes)
        return "clusters of " + size_text(uint64_t{p.bytes_per_sector} * p.sectors_per_cluster) +
               " (DOS reads at most 32 KB)";
    if (volume > kMaxVolumeBytes)
        return "a volume of " + size_text(volume) + " (a FAT16 disk holds at most 2 GB)";
    // Media bytes F0 and F9 to FF are the floppy formats; F8 is a fixed disk.
    if (media != 0xF8 && volume > kMaxFloppyBytes)
        return "a floppy of " + size_text(volume) + " (a floppy holds at most 2880 KB)";
    // An image longer than its volume is accepted, so trailing bytes do no harm; a shorter one
    // fails already at the open.
    if (volume > image_bytes)
        return "the boot sector declares " + std::to_string(volume) + " bytes, the image holds " +
               std::to_string(image_bytes);
    return {};
}

// Lays out the volume in its order on disk: reserved sectors, allocation tables, root directory,
// data. With 512-byte sectors, 1 per cluster, 1 reserved, 2 tables of 9, 224 root entries and 2880
// sectors, the root takes 14 sectors, data starts at sector 33 (byte 16896), and 2847 clusters
// make it FAT12.
bool make_geometry(const BootParameters& p, FatGeometry& g, std::string& error) {
    const uint64_t sector = p.bytes_per_sector;
    const uint64_t root_bytes = uint64_t{p.root_entries} * kEntryBytes;
    // Rounded up, since data begins on a sector boundary: 100 entries are 3200 bytes and take 7
    // sectors of 512.
    const uint64_t root_sectors = (root_bytes + sector - 1) / sector;
    const uint64_t first_data =
        p.reserved_sectors + uint64_t{p.fat_count} * p.fat_sectors + root_sectors;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge cluster
    // count.
    if (p.total_sectors <= first_data) {
        error =
            "bad boot sector (no room for data in " + std::to_string(p.total_sectors) + " sectors)";
        return false;
    }
    const uint64_t clusters = (p.total_sectors - first_data) / p.sectors_per_cluster;
    if (clusters == 0) {
        error = "bad boot sector (no data cluster)";
        return false;
    }
    if (clusters > kMaxFat16Clusters) {
        error = "a FAT32 volume (" + std::to_string(clusters) + " clusters), not read";
        return false;
    }
    g.type = clusters <= kMaxFat12Clusters ? FatType::Fat12 : FatType::Fat16;
    g.bytes_per_sector = p.bytes_per_sector;
    g.sectors_per_cluster = p.sectors_per_cluster;
    g.cluster_bytes = p.bytes_per_sector * p.sectors_per_cluster;
    g.cluster_count = static_cast<uint32_t>(clusters);
    g.fat_offset = uint64_t{p.reserved_sectors} * sector;
    // Fits in 32 bits: at most 65535 sectors of 4096 bytes, under 256 MB.
    g.fat_bytes = static_cast<uint32_t>(uint64_t{p.fat_sectors} * sector);
    g.root_offset = g.fat_offset + uint64_t{p.fat_count} * g.fat_bytes;
    g.root_entries = p.root_entries;
    g.data_offset = first_data * sector;
    // A FAT12 entry takes a byte and a half, a FAT16 entry two bytes, so 4608 bytes hold 3072
    // FAT12 entries.
    const uint64_t fat_entries =
        g.type == FatType::Fat12 ? uint64_t{g.fat_bytes} * 2 / 3 : g.fat_bytes / 2;
    // Entries 0 and 1 belong to no cluster, so the table needs two more than there are clusters.
    // fat_value indexes the table without a bounds check and relies on this test.
    if (fat_entries < clusters + kFirstDataCluster) {
        error = "bad boot sector (an allocation table of " + std::to_string(g.fat_bytes) +
                " bytes for " + std::to_string(clusters) + " clusters)";
        return false;
    }
    return true;
}

bool read_geometry(const ImageBytes& bytes, FatGeometry& geometry, std::string& error) {
    // A sector of slack past the largest volume, for tools that round the file up.
    if (bytes.size() > kMaxVolumeBytes + kMaxClusterBytes) {
        error = "an image of " + size_text(bytes.size()) + " (a FAT16 disk holds at most 2 GB)";
        return false;
    }
    uint8_t boot[512];
    if (!bytes.read(0, boot, sizeof boot)) {
        error = "not a disk image (" + std::to_string(bytes.size()) + " bytes, no boot sector)";
        return false;
    }
    BootParameters parameters = parameters_of(boot);
    std::string fault = parameter_fault(parameters);
    if (fault.empty()) {
        // A sound parameter block that breaks a limit ends the open here. The DOS 1 formats are
        // tried only when the block itself is unsound.
        const std::string bound = bound_fault(parameters, boot[21], bytes.size());
        if (!bound.empty()) {
            error = bound;
            return false;
        }
    }
    if (!fault.empty()) {
        uint8_t fat_start[3];
        // The exact image size and the table's first three bytes must both match. The table is
        // looked for at byte 512, right behind the single reserved sector of these formats.
        for (const Dos1Format& format : kDos1Formats) {
            if (bytes.size() == format.image_bytes && bytes.read(512, fat_start, 3) &&
                fat_start[0] == format.media && fat_start[1] == 0xFF && fat_start[2] == 0xFF)
                return make_geometry(format.parameters, geometry, error);
        }
        error = "bad boot sector (" + fault + ")";
        return false;
    }
    return make_geometry(parameters, geometry, error);
}

// The FAT entry of cluster `cluster` (2 .. cluster_count + 1).
uint32_t fat_value(const FatVolume& volume, uint32_t cluster) {
    const std::vector<uint8_t>& fat = volume.fat;
    // The index is widened and then doubled, as each FAT16 entry is a 16-bit word. Callers must
    // pass a cluster that in_range accepts, or the read leaves the table.
    if (volume.geometry.type == FatType::Fat16) return le16(&fat[std::size_t{cluster} * 2]);
    // Two FAT12 entries share three bytes. With 03 40 00 at bytes 3 to 5, cluster 2 reads the word
    // at 3, 0x4003, and keeps the low 12 bits, 3; cluster 3 reads the word at 4, 0x0040, and
    // shifts it down to 4.
    const uint32_t pair = le16(&fat[cluster + cluster / 2]);
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

bool in_range(const FatGeometry& g, uint32_t cluster) {
    // Clusters are numbered from 2, so 2847 of them run from 2 to 2848.
    return cluster >= kFirstDataCluster && cluster < g.cluster_count + kFirstDataCluster;
}

enum class Link { Next, End, Damaged };

// The step from `cluster` along its chain: the next cluster, the end, or damage (with text).
Link next_cluster(const FatVolume& volume, uint32_t cluster, const std::string& where,
                  uint32_t& next, std::string& error) {
    const bool fat12 = volume.geometry.type == FatType::Fat12;
    const uint32_t bad = fat12 ? 0xFF7 : 0xFFF7;
    const uint32_t value = fat_value(volume, cluster);
    // Values above the bad-cluster mark, FF8 to FFF or FFF8 to FFFF, end a chain. `next` is left
    // as it was in that case.
    if (value > bad) return Link::End;
    // `cluster` is passed by value, so callers may give the same variable as `next`; the texts
    // below still name the cluster the step started from.
    next = value;
    // Cannot mistake the bad mark for a cluster: the highest numbers are 0xFF5 on FAT12 (4084
    // clusters) and 0xFFF5 on FAT16 (65524).
    if (in_range(volume.geometry, value)) return Link::Next;
    const std::string at = " at cluster " + std::to_string(cluster);
    if (value == bad) {
        error = "the FAT chain of " + where + " reaches a bad cluster" + at;
    } else if (value == 0) {
        error = "the FAT chain of " + where + " reaches a free cluster" + at;
    } else {
        error = "the FAT chain of " + where + " leaves the disk" + at;
    }
    return Link::Damaged;
}

// The clusters that lie inside the image: a parameter block may promise far more.
uint64_t clusters_in_image(const FatVolume& volume) {
    const FatGeometry& g = volume.geometry;
    const uint64_t size = volume.bytes->size();
    // The min keeps the unsigned difference at 0 when the image ends before its data area.
    const uint64_t data_bytes = size - std::min(size, g.data_offset);
    // The division drops a cluster that is there only in part, as read_cluster could not read it
    // whole.
    return std::min<uint64_t>(g.cluster_count, data_bytes / g.cluster_bytes);
}

std::string truncation_text(const FatVolume& volume, uint32_t cluster, const std::string& where) {
    return "the image ends before cluster " + std::to_string(cluster) + " of " + where +
           " (truncated at " + std::to_string(volume.bytes->size()) + " bytes)";
}

bool read_cluster(const FatVolume& volume, uint32_t cluster, const std::string& where,
                  std::vector<uint8_t>& buffer, std::string& error) {
    const FatGeometry& g = volume.geometry;
    buffer.resize(g.cluster_bytes);
    // The data area starts with cluster 2, hence the subtraction; a cluster below 2 would wrap, so
    // callers check the range first.
    const uint64_t offset = g.data_offset + uint64_t{cluster - kFirstDataCluster} * g.cluster_bytes;
    if (volume.bytes->read(offset, buffer.data(), buffer.size())) return true;
    error = truncation_text(volume, cluster, where);
    return false;
}

// Hands `count` consecutive clusters from `first` to the sink (no more than `remaining` bytes),
// read at once; where that read fails, cluster by cluster up to the one that cannot be read.
bool read_run(const FatVolume& volume, uint32_t first, uint32_t count, const std::string& where,
              uint32_t remaining, const FatSink& sink, std::vector<uint8_t>& buffer,
              std::string& error) {
    const FatGeometry& g = volume.geometry;
    const std::size_t bytes = std::size_t{count} * g.cluster_bytes;
    // Whole clusters are read but the sink gets no byte past the file's end: with 1300 bytes
    // remaining and 3 clusters of 512, 1536 are read and 1300 handed over.
    const std::size_t piece = std::min<std::size_t>(remaining, bytes);
    buffer.resize(bytes);
    const uint64_t offset = g.data_offset + uint64_t{first - kFirstDataCluster} * g.cluster_bytes;
    if (volume.bytes->read(offset, buffer.data(), bytes)) return sink(buffer.data(), piece);
    // The large read does not tell which cluster failed. Repeating it singly delivers what can
    // still be read, and read_cluster then names the failing cluster in `error`.
    for (uint32_t i = 0; i < count && remaining > 0; ++i) {
        if (!read_cluster(volume, first + i, where, buffer, error)) return false;
        const uint32_t part = std::min(remaining, g.cluster_bytes);
        // A refusal by the sink stops the read, and no text is put into `error` here.
        if (!sink(buffer.data(), part)) return false;
        remaining -= part;
    }
    return true;
}

std::string trimmed(const uint8_t* field, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(field), size);
    // For a field of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Adds the entries of one directory area; false at its end-of-directory mark.
bool add_entries(const uint8_t* area, std::size_t size, std::vector<FatEntry>& entries) {
    for (std::size_t at = 0; at + kEntryBytes <= size; at += kEntryBytes) {
        const uint8_t* record = area + at;
        const uint8_t attributes = record[11];
        // A zero first byte ends the directory; what lies behind it is leftover data and must not
        // be parsed.
        if (record[0] == 0) return false;
        // Skips deleted records (0xE5), the "." and ".." links, long-name parts and the volume
        // label. Were the dot links kept, the walk would go back into directories it is already
        // in.
        if (record[0] == 0xE5 || record[0] == '.' || (attributes & 0x3F) == kAttrLongName ||
            (attributes & kAttrVolumeLabel) != 0)
            continue;
        FatEntry entry;
        entry.name = trimmed(record, 8);
        // A name that really begins with byte 0xE5 is stored with 0x05 there, because 0xE5 marks a
        // deleted record.
        if (record[0] == 0x05) entry.name[0] = static_cast<char>(0xE5);
        std::string extension = trimmed(record + 8, 3);
        if (!extension.empty()) entry.name += "." + extension;
        entry.attributes = attributes;
        entry.dos_time = le16(record + 22);
        entry.dos_date = le16(record + 24);
        entry.first_cluster = le16(record + 26);
        entry.size = le32(record + 28);
        entries.push_back(std::move(entry));
    }
    return true;
}

// Looks for the record that add_entries passes over. Long-name parts carry the label bit too and
// have to be excluded, or one could be returned as the label. The 11 bytes are taken as one text,
// without a dot.
std::string volume_label(const std::vector<uint8_t>& root) {
    for (std::size_t at = 0; at + kEntryBytes <= root.size(); at += kEntryBytes) {
        const uint8_t* record = &root[at];
        if (record[0] == 0) break;
        if (record[0] != 0xE5 && (record[11] & 0x3F) != kAttrLongName &&
            (record[11] & kAttrVolumeLabel) != 0)
            return trimmed(record, 11);
    }
    return {};
}

bool read_root(const FatVolume& volume, std::vector<uint8_t>& root, std::string& error) {
    const std::size_t size = std::size_t{volume.geometry.root_entries} * kEntryBytes;
    // Compared before the resize, so the buffer is allocated only if the image is long enough to
    // hold the root directory.
    const bool holds_root = volume.geometry.root_offset + size <= volume.bytes->size();
    if (holds_root) root.resize(size);
    if (holds_root && volume.bytes->read(volume.geometry.root_offset, root.data(), root.size()))
        return true;
    error = "the image ends in its root directory (truncated at " +
            std::to_string(volume.bytes->size()) + " bytes)";
    return false;
}

bool is_fat_partition_type(uint8_t type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
}

// A hard-disk image starts with a partition table instead of a parameter block: its first FAT12
// or FAT16 partition becomes the volume. Leaves `bytes` alone when the first sector is no
// partition table; false with `error` when it is one without a FAT partition.
bool enter_partition(std::unique_ptr<ImageBytes>& bytes, std::string& error) {
    uint8_t boot[512];
    // A sector that cannot be read, lacks the 55 AA signature or holds a sound parameter block is
    // left to read_geometry, which reports what is wrong with it.
    if (!bytes->read(0, boot, sizeof boot) || boot[510] != 0x55 || boot[511] != 0xAA ||
        parameter_fault(parameters_of(boot)).empty())
        return true;
    bool any = false;
    // All four status bytes are looked at before any entry is used, since a boot sector with code
    // in this place carries the same signature.
    for (int i = 0; i < 4; ++i) {
        const uint8_t status = boot[446 + std::ptrdiff_t{16} * i];
        if (status != 0 && status != 0x80) return true;  // boot code, not a table
    }
    for (int i = 0; i < 4; ++i) {
        const uint8_t* entry = boot + 446 + std::ptrdiff_t{16} * i;
        const uint8_t type = entry[4];
        any = any || type != 0;
        if (!is_fat_partition_type(type)) continue;
        // Start and length are counted in sectors of 512 bytes and widened first: a start of 63
        // gives byte 32256, and large 32-bit counts do not wrap.
        const uint64_t start = uint64_t{le32(entry + 8)} * 512;
        const uint64_t length = uint64_t{le32(entry + 12)} * 512;
        // `start` is compared before it is subtracted, so the remaining length cannot wrap. A
        // start of 0 would be the partition table itself.
        if (start == 0 || start > bytes->size() || length > bytes->size() - start) {
            error = "partition " + std::to_string(i + 1) + " of the disk lies past its " +
                    std::to_string(bytes->size()) + " bytes";
            return false;
        }
        // The disk moves into the window, which then takes its place in `bytes`. The caller goes
        // on reading from offset 0 and finds the partition's own boot sector there.
        bytes = std::make_unique<PartitionBytes>(std::move(bytes), start, length);
        return true;
    }
    // Used entries without a FAT type are an error; a table of four unused entries returns true,
    // and read_geometry then judges the sector.
    if (any) {
        error = "a partitioned disk image with no FAT partition";
        return false;
    }
    return true;
}

bool open_volume(std::unique_ptr<ImageBytes> bytes, FatVolume& volume, std::string& error) {
    // Clears what an earlier open left behind. After a failure the volume may be partly filled and
    // must not be read.
    volume = FatVolume{};
    if (!enter_partition(bytes, error)) return false;
    if (!read_geometry(*bytes, volume.geometry, error)) return false;
    // The table's size comes from the image: it is allocated only once the image holds it.
    const FatGeometry& g = volume.geometry;
    // The first copy of the table is the one that is loaded; further copies count only in the
    // offsets of the root and the data.
    const bool holds_table = g.fat_offset + g.fat_bytes <= bytes->size();
    // Only the entries of the clusters there are: a table may be declared far larger.
    const uint64_t entries = uint64_t{g.cluster_count} + kFirstDataCluster + 1;
    // For 2847 clusters this gives 2850 entries or 4275 bytes of FAT12, less than the 4608 of a
    // 9-sector table. The min below keeps the smaller of the two.
    const uint64_t used = g.type == FatType::Fat12 ? (entries * 3 + 1) / 2 : entries * 2;
    if (holds_table) volume.fat.resize(std::min<uint64_t>(g.fat_bytes, used));
    if (!holds_table || !bytes->read(g.fat_offset, volume.fat.data(), volume.fat.size())) {
        error = "the image ends in its allocation table (truncated at " +
                std::to_string(bytes->size()) + " bytes)";
        return false;
    }
    // Has to precede read_root, which reads through `volume.bytes`; `bytes` is empty from here on.
    volume.bytes = std::move(bytes);
    std::vector<uint8_t> root;
    if (!read_root(volume, root, error)) return false;
    volume.label = volume_label(root);
    return true;
}

}  // namespace

std::unique_ptr<ImageBytes> open_image_file(const std::string& host_path, std::string& error) {
    // A FIFO or a device given as an image must not hang the open.
    UniqueFd fd;
    struct stat st;
    // The size is then taken from the open descriptor, not from the path, so it belongs to the
    // very file that will be read.
    if (const int opened = open_regular_file(host_path, O_RDONLY, fd); opened != 0) {
        error = error_text(opened);
        return nullptr;
    }
    if (fstat(fd.get(), &st) != 0) {
        error = error_text(errno);
        return nullptr;
    }
    // release() hands the descriptor to FileBytes, which closes it; on the earlier returns
    // UniqueFd still holds it.
    return std::make_unique<FileBytes>(fd.release(), static_cast<uint64_t>(st.st_size));
}

std::unique_ptr<ImageBytes> image_bytes_of(const uint8_t* data, std::size_t size) {
    return std::make_unique<MemoryBytes>(data, size);
}

bool open_fat_image(const std::string& host_path, FatVolume& volume, std::string& error) {
    std::unique_ptr<ImageBytes> bytes = open_image_file(host_path, error);
    return bytes != nullptr && open_volume(std::move(bytes), volume, error);
}

bool open_fat_image(const uint8_t* data, std::size_t size, FatVolume& volume, std::string& error) {
    return open_volume(image_bytes_of(data, size), volume, error);
}

// Cluster 0 stands for the root directory, which is a fixed area and has no chain. Any other
// directory is read cluster by cluster, and its entries are appended in disk order.
bool read_fat_directory(const FatVolume& volume, uint32_t first_cluster, const std::string& where,
                        std::vector<FatEntry>& entries, std::string& error) {
    entries.clear();
    if (first_cluster == 0) {
        std::vector<uint8_t> root;
        if (!read_root(volume, root, error)) return false;
        // The result does not matter here: a full root directory has no end mark, and its size
        // bounds the scan.
        add_entries(root.data(), root.size(), entries);
        return true;
    }
    const FatGeometry& g = volume.geometry;
    if (!in_range(g, first_cluster)) {
        error = "directory " + where + " starts outside the disk (cluster " +
                std::to_string(first_cluster) + ")";
        return false;
    }
    std::vector<uint8_t> buffer;
    uint32_t cluster = first_cluster;
    // Each step reads a cluster inside the image, and no sound chain holds more of them than
    // the image does: a longer one loops. So a directory never costs more than the image.
    const uint64_t clusters_held = clusters_in_image(volume);
    for (uint64_t steps = 0;; ++steps) {
        // With 3 clusters held, steps 0 to 2 read and step 3 reports the loop. When none is held,
        // step 0 still goes on to read_cluster, so the error speaks of truncation and not of a
        // loop.
        if (steps == clusters_held && steps > 0) {
            error = "the FAT chain of " + where + " loops";
            return false;
        }
        if (!read_cluster(volume, cluster, where, buffer, error)) return false;
        const bool more = add_entries(buffer.data(), buffer.size(), entries);
        if (entries.size() > kMaxDirectoryEntries) {
            error = where + " holds more than " + std::to_string(kMaxDirectoryEntries) +
                    " entries (the most a DOS directory holds)";
            return false;
        }
        // The end mark stops the read before the chain's next link is looked at. Damage further
        // along the chain is found by claim_chain, not here.
        if (!more) return true;
        const Link link = next_cluster(volume, cluster, where, cluster, error);
        if (link != Link::Next) return link == Link::End;
    }
}

// Streams exactly `file.size` bytes to the sink in chain order. Bytes may already have been handed
// over when it returns false, so a caller must be ready to discard partial output.
bool read_fat_file(const FatVolume& volume, const FatEntry& file, const std::string& where,
                   const FatSink& sink, std::string& error) {
    if (file.size == 0) return true;
    const FatGeometry& g = volume.geometry;
    // Bounded by the image, so that a chain that loops costs no more than reading the image.
    if (file.size > clusters_in_image(volume) * g.cluster_bytes) {
        error = where + " is larger than the disk (" + std::to_string(file.size) + " bytes)";
        return false;
    }
    // The first cluster comes from the directory record and is unchecked until here; later ones
    // are checked by next_cluster.
    if (!in_range(g, file.first_cluster)) {
        error =
            where + " starts outside the disk (cluster " + std::to_string(file.first_cluster) + ")";
        return false;
    }
    std::vector<uint8_t> buffer;
    uint32_t cluster = file.first_cluster;
    uint32_t remaining = file.size;
    for (;;) {
        // Consecutive clusters of the chain are read at once, up to 64 KB; the step after the
        // run (the next cluster, the end or damage) counts only after the run is handed out.
        constexpr uint64_t kRunBytes = 65536;
        uint32_t count = 1;
        uint32_t next = 0;
        Link link = Link::Next;
        bool stepped = false;
        // Grows the run while the file needs more and 64 KB are not exceeded: 32 KB clusters give
        // at most 2 per run, 512-byte clusters 128. The link of the file's last needed cluster is
        // thus not looked at.
        while (uint64_t{count} * g.cluster_bytes < remaining &&
               uint64_t{count + 1} * g.cluster_bytes <= kRunBytes) {
            link = next_cluster(volume, cluster + count - 1, where, next, error);
            // Notes that the link after the run is already known. For the chain 5, 6, 9, cluster 6
            // joins the run, then 9 is not 7, so clusters 5 and 6 are read together and 9 is kept
            // in `next`.
            stepped = link != Link::Next || next != cluster + count;
            if (stepped) break;
            ++count;
        }
        if (!read_run(volume, cluster, count, where, remaining, sink, buffer, error)) return false;
        const uint64_t run_bytes = uint64_t{count} * g.cluster_bytes;
        if (remaining <= run_bytes) return true;
        remaining -= static_cast<uint32_t>(run_bytes);
        // The run stopped at its size limit, so the link of its last cluster has not been read
        // yet.
        if (!stepped) link = next_cluster(volume, cluster + count - 1, where, next, error);
        switch (link) {
            case Link::End:
                // `remaining` was already reduced by this run, so the difference is the number of
                // bytes the chain delivered.
                error = where + " ends after " + std::to_string(file.size - remaining) + " of " +
                        std::to_string(file.size) + " bytes (its FAT chain is too short)";
                return false;
            case Link::Damaged:
                return false;
            case Link::Next:
                cluster = next;
                break;
        }
    }
}

namespace {

// The walk of read_fat_tree: every cluster records the tree entry that owns it (0: none), so
// that each cluster is visited once over the whole tree.
struct TreeWalk {
    // The references bind to the arguments of read_fat_tree, so a walk must not outlive that call.
    const FatVolume& volume;
    std::vector<FatTreeEntry>& tree;
    std::string& error;
    std::vector<uint32_t> owner;             // by cluster: 1 + index in `tree`
    std::vector<uint32_t> open_directories;  // 1 + index of each directory being walked
};

// A linear search is enough: the depth limit keeps the list at 32 directories or fewer.
bool is_ancestor(const TreeWalk& walk, uint32_t owner) {
    return std::find(walk.open_directories.begin(), walk.open_directories.end(), owner) !=
           walk.open_directories.end();
}

bool inside_image(const FatVolume& volume, uint32_t cluster) {
    const FatGeometry& g = volume.geometry;
    // Cluster 2 starts at the data area and ends one cluster later, hence the factor `cluster - 1`
    // for the end.
    const uint64_t end = g.data_offset + uint64_t{cluster - 1} * g.cluster_bytes;
    return end <= volume.bytes->size();
}

// Claims every cluster of the chain of tree entry `index` up to its end, the first `needed`
// of them also checked to lie inside the image; `length` receives the chain's length.
bool claim_chain(TreeWalk& walk, uint32_t index, uint64_t needed, uint32_t& length) {
    // These references point into the tree and hold because nothing is added to it during this
    // function.
    const FatTreeEntry& item = walk.tree[index];
    const std::string& where = item.path;
    const uint32_t id = index + 1;
    uint32_t cluster = item.entry.first_cluster;
    if (!in_range(walk.volume.geometry, cluster)) {
        walk.error = where + " starts outside the disk (cluster " + std::to_string(cluster) + ")";
        return false;
    }
    length = 0;
    for (;;) {
        // Indexed without a check, as both the first cluster and each one that next_cluster passes
        // on are in range.
        const uint32_t holder = walk.owner[cluster];
        if (holder == id) {
            walk.error =
                "the FAT chain of " + where + " loops at cluster " + std::to_string(cluster);
            return false;
        }
        // Applies to the directory's first cluster only (`length == 0`): that one belonging to a
        // directory still being walked means the tree leads back into itself. Meeting another
        // entry's cluster later in the chain is reported as a cross-link.
        if (holder != 0 && item.entry.is_directory() && length == 0 && is_ancestor(walk, holder)) {
            walk.error = "directory " + where + " contains itself";
            return false;
        }
        if (holder != 0) {
            walk.error = where + " and " + walk.tree[holder - 1].path + " share cluster " +
                         std::to_string(cluster) + " (cross-linked)";
            return false;
        }
        // Clusters past `needed` are claimed too, so that sharing them is noticed, but they may
        // lie beyond the end of the image.
        if (length < needed && !inside_image(walk.volume, cluster)) {
            walk.error = truncation_text(walk.volume, cluster, where);
            return false;
        }
        walk.owner[cluster] = id;
        ++length;
        // Each round claims a cluster that had no owner, so the loop ends after at most as many
        // rounds as there are clusters.
        const Link link = next_cluster(walk.volume, cluster, where, cluster, walk.error);
        if (link != Link::Next) return link == Link::End;
    }
}

// Names are joined into paths with backslashes, so a separator inside one would change where the
// path leads. Bytes from 0x80 on are accepted.
bool is_sound_name(const std::string& name) {
    if (name.empty() || name[0] == ' ' || name[0] == '.') return false;
    std::size_t dots = 0;
    for (char c : name) {
        // Plain char may be signed, and then a byte such as 0xE5 would be negative and count as a
        // control character.
        const auto byte = static_cast<unsigned char>(c);
        // The test for control characters comes first because strchr also finds the terminating
        // zero, so a zero byte would match there.
        if (byte < 0x20 || std::strchr("/\\:*?\"<>|", c) != nullptr) return false;
        if (c == '.') ++dots;
    }
    return dots <= 1;
}

bool check_file(TreeWalk& walk, uint32_t index) {
    const FatEntry& file = walk.tree[index].entry;
    const FatGeometry& g = walk.volume.geometry;
    if (file.size == 0) return true;  // DOS reads no cluster of an empty file
    if (file.size > uint64_t{g.cluster_count} * g.cluster_bytes) {
        walk.error = walk.tree[index].path + " is larger than the disk (" +
                     std::to_string(file.size) + " bytes)";
        return false;
    }
    // Rounded up to whole clusters: 1300 bytes in clusters of 512 need 3.
    const uint64_t needed = (uint64_t{file.size} + g.cluster_bytes - 1) / g.cluster_bytes;
    uint32_t length = 0;
    if (!claim_chain(walk, index, needed, length)) return false;
    // A chain longer than the file needs is accepted; only a shorter one is an error.
    if (length >= needed) return true;
    walk.error = walk.tree[index].path + " ends after " +
                 std::to_string(uint64_t{length} * g.cluster_bytes) + " of " +
                 std::to_string(file.size) + " bytes (its FAT chain is too short)";
    return false;
}

// Goes depth first and adds an entry before its contents, so a directory precedes its files in the
// tree. The first fault ends the whole walk, with its text in `walk.error`.
bool walk_directory(TreeWalk& walk, uint32_t first_cluster, const std::string& prefix, int depth) {
    std::vector<FatEntry> entries;
    const std::string where = prefix.empty() ? "the root directory" : prefix;
    if (!read_fat_directory(walk.volume, first_cluster, where, entries, walk.error)) return false;
    for (FatEntry& entry : entries) {
        const std::string path = prefix.empty() ? entry.name : prefix + "\\" + entry.name;
        if (!is_sound_name(entry.name)) {
            walk.error = "a bad name in " + where;
            return false;
        }
        const auto index = static_cast<uint32_t>(walk.tree.size());
        // The limit counts the entries of the whole tree and not of one directory; index 65535 is
        // the last one accepted.
        if (index >= kMaxDirectoryEntries) {
            walk.error = "the disk holds more than " + std::to_string(kMaxDirectoryEntries) +
                         " files and directories (the most a disk holds here)";
            return false;
        }
        // `entry` is moved from here, and growth may relocate the vector. The code below therefore
        // goes through `walk.tree[index]` and keeps no reference across the recursion.
        walk.tree.push_back({path, std::move(entry)});
        if (!walk.tree[index].entry.is_directory()) {
            if (!check_file(walk, index)) return false;
            continue;
        }
        if (depth >= kMaxDepth) {
            walk.error = "directories nested deeper than " + std::to_string(kMaxDepth) +
                         " levels at " + path;
            return false;
        }
        uint32_t length = 0;
        // Must come before the recursion: it refuses a first cluster of 0, which
        // read_fat_directory would take for the root directory. UINT64_MAX as `needed` has each
        // cluster of the chain checked against the image's end.
        if (!claim_chain(walk, index, UINT64_MAX, length)) return false;
        // Registered for as long as its contents are walked, so that is_ancestor can recognise it.
        // After a failure it is not removed, as the walk is over then.
        walk.open_directories.push_back(index + 1);
        const uint32_t cluster = walk.tree[index].entry.first_cluster;
        if (!walk_directory(walk, cluster, path, depth + 1)) return false;
        walk.open_directories.pop_back();
    }
    return true;
}

}  // namespace

// Replaces the contents of `tree`. When it returns false, the tree still holds the entries found
// up to the fault and is not a complete listing.
bool read_fat_tree(const FatVolume& volume, std::vector<FatTreeEntry>& tree, std::string& error) {
    tree.clear();
    TreeWalk walk{volume, tree, error, {}, {}};
    // Two extra places let the map be indexed by the cluster number itself; 0 marks a cluster
    // without an owner.
    walk.owner.assign(std::size_t{volume.geometry.cluster_count} + kFirstDataCluster, 0);
    return walk_directory(walk, 0, "", 0);
}

}  // namespace wf
