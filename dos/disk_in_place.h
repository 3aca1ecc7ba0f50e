// A distribution disk that is a file (a floppy or CD-ROM image, a ZIP archive's disk) read in
// place while it is in drive A:: its entries and files come from the image through the functions
// the disk layer above registers (DeferredDisks), not from a host directory. Drive A: then has a
// host path that exists only while a program runs (prepare_disk_in_drive), and every reader of
// the drive (status, listings, opens) asks this module first.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wf {

// An entry of a disk read in place.
struct DiskEntryStatus {
    std::string name;  // its last component as the disk spells it
    bool directory = false;
    bool read_only = false;
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970 UTC
};

// The disks that are files, kept by the drive map from the start; each is named by the host
// directory it would have (where prepare puts it), as the drive map lists it.
struct DeferredDisks {
    // 1 when the disk `disk` holds the file `dos_path` (below its root, no drive), 0 when not
    // (also for every disk of its own when `dos_path` is ""), -1 when `disk` is a host directory.
    int (*holds)(const std::string& disk, const std::string& dos_path) = nullptr;
    // Makes `disk` a host directory for a program's run; 0 or an error number.
    int (*prepare)(const std::string& disk) = nullptr;
    // Looks again for disks added since the start and appends them to `disks`; true when there
    // are new ones.
    bool (*refresh)(std::vector<std::string>& disks) = nullptr;
    // What the user named for a host path on a disk (the image, the image and the path in it).
    std::string (*name)(const std::string& host_path) = nullptr;
    // The entries of the directory `dos_path` of `disk` ("" the root). 0 or an error number.
    int (*list)(const std::string& disk, const std::string& dos_path,
                std::vector<DiskEntryStatus>& entries) = nullptr;
    // Opens the file `dos_path` of `disk` for reading: a descriptor of a file of its own with
    // the file's bytes, time stamp and read-only bit, or -1 with errno set.
    int (*open)(const std::string& disk, const std::string& dos_path) = nullptr;
    // Takes away what prepare made.
    void (*release)(const std::string& disk) = nullptr;
};
void set_deferred_disks(const DeferredDisks& disks);
const DeferredDisks& deferred_disks();
// Whether the listed disk `disk` is one of the deferred disks (a file, not a host directory).
bool is_deferred_disk(const std::string& disk);

// The drive map tells this module which disk is in drive A: ("" when none is read in place).
void set_disk_in_drive(const std::string& disk);
const std::string& disk_in_drive();

// For a host path on the disk read in place (the disk's own path or below it): its entry's
// status, as lstat gives one (a read-only file has no write bits), and 0; an error number when
// there is no such entry. -1 when the path is not on that disk.
int disk_in_drive_status(const std::string& host_path, struct stat& status);
// stat of any host path: the disk read in place answers for its own. 0 or an error number.
int stat_drive_host_path(const std::string& host_path, struct stat& status);
// The names in a host directory, the disk read in place answering for its own; 0 or an error
// number.
int list_drive_host_directory(const std::string& host_directory, std::vector<std::string>& names);
// find_host_entry (host_directory.h) with the disk read in place answering for its own.
std::string find_drive_host_entry(const std::string& directory, const std::string& name,
                                  struct stat* status = nullptr);
// Opens the file `relative` (below the root) of the disk in drive A: for reading: a descriptor
// or -1 with errno set (EROFS for any open that writes).
int open_disk_in_drive(const std::string& relative, int flags);

// The disk in drive A: as a host directory while a program runs (DOSBox's A: is a directory):
// made when the object is, taken away when it goes. Nothing when no disk is read in place.
class DiskInDriveAsDirectory {
  public:
    DiskInDriveAsDirectory();
    ~DiskInDriveAsDirectory();
    DiskInDriveAsDirectory(const DiskInDriveAsDirectory&) = delete;
    DiskInDriveAsDirectory& operator=(const DiskInDriveAsDirectory&) = delete;

  private:
    std::string disk_;
};

}  // namespace wf
