/*
 * Finds the host entry that stands for a DOS name and remembers directory contents between
 * look-ups. find_host_entry tries the exact host spelling first, then the listing from
 * current_listing, which is read again once the directory's stat differs. Creating a file takes
 * three steps, prepare_host_entry, the creation itself and note_host_entry_created, so that a
 * current listing takes in the new name without a fresh read. The listings and the just_checked
 * path are shared by these functions without a lock, so calls must not overlap between threads.
 */
#include "platform/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "platform/code_page.h"

namespace wf {
namespace {

struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    // Host names by the key of the DOS name each stands for; the first in byte order wins.
    std::unordered_map<std::string, std::string> by_key;
};

// An installation mostly writes into one directory after another, but an archive may spread
// its members over a few hundred directories in turn.
constexpr std::size_t kKeptListings = 1024;

// Looked up by a view of the directory's path, without a copy.
struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
        // A std::string and a view of the same text hash alike, which the look-up by view relies
        // on.
        return std::hash<std::string_view>{}(path);
    }
};
using Listings = std::unordered_map<std::string, Listing, PathHash, std::equal_to<>>;

Listings& listings() {
    static Listings kept;
    return kept;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Device and inode catch another directory put in place under the same path. The change time
// catches a modification time that was set back, since a program can set st_mtim but not st_ctim.
bool describes(const Listing& listing, const struct stat& st) {
    return listing.device == st.st_dev && listing.inode == st.st_ino &&
           same_time(listing.modified, st.st_mtim) && same_time(listing.changed, st.st_ctim);
}

void take_times(Listing& listing, const struct stat& st) {
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = st.st_mtim;
    listing.changed = st.st_ctim;
}

// The directory whose listing the last look-up found current, until the next look-up or
// change: creating the entry that look-up did not find need not stat the directory again.
std::string& just_checked() {
    static std::string directory;
    return directory;
}

// Host names become DOS names before the key is made. find_host_entry already starts from a DOS
// name and makes its key directly, so both sides meet in one form.
std::string host_name_key(const std::string& host_name) {
    return name_match_key(host_name_to_dos(host_name));
}

// The current listing of a directory, read again when its time stamps changed; null when it
// cannot be read.
const Listing* current_listing(const std::string& directory,
                               const struct stat* directory_status = nullptr) {
    struct stat own;
    if (directory_status == nullptr && stat(directory.c_str(), &own) != 0) return nullptr;
    const struct stat& st = directory_status != nullptr ? *directory_status : own;
    auto& kept = listings();
    auto found = kept.find(directory);
    if (found != kept.end() && describes(found->second, st)) {
        just_checked() = directory;
        return &found->second;
    }
    std::vector<std::string> names;
    if (list_host_directory(directory, names) != 0) return nullptr;
    // A full table is emptied whole, not by age: reading a 1025th directory drops the 1024 before
    // it, and pointers to their listings die with them.
    if (kept.size() >= kKeptListings) kept.clear();
    Listing& listing = kept[directory];
    listing = Listing{};
    // st was taken before the names were read, so a change in between that moves the stamps makes
    // the next check read the directory again.
    take_times(listing, st);
    // The names come sorted and emplace leaves an existing key alone: of README and readme, README
    // stays, since R (0x52) sorts before r (0x72).
    for (const std::string& name : names) listing.by_key.emplace(host_name_key(name), name);
    just_checked() = directory;
    return &listing;
}

}  // namespace

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = ascii_lower(c);
    return result;
}

int list_host_directory(const std::string& host_directory, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(host_directory.c_str());
    if (dir == nullptr) return errno;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return 0;
}

std::string find_host_entry(const std::string& directory, const std::string& name, bool* is_link,
                            struct stat* status, const struct stat* directory_status) {
    just_checked().clear();
    // The directory must not be empty, as back() needs a character.
    std::string base = directory.back() == '/' ? directory : directory + "/";
    struct stat own;
    struct stat& st = status != nullptr ? *status : own;
    if (is_link != nullptr) *is_link = false;
    std::string spelling = dos_name_to_host(name);
    // lstat rather than stat, so that a symbolic link whose target is missing still counts as an
    // entry. A hit here needs no listing at all.
    if (lstat((base + spelling).c_str(), &st) == 0) {
        if (is_link != nullptr) *is_link = S_ISLNK(st.st_mode);
        return spelling;
    }
    const Listing* listing = current_listing(directory, directory_status);
    if (listing == nullptr) return {};
    auto found = listing->by_key.find(name_match_key(name));
    if (found == listing->by_key.end()) return {};
    // An entry removed since the listing was read is not there.
    if (lstat((base + found->second).c_str(), &st) != 0) return {};
    if (is_link != nullptr) *is_link = S_ISLNK(st.st_mode);
    return found->second;
}

PendingEntry prepare_host_entry(const std::string& host_path) {
    PendingEntry entry;
    std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return entry;
    // "/a" gives "/" and "a"; "/c/dos/x" gives "/c/dos" and "x".
    entry.directory = slash == 0 ? "/" : host_path.substr(0, slash);
    entry.name = host_path.substr(slash + 1);
    auto& kept = listings();
    auto found = kept.find(entry.directory);
    struct stat st;
    // Decided before the creation, because the creation moves the stamps itself and would hide an
    // earlier change by another process.
    entry.listing_current =
        found != kept.end() &&
        (just_checked() == entry.directory ||
         (stat(entry.directory.c_str(), &st) == 0 && describes(found->second, st)));
    just_checked().clear();
    return entry;
}

void note_host_entry_created(const PendingEntry& entry, int directory_fd) {
    just_checked().clear();
    auto& kept = listings();
    auto found = kept.find(entry.directory);
    if (found == kept.end()) return;
    struct stat st;
    const int looked =
        directory_fd >= 0 ? fstat(directory_fd, &st) : stat(entry.directory.c_str(), &st);
    if (!entry.listing_current || looked != 0 ||
        (directory_fd >= 0 &&
         (st.st_dev != found->second.device || st.st_ino != found->second.inode))) {
        kept.erase(found);
        return;
    }
    Listing& listing = found->second;
    auto [item, added] = listing.by_key.emplace(host_name_key(entry.name), entry.name);
    // A new name that sorts before the kept one takes its place, as a fresh read would have it.
    if (!added && entry.name < item->second) item->second = entry.name;
    // The stamps now include the creation, so the next look-up finds the listing current.
    take_times(listing, st);
}

void forget_host_listing(std::string_view directory) {
    auto& kept = listings();
    if (auto found = kept.find(directory); found != kept.end()) kept.erase(found);
    if (just_checked() == directory) just_checked().clear();
}

namespace {

unsigned listings_generation = 0;

}  // namespace

void forget_host_listings() {
    listings().clear();
    just_checked().clear();
    ++listings_generation;
}

unsigned host_listings_generation() { return listings_generation; }

std::string join_host_path(const std::string& directory, const std::string& name) {
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path += directory;
    if (directory.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace wf
