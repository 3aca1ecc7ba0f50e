/*
 * Answers status, listing, lookup and open calls for the disk in drive A: when that disk is a
 * file. One shared state holds the registered functions, the current disk's host path and the
 * directories listed so far. A host path is first tested against the disk's path: one on the disk
 * is answered from a cached listing, and any other goes to the host's file system. Opens skip the
 * listings and go straight to the registered function. The functions have to be registered before
 * a disk can be read.
 */
#include "dos/disk_in_place.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unordered_map>

#include "platform/code_page.h"
#include "platform/host_directory.h"

namespace wf {
namespace {

// One directory of the disk as listed, with its entries by their match keys.
struct Listing {
    // A failed listing is kept too, so a missing directory is asked for once while it stays
    // cached.
    int error = 0;
    std::vector<DiskEntryStatus> entries;
    std::unordered_map<std::string, std::size_t> by_name;
    std::unordered_map<std::string, std::size_t> by_key;  // the first entry of each key
};

struct DiskInDrive {
    DeferredDisks deferred;
    std::string disk;  // its host path; "" when no disk is read in place
    // The directories listed so far, by their paths below the root ('\' between components).
    // A disk in the drive never changes, so they stay until another disk goes in.
    std::unordered_map<std::string, Listing> listings;
};

DiskInDrive& in_drive() {
    static DiskInDrive state;
    return state;
}

constexpr std::size_t kMostListings = 1024;

// The path below the disk's root of a host path on it ('\' between components); false when the
// path is not on the disk read in place.
bool below_disk(const std::string& host_path, std::string& dos_path) {
    const std::string& disk = in_drive().disk;
    if (disk.empty() || host_path.compare(0, disk.size(), disk) != 0) return false;
    if (host_path.size() == disk.size()) {
        dos_path.clear();
        return true;
    }
    // The next character must be a separator, or a disk "/d/set1" would also claim
    // "/d/set10/A.TXT".
    if (host_path[disk.size()] != '/') return false;
    dos_path = host_path.substr(disk.size() + 1);
    while (!dos_path.empty() && dos_path.back() == '/') dos_path.pop_back();
    // For a disk "/d/set1", the path "/d/set1/SUB/A.TXT" becomes "SUB\A.TXT", and "/d/set1/"
    // becomes "", the root.
    std::replace(dos_path.begin(), dos_path.end(), '/', '\\');
    return true;
}

// Lists a directory on first use and keeps the result. The reference stays good while other
// listings are added, but not once the cache is cleared, so don't hold it across another call of
// this function or a change of disk.
const Listing& listing_of(const std::string& dos_path) {
    DiskInDrive& state = in_drive();
    auto found = state.listings.find(dos_path);
    if (found != state.listings.end()) return found->second;
    // The whole cache is dropped at 1024 directories, which bounds its memory without tracking
    // which were used last.
    if (state.listings.size() >= kMostListings) state.listings.clear();
    Listing listing;
    if (state.deferred.list == nullptr) {
        listing.error = ENOENT;
    } else {
        listing.error = state.deferred.list(state.disk, dos_path, listing.entries);
    }
    // The host's own spelling first, as find_host_entry takes it; else the first in byte order.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DiskEntryStatus& a, const DiskEntryStatus& b) { return a.name < b.name; });
    // emplace leaves an existing key alone, so after the sort the first name in byte order wins
    // among those that share a match key.
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        listing.by_name.emplace(listing.entries[i].name, i);
        listing.by_key.emplace(name_match_key(listing.entries[i].name), i);
    }
    return state.listings.emplace(dos_path, std::move(listing)).first->second;
}

// An exact spelling wins over a match by key. The pointer goes into the listing and lives as long
// as it does; null means no such entry.
const DiskEntryStatus* entry_in(const Listing& listing, const std::string& name) {
    auto found = listing.by_name.find(name);
    if (found != listing.by_name.end()) return &listing.entries[found->second];
    found = listing.by_key.find(name_match_key(name));
    return found != listing.by_key.end() ? &listing.entries[found->second] : nullptr;
}

void fill_status(const DiskEntryStatus& entry, const std::string& dos_path, struct stat& status) {
    status = {};
    status.st_mode = entry.directory ? S_IFDIR | 0555 : S_IFREG | (entry.read_only ? 0444 : 0644);
    status.st_nlink = 1;
    status.st_size = static_cast<off_t>(entry.size);
    status.st_mtime = static_cast<time_t>(entry.modified);
    status.st_atime = status.st_mtime;
    status.st_ctime = status.st_mtime;
    // The inode number comes from the path, so the same path gives the same number on each call,
    // and the low bit keeps it from being 0.
    status.st_ino = static_cast<ino_t>(std::hash<std::string>{}(dos_path) | 1);
}

// The parent's path and the last component of a path below the root.
void split_last(const std::string& dos_path, std::string& parent, std::string& name) {
    const std::size_t cut = dos_path.rfind('\\');
    parent = cut == std::string::npos ? std::string() : dos_path.substr(0, cut);
    name = cut == std::string::npos ? dos_path : dos_path.substr(cut + 1);
}

}  // namespace

