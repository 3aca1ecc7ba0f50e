// The tree of one disk that is a file, whichever its format: a FAT12/FAT16 image (fat_image.h),
// a CD-ROM image (iso_image.h), an image inside a ZIP archive, or a folder (or the root) of a
// ZIP archive (zip_disks.h). A disk is opened and proved sound whole; its files are read from
// it one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disks/fat_image.h"
#include "disks/iso_image.h"
#include "disks/zip_disks.h"

namespace wf {

enum class DiskFormat { Fat, Iso, ZipImage, ZipFolder };

// Where a disk is: the image or the archive, and for a ZIP the member image or the folder ("" the
// archive's root, else "DISK1/").
struct DiskLocation {
    DiskFormat format = DiskFormat::Fat;
    std::string file;
    std::string member;
};

// One entry of a disk's tree.
struct DiskItem {
    std::string path;  // its DOS path below the root ("SUB\FILE.TXT")
    bool directory = false;
    bool read_only = false;
    uint16_t dos_date = 0;
    uint16_t dos_time = 0;
    std::size_t index = 0;  // in the format's own tree
    uint64_t size = 0;      // a file's, in bytes
};

// A disk opened and proved sound: its whole tree walked, every chain, extent or member checked.
struct OpenDisk {
    DiskFormat format = DiskFormat::Fat;
    FatVolume fat;
    std::vector<FatTreeEntry> fat_tree;
    IsoVolume cd;
    std::vector<IsoEntry> iso_tree;
    std::unique_ptr<ImageBytes> archive;
    std::vector<ZipMember> members;
    std::vector<DiskItem> items;
    std::string label;  // the volume label; "" for a ZIP folder
};

// The most of one member of a ZIP archive decoded into memory at a time.
constexpr uint64_t kMaxZipMemberBytes = uint64_t{64} << 20;

bool open_disk(const DiskLocation& location, OpenDisk& disk, std::string& error);
// What the open leaves to reading: a ZIP folder's members are each decoded and checked.
bool prove_disk(const OpenDisk& disk, std::string& error);
bool read_disk_item(const OpenDisk& disk, const DiskItem& item, const FatSink& sink,
                    std::string& error);

// The disks a file given on the command line stands for: one for an image, each image member
// (in name order) or else each top folder (or the root, when it holds `first_module`) for a
// ZIP archive. False with a text that says what the file is when it is no disk.
bool disks_of_file(const std::string& path, const std::string& first_module,
                   std::vector<DiskLocation>& disks, std::string& error);

// Whether a file name has the extension of a disk image (.img, .ima, .vfd, .dsk).
bool has_image_extension(const std::string& name);

// Orders names as people number disks: runs of digits by their value (DISK2 before DISK10),
// the rest without regard to case.
bool natural_less(const std::string& a, const std::string& b);

// The name the user knows a disk by: the file, or the archive and its member
// ("/x/SET.ZIP/DISK1.IMG").
std::string disk_location_name(const DiskLocation& location);

}  // namespace wf
