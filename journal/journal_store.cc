/*
 * Locates, lists, reads, extends and deletes the runs' directories on disk. The path builders put
 * any text into a path unchecked; reading, locking and deleting a run first pass its id through
 * is_run_id. Reading goes from read_run or read_run_summary through one shared function that feeds
 * the journal block by block to a JournalParser. Appending goes through JournalAppender, which
 * must be opened first, since the lock that open takes is also what run_is_live tests for. Results
 * are 0 or an errno value, and a thing already gone counts as removed when a tree is deleted.
 */
#include "journal/journal_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_directory.h"
#include "platform/regular_file.h"
#include "platform/system.h"

namespace wf {
namespace {

// Removes `name` in `directory` and all below it, never following a link (a directory swapped
// for one meanwhile loses the link, not what it points to).
int remove_tree_at(int directory, const char* name) {
    // Files and links go at the first try. A directory makes unlinkat fail with EISDIR on Linux or
    // EPERM under POSIX, and only these two lead on to the descent. ENOENT is success, so a
    // deletion that stopped halfway can simply be run again.
    if (unlinkat(directory, name, 0) == 0 || errno == ENOENT) return 0;
    if (errno != EISDIR && errno != EPERM) return errno;
    UniqueFd inner(openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.valid()) return errno;
    // fdopendir takes over the descriptor it is given and closedir closes it, so the listing gets
    // a duplicate; `inner` must stay open for the calls relative to it below.
    const int listing_fd = dup(inner.get());
    DIR* listing = listing_fd >= 0 ? fdopendir(listing_fd) : nullptr;
    if (listing == nullptr) {
        const int error = errno;
        if (listing_fd >= 0) ::close(listing_fd);
        return error;
    }
    // The names are collected before anything is deleted, so the directory does not change while
    // it is being read, and the listing's descriptor is closed before the recursion goes deeper.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(listing);
    for (const std::string& entry : names)
        if (int error = remove_tree_at(inner.get(), entry.c_str())) return error;
    return unlinkat(directory, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

int remove_tree(const std::string& path) {
    // Only the last component is guarded against links; the parent is opened normally, so a state
    // directory reached through a link still works.
    const std::size_t slash = path.rfind('/');
    UniqueFd parent(::open(slash == 0 ? "/" : path.substr(0, slash).c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) return errno == ENOENT ? 0 : errno;
    return remove_tree_at(parent.get(), path.c_str() + slash + 1);
}

}  // namespace

std::string journal_state_directory() {
    auto state_home = environment_variable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is passed over, as it would make the journals' place depend on the
    // working directory.
    if (state_home && !state_home->empty() && (*state_home)[0] == '/')
        return *state_home + "/wrenfold";
    auto home = environment_variable("HOME");
    if (home && !home->empty()) return *home + "/.local/state/wrenfold";
    return {};
}

std::string run_directory(const std::string& run_id) {
    return journal_state_directory() + "/" + run_id;
}

std::string run_journal_path(const std::string& run_id) {
    return run_directory(run_id) + "/journal";
}

std::string run_backup_path(const std::string& run_id, long sequence) {
    return run_directory(run_id) + "/backup/" + std::to_string(sequence);
}

// Keeps an id to a single path component, so that joining it to the state directory cannot lead
// elsewhere; remove_run deletes a whole tree on the strength of this.
bool is_run_id(const std::string& text) {
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos;
}

std::vector<std::string> list_runs() {
    std::vector<std::string> names;
    std::vector<std::string> runs;
    if (list_host_directory(journal_state_directory(), names) != 0) return runs;
    for (const std::string& name : names) {
        struct stat st;
        if (lstat(run_journal_path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            runs.push_back(name);
    }
    return runs;  // byte order is start-time order for "YYYYMMDD-HHMMSS[-N]"
}

namespace {

// Hands the journal's lines to the parser a block at a time; a line longer than
// kMaxJournalLine goes on as damaged and is never held whole. A last line without its end (cut
// short by a kill) is not a record.
int read_journal_lines(int fd, JournalParser& parser) {
    // Holds the start of a line whose end was not in the blocks read so far; it is carried over to
    // the next read.
    std::string line;
    bool overlong = false;
    std::vector<char> block(std::size_t{64} * 1024);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view piece = rest.substr(0, end);
            // Reserved bytes a killed run did not fill: the record starts after them.
            const std::size_t filler = piece.rfind('\0');
            // The search is for the last NUL, so "create 2 /c/B", 300 NULs and "undone 1" leave
            // just "undone 1". What earlier blocks put in `line` goes too, and so does the
            // overlong mark, because it belonged to the dropped part.
            if (filler != std::string_view::npos) {
                line.clear();
                overlong = false;
                piece.remove_prefix(filler + 1);
            }
            // Tested before the append, so `line` never grows past the limit; a line of exactly
            // 65536 bytes is still taken.
            if (!overlong && line.size() + piece.size() > kMaxJournalLine) {
                overlong = true;
                line.clear();
            }
            if (!overlong) line.append(piece);
            if (end == std::string_view::npos) break;
            if (overlong)
                parser.take_damaged_line();
            else
                parser.take_line(line);
            line.clear();
            overlong = false;
            rest.remove_prefix(end + 1);
        }
    }
    // At the end of the file an overlong rest is still counted as damaged, while a shorter one
    // without its line end is dropped silently.
    if (overlong) parser.take_damaged_line();
    return 0;
}

int read_run_with(const std::string& run_id, RunJournal& journal,
                  JournalParser::ChangeVisitor visitor) {
    if (!is_run_id(run_id)) return EINVAL;
    UniqueFd fd;
    if (int error = open_regular_file(run_journal_path(run_id), O_RDONLY | O_NOFOLLOW, fd))
        return error;
    JournalParser parser(journal, std::move(visitor));
    if (int error = read_journal_lines(fd.get(), parser)) return error;
    if (!parser.is_journal()) return EINVAL;
    // A journal cut off before its run record still gets an id, that of its directory.
    if (journal.id.empty()) journal.id = run_id;
    return 0;
}

}  // namespace

int read_run(const std::string& run_id, RunJournal& journal) {
    return read_run_with(run_id, journal, nullptr);
}

int read_run_summary(const std::string& run_id, RunJournal& journal,
                     const JournalParser::ChangeVisitor& visitor) {
    // An empty visitor would make the parser keep the changes, so a function that does nothing
    // stands in for it.
    return read_run_with(
        run_id, journal, visitor ? visitor : [](const JournalChange&) {});
}

uint64_t run_backup_bytes(const std::string& run_id) {
    const std::string directory = run_directory(run_id) + "/backup";
    std::vector<std::string> names;
    uint64_t bytes = 0;
    if (list_host_directory(directory, names) != 0) return 0;
    for (const std::string& name : names) {
        struct stat st;
        if (lstat(join_host_path(directory, name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

int remove_run_backups(const std::string& run_id) {
    if (!is_run_id(run_id)) return EINVAL;
    return remove_tree(run_directory(run_id) + "/backup");
}

int remove_run(const std::string& run_id) {
    if (!is_run_id(run_id)) return EINVAL;
    return remove_tree(run_directory(run_id));
}

int JournalAppender::open(const std::string& run_id) {
    if (!is_run_id(run_id)) return EINVAL;
    if (int error =
            open_regular_file(run_journal_path(run_id), O_WRONLY | O_APPEND | O_NOFOLLOW, fd_))
        return error;
    // LOCK_NB makes a held lock an immediate EWOULDBLOCK instead of a wait. The lock lasts as long
    // as fd_ stays open.
    return flock(fd_.get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

int JournalAppender::append(const std::string& line) {
    if (int error = append_whole(fd_.get(), line)) return error;
    // The record may be relied on only after this returns 0; fdatasync also flushes the new file
    // size, without which the record could not be read back.
    return fdatasync(fd_.get()) == 0 ? 0 : errno;
}

int remove_host_file(const std::string& host_path) {
    struct stat st;
    if (lstat(host_path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return unlink(host_path.c_str()) == 0 ? 0 : errno;
}

bool run_is_live(const std::string& run_id) {
    if (!is_run_id(run_id)) return false;
    UniqueFd fd(
        ::open(run_journal_path(run_id).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) return false;
    // A shared lock lets several such probes run side by side and fails only against an exclusive
    // one; if obtained, it ends with `fd` on return. An open JournalAppender holds the exclusive
    // lock as well, so a run being undone also reads as live.
    return flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

int append_whole(int fd, std::string_view bytes) {
    // Remembers the end to cut back to: with 19 bytes in the file and room for 11 of 40 more, the
    // write fails and the file returns to 19. No one else may append meanwhile, or the cut would
    // take their bytes too.
    const off_t start = lseek(fd, 0, SEEK_END);
    if (start < 0) return errno;
    const int error = write_all_bytes(fd, bytes);
    if (error != 0 && ftruncate(fd, start) != 0) return error;
    return error;
}

int write_all_bytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A write that returns 0 makes no progress and sets no errno, so it becomes EIO rather
        // than an endless loop.
        if (written <= 0) return written < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Copies from the current offset of `from` to that of `to`; neither is rewound, so the caller
// positions them.
int copy_descriptor(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0 ? errno : 0;
        if (int error =
                write_all_bytes(to, std::string_view(buffer, static_cast<std::size_t>(got))))
            return error;
    }
}

int64_t modification_time_ns(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

uint64_t content_print(int fd, uint64_t size) {
    constexpr std::size_t kPiece = 4096;
    constexpr uint64_t kOffset = 14695981039346656037ULL;
    constexpr uint64_t kPrime = 1099511628211ULL;
    uint64_t hash = kOffset;
    auto mix = [&hash](const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            hash ^= static_cast<unsigned char>(bytes[i]);
            hash *= kPrime;
        }
    };
    char buffer[2 * kPiece];
    // pread leaves the descriptor's offset alone, so a print can be taken in the middle of other
    // use. If the file is shorter than `size` says, only the bytes found are mixed in.
    auto read_at = [&](off_t offset, std::size_t count) {
        std::size_t have = 0;
        while (have < count) {
            const ssize_t got =
                pread(fd, buffer + have, count - have, offset + static_cast<off_t>(have));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            have += static_cast<std::size_t>(got);
        }
        mix(buffer, have);
    };
    // The size goes in first for small files too, so files with equal ends but different lengths
    // start from different hashes.
    const std::string size_text = std::to_string(size);
    mix(size_text.data(), size_text.size());
    // Up to 8192 bytes are read whole, so the two pieces below never overlap. For 10000 bytes they
    // are 0 to 4095 and 5904 to 9999; a change in the 1808 bytes between does not alter the print.
    if (size <= sizeof buffer) {
        read_at(0, static_cast<std::size_t>(size));
    } else {
        read_at(0, kPiece);
        read_at(static_cast<off_t>(size - kPiece), kPiece);
    }
    return hash == 0 ? 1 : hash;
}

}  // namespace wf
