// Host directories as the platform layer sees them: listings, and the lookup of a DOS name
// among the host's names without regard to case.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace wf {

char ascii_lower(char c);
// The text with 'A'..'Z' made 'a'..'z'.
std::string ascii_lower(std::string_view text);

// The names in a host directory, without "." and "..", in byte order. Returns 0 or an error
// number.
int list_host_directory(const std::string& host_directory, std::vector<std::string>& names);

// The entry of `directory` that stands for the DOS name `name` (code page 437), as
// platform/code_page.h matches them: the name's own host spelling when it exists, else the
// first match in byte order; empty when there is none.
// Listings are kept while the directory's time stamps stay the same, so that creating many
// files in one directory does not read it again for each. Host time stamps move in clock
// ticks of a few milliseconds, so a change by another process within the tick of this layer's
// own last change can go unseen: forget_host_listings after running a program.
// `is_link`, when given, tells whether the entry found is a symbolic link; `status`, when
// given, receives its lstat. `directory_status`, when given, is a stat of the directory just
// taken, which the check of the kept listing uses instead of its own.
std::string find_host_entry(const std::string& directory, const std::string& name,
                            bool* is_link = nullptr, struct stat* status = nullptr,
                            const struct stat* directory_status = nullptr);

// This layer's own creation of an entry keeps the kept listing of its directory valid: take a
// PendingEntry just before creating it and pass it to note_host_entry_created after success.
// A listing that was out of date already is read again instead. `directory_fd`, when the
// creator holds the directory open, is where its new time stamps are read (no walk of its
// path); a listing of another directory than that one is dropped.
struct PendingEntry {
    std::string directory;
    std::string name;
    bool listing_current = false;
};
PendingEntry prepare_host_entry(const std::string& host_path);
void note_host_entry_created(const PendingEntry& entry, int directory_fd = -1);

// Drops the kept listing of one directory, after a change this layer did not note.
void forget_host_listing(std::string_view directory);
// Drops every kept listing.
void forget_host_listings();
// Counts the calls of forget_host_listings: what is kept above this layer (resolved
// directories) is dropped with the listings.
unsigned host_listings_generation();

// `name` in the host directory `directory`.
std::string join_host_path(const std::string& directory, const std::string& name);

}  // namespace wf