void set_deferred_disks(const DeferredDisks& disks) { in_drive().deferred = disks; }

const DeferredDisks& deferred_disks() { return in_drive().deferred; }

bool is_deferred_disk(const std::string& disk) {
    const DeferredDisks& deferred = in_drive().deferred;
    // The query with an empty path gives 0 for a deferred disk and -1 for a host directory, so any
    // result from 0 up means deferred.
    return deferred.holds != nullptr && deferred.list != nullptr && deferred.holds(disk, "") >= 0;
}

void set_disk_in_drive(const std::string& disk) {
    DiskInDrive& state = in_drive();
    // Setting the same disk again keeps its listings; another disk must clear them, as they are
    // keyed by path alone.
    if (state.disk == disk) return;
    state.disk = disk;
    state.listings.clear();
}

const std::string& disk_in_drive() { return in_drive().disk; }

int disk_in_drive_status(const std::string& host_path, struct stat& status) {
    std::string dos_path;
    if (!below_disk(host_path, dos_path)) return -1;
    if (dos_path.empty()) {
        // The root has no entry in any listing, so its status is made up here: a read-only
        // directory dated 1970. The root is still listed, so that a disk that cannot be read gives
        // its error.
        fill_status(DiskEntryStatus{"", true, true, 0, 0}, dos_path, status);
        return listing_of("").error;
    }
    std::string parent, name;
    split_last(dos_path, parent, name);
    const Listing& listing = listing_of(parent);
    if (listing.error != 0) return listing.error;
    const DiskEntryStatus* entry = entry_in(listing, name);
    // entry_in may match by key alone, but a status call needs the exact spelling, as on a
    // case-sensitive host. Callers with a name from DOS get the disk's spelling from
    // find_drive_host_entry first.
    if (entry == nullptr || entry->name != name) return ENOENT;
    fill_status(*entry, dos_path, status);
    return 0;
}

int stat_drive_host_path(const std::string& host_path, struct stat& status) {
    const int in_place = disk_in_drive_status(host_path, status);
    // Zero and error numbers are both final answers; -1 alone sends the path to the host.
    if (in_place >= 0) return in_place;
    return stat(host_path.c_str(), &status) == 0 ? 0 : errno;
}

int list_drive_host_directory(const std::string& host_directory, std::vector<std::string>& names) {
    std::string dos_path;
    if (!below_disk(host_directory, dos_path)) return list_host_directory(host_directory, names);
    const Listing& listing = listing_of(dos_path);
    names.clear();
    // The names come out in byte order, as listing_of sorted them; after an error the caller's old
    // names are gone.
    for (const DiskEntryStatus& entry : listing.entries) names.push_back(entry.name);
    return listing.error;
}

std::string find_drive_host_entry(const std::string& directory, const std::string& name,
                                  struct stat* status) {
    std::string dos_path;
    if (!below_disk(directory, dos_path)) return find_host_entry(directory, name, nullptr, status);
    const Listing& listing = listing_of(dos_path);
    const DiskEntryStatus* entry = listing.error == 0 ? entry_in(listing, name) : nullptr;
    if (entry == nullptr) return {};
    if (status != nullptr)
        fill_status(*entry, dos_path.empty() ? entry->name : dos_path + "\\" + entry->name,
                    *status);
    return entry->name;
}

int open_disk_in_drive(const std::string& relative, int flags) {
    const DiskInDrive& state = in_drive();
    // Creating and truncating are refused apart from the access mode, since either flag can be
    // combined with O_RDONLY.
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0) {
        errno = EROFS;
        return -1;
    }
    if (state.disk.empty() || state.deferred.open == nullptr) {
        errno = ENOENT;
        return -1;
    }
    std::string dos_path = relative;
    std::replace(dos_path.begin(), dos_path.end(), '/', '\\');
    return state.deferred.open(state.disk, dos_path);
}

DiskInDriveAsDirectory::DiskInDriveAsDirectory() {
    const DiskInDrive& state = in_drive();
    if (state.disk.empty() || state.deferred.prepare == nullptr) return;
    // The path is kept only when prepare succeeds, so the destructor releases nothing that was not
    // made.
    if (state.deferred.prepare(state.disk) == 0) disk_ = state.disk;
}

DiskInDriveAsDirectory::~DiskInDriveAsDirectory() {
    const DeferredDisks& deferred = in_drive().deferred;
    // Releases the disk that was prepared, even if another has gone into the drive since.
    if (!disk_.empty() && deferred.release != nullptr) deferred.release(disk_);
}

}  // namespace wf
