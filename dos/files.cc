/*
 * Gives DOS paths and DOS text rules over host files: handles with read-ahead and CR/LF
 * translation, and path calls for status, stamps, attributes, directories, removal and wildcard
 * search. Reads open beneath the drive's root. A change by path first opens the directory that
 * holds the entry, then has the change noted in the journal, and only then touches the entry,
 * relative to that directory. Failures come back as errno numbers, or as -1 or a short count from
 * the File calls that move bytes. The execute-bit setting and the table of converted stamps are
 * shared by the whole process.
 */
#include "dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <utility>

#include "dos/disk_in_place.h"
#include "dos/dos_attributes.h"
#include "dos/dos_path.h"
#include "dos/drive_access.h"
#include "platform/code_page.h"
#include "platform/host_directory.h"
#include "platform/process.h"
#include "platform/system.h"

namespace wf {
namespace {

// Both the size of the read-ahead and the point from which a binary read bypasses it: 65535 bytes
// still missing go through the buffer, 65536 go straight to the caller.
constexpr std::size_t kReadChunk = 65536;

// ReadWrite has no O_CREAT, so it fails on a missing file, while CreateNew has O_EXCL, so it fails
// on an existing one. Append keeps the old contents; Write and ReadWriteCreate cut them off at the
// open.
int mode_flags(FileMode mode) {
    switch (mode) {
        case FileMode::Read:
            return O_RDONLY;
        case FileMode::Write:
            return O_WRONLY | O_CREAT | O_TRUNC;
        case FileMode::Append:
            return O_WRONLY | O_CREAT | O_APPEND;
        case FileMode::ReadWrite:
            return O_RDWR;
        case FileMode::ReadWriteCreate:
            return O_RDWR | O_CREAT | O_TRUNC;
        case FileMode::CreateNew:
            return O_WRONLY | O_CREAT | O_EXCL;
    }
    // Reached only by a value outside the enumeration; reading changes nothing on the disk.
    return O_RDONLY;
}

// Hands the error back, so that a caller records and returns it in one statement.
int fail_with(int error) {
    set_last_error(error);
    return error;
}

int fail_with(int error, const std::string& host_path) {
    set_last_error(error, host_path);
    return error;
}

// Resolves a DOS path and stats the host entry. Returns 0 or an error number.
int stat_dos_path(const std::string& dos_path, std::string& host, struct stat& st) {
    // The resolver's error is passed on as it came; only a failed stat is recorded here.
    if (int error = resolve_dos_path(dos_path, host)) return error;
    if (int error = stat_drive_host_path(host, st)) return fail_with(error);
    return 0;
}

// Works from the mode and the name alone: a regular file ".profile" with mode 0444 gets archive,
// read-only and hidden. The system attribute is never among the results.
unsigned attributes_of(const std::string& name, const struct stat& st) {
    unsigned attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
    if (S_ISREG(st.st_mode)) attributes |= kAttrArchive;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
    if (!name.empty() && name[0] == '.') attributes |= kAttrHidden;
    return attributes;
}

// The permission bits for DOS attributes: read-only takes every write bit away, its absence
// gives the owner write permission.
mode_t mode_with_attributes(mode_t mode, unsigned attributes) {
    // Read-only turns 0755 into 0555; without it 0444 becomes 0644, the group and others getting
    // no write bit back.
    return (attributes & kAttrReadOnly) ? mode & ~static_cast<mode_t>(0222) : mode | S_IWUSR;
}

// Sets the time stamp of an open file (fd >= 0) or of the entry `name` in `directory`, a link
// there being changed itself, never what it points to.
int set_host_time(int directory, const std::string& name, int fd, int64_t unix_time) {
    // Access and modification time get the same whole second.
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(unix_time);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    int result = fd >= 0 ? futimens(fd, times)
                         : utimensat(directory, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : fail_with(errno);
}

// chmod of the entry `name` in `directory`, a link there refused rather than followed.
int change_mode(int directory, const std::string& name, mode_t mode) {
    if (fchmodat(directory, name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    struct stat st;
    // Without the kernel's own no-follow chmod, the entry is checked first.
    if ((errno == ENOTSUP || errno == EOPNOTSUPP) &&
        fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) &&
        fchmodat(directory, name.c_str(), mode, 0) == 0)
        return 0;
    return fail_with(errno);
}

// O_RDONLY is no bit of its own, so the access mode has to be masked out before it is compared.
// O_CREAT counts as writing by itself because it can make an entry.
bool opens_for_writing(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT); }

// Opens a DOS path for writing: in the directory that holds it, opened beneath its drive's
// root, after the journal has the change.
int open_for_writing(const std::string& dos_path, int flags) {
    DriveEntry entry;
    // Errors are returned negated, so that one int carries either a descriptor or an error.
    if (int error = open_drive_entry(dos_path, entry, (flags & O_NOFOLLOW) == 0)) return -error;
    DriveChangeKind kind =
        (flags & O_EXCL) ? DriveChangeKind::CreateFile : DriveChangeKind::ReplaceFile;
    // This has to come before openat, which with O_TRUNC would already have destroyed the contents
    // the journal is to know about.
    if (int error = note_drive_change(kind, entry)) return -error;
    // Any following of a link was settled when the entry was opened, so a link met here is refused
    // even if the caller allowed one.
    int fd = openat(entry.directory.get(), entry.name.c_str(), flags | O_NOFOLLOW, 0666);
    return fd >= 0 ? fd : -errno;
}

// Matches one part (name or extension) of a DOS wildcard: '*' takes any run of characters,
// '?' one character or, at the end of the part, none.
bool match_part(std::string_view pattern, std::string_view text) {
    // `star` is the last '*' seen and `resume` the text position up to which it has swallowed
    // characters. On a mismatch the star takes one more and matching restarts behind it. "A*C"
    // against "ABCC": B fails, so the star takes it; the first C matches but text is left over, so
    // the star takes that too and the last C ends the match.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(text[t]))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

// Cuts at the last dot: "A.B.C" gives "A.B" and "C". A name without a dot and one that ends in its
// only dot both give an empty extension.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

// A failing close goes unreported here; a writer that must know calls close() itself first.
File::~File() { close(); }

// The assignment begins by closing what this object holds, so fd_ must already be negative through
// its default value.
File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
    // Without this test a self-assignment would close the very descriptor it is about to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        translation_ = other.translation_;
        text_end_ = other.text_end_;
        read_failed_ = other.read_failed_;
        read_buffer_ = std::move(other.read_buffer_);
        // The source is left closed, with an empty read-ahead and its position at 0, so its
        // destructor does nothing to the descriptor moved away.
        read_pos_ = std::exchange(other.read_pos_, 0);
        other.read_buffer_.clear();
    }
    return *this;
}

int File::open_flags(const std::string& dos_path, int flags, Translation translation) {
    // The file held before is given up even when the new open fails.
    close();
    // Non-blocking, so that a FIFO or a device is refused at once instead of waited for.
    flags |= O_CLOEXEC | O_NONBLOCK;
    int fd;
    if (opens_for_writing(flags)) {
        std::string host;
        if (int error = resolve_dos_path(dos_path, host)) return error;
        // Prepared before the open and reported as created only once the open has succeeded, so
        // that a failure reports no new entry.
        PendingEntry pending = prepare_host_entry(host);
        fd = open_for_writing(dos_path, flags);
        // The helper returned a negated errno, hence -fd rather than errno, which later calls may
        // have changed.
        if (fd < 0) return fail_with(-fd, host);
        if (flags & O_CREAT) note_host_entry_created(pending);
    } else {
        // The path is followed through a last link unless the flags carry O_NOFOLLOW.
        DrivePath path;
        if (int error = resolve_drive_path(dos_path, path, (flags & O_NOFOLLOW) == 0)) return error;
        fd = open_beneath(path.drive, path.relative, flags);
        if (fd < 0) return fail_with(errno, path.host);
    }
    struct stat st;
    // A failed fstat leaves no file type, so the descriptor is turned away below with EINVAL.
    if (fstat(fd, &st) != 0) st.st_mode = 0;
    // Opening a directory read-only succeeds on the host, so the type has to be checked on the
    // descriptor. Checking it there also leaves no gap in which the name could come to mean
    // something else.
    if (!S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return fail_with(error);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    adopt(fd, translation);
    return 0;
}

// Takes ownership of `fd`. Whatever fd_ held is overwritten, not closed, so close() has to come
// first, as both open paths do.
void File::adopt(int fd, Translation translation) {
    fd_ = fd;
    translation_ = translation;
    text_end_ = false;
    read_buffer_.clear();
    read_pos_ = 0;
}

int File::open(const std::string& dos_path, FileMode mode, Translation translation) {
    return open_flags(dos_path, mode_flags(mode), translation);
}

int File::open(const FileEntry& entry, Translation translation) {
    close();
    // The look-up's answer is trusted for absence: a file made since then is still reported as
    // missing.
    if (!entry.exists) return fail_with(ENOENT);
    if (!S_ISREG(entry.status.st_mode))
        return fail_with(S_ISDIR(entry.status.st_mode) ? EISDIR : EINVAL);
    // The look-up found a regular file; should another entry have taken its place since, a
    // link is not followed and a FIFO or device is not waited for (O_NONBLOCK stays, which
    // means nothing to a regular file).
    int fd = open_beneath(entry.path.drive, entry.path.relative,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail_with(errno);
    adopt(fd, translation);
    return 0;
}

// Can change in the middle of a file, because the read-ahead holds untranslated bytes and
// translation happens as they are taken out.
void File::set_translation(Translation translation) { translation_ = translation; }

// True means at least one unread byte is in the buffer. False means the end or a failure, which
// read_failed_ tells apart.
bool File::fill_read_buffer() {
    if (read_pos_ < read_buffer_.size()) return true;
    read_buffer_.resize(kReadChunk);
    read_pos_ = 0;
    ssize_t count;
    do {
        count = ::read(fd_, read_buffer_.data(), read_buffer_.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        set_last_error(errno);
        read_failed_ = true;
    }
    // The size is cut to what arrived, since size() marks the end of valid bytes everywhere else;
    // after a failure the buffer is empty.
    read_buffer_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return count > 0;
}

int File::next_byte() {
    if (fd_ < 0 || !fill_read_buffer()) return -1;
    return read_buffer_[read_pos_++];
}

// Leaves the byte in place for the next call, though it may refill the buffer to find it.
int File::peek_byte() {
    if (fd_ < 0 || !fill_read_buffer()) return -1;
    return read_buffer_[read_pos_];
}

// In text mode 41 0D 0A 1A 42 yields 'A', '\n' and then -1. The 0x1A is consumed and text_end_
// keeps every later call at -1 until a seek, a close or a new descriptor clears it.
int File::next_char() {
    if (translation_ == Translation::Binary) return next_byte();
    if (text_end_) return -1;
    int c = next_byte();
    if (c == 0x1A) {
        text_end_ = true;
        return -1;
    }
    // A '\r' that does not stand before '\n' is delivered as it is. When it is the last byte of
    // the chunk, the peek reads the next one, which is why `c` is taken out first.
    if (c == '\r' && peek_byte() == '\n') return next_byte();
    return c;
}

// Moves the host position back to where the caller has read to. With 65536 bytes read ahead and
// 100 used, it steps back 65436, so that a write or a kernel copy starts at byte 100.
bool File::drop_read_ahead() {
    std::size_t unread = read_buffer_.size() - read_pos_;
    read_buffer_.clear();
    read_pos_ = 0;
    if (unread == 0) return true;
    if (lseek(fd_, -static_cast<off_t>(unread), SEEK_CUR) < 0) {
        set_last_error(errno);
        return false;
    }
    return true;
}

long File::fail(int error) {
    set_last_error(error);
    return -1;
}

// `capacity` counts a terminating zero, as for a C buffer: with 5, "ABCDEF\n" comes as "ABCD" and
// then "EF\n". The line feed is kept and a last line without one still counts. A capacity of 0 or
// 1 returns false without reading.
bool File::read_line(std::string& line, std::size_t capacity) {
    line.clear();
    while (line.size() + 1 < capacity) {
        int c = next_char();
        if (c < 0) break;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

long File::read(void* buffer, std::size_t size) {
    if (fd_ < 0) return fail(EBADF);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // A failure of an earlier call must not turn a plain end of file into -1 now.
    read_failed_ = false;
    if (translation_ == Translation::Binary) {
        // Small reads come from the read-ahead; large ones go straight into the caller's buffer.
        while (done < size) {
            // With 100 bytes buffered and 70000 asked for, those 100 are copied first; the 69900
            // missing are more than a chunk and are read directly. A direct read that comes up
            // short leaves the rest to the next turn of the loop.
            std::size_t buffered = std::min(size - done, read_buffer_.size() - read_pos_);
            if (buffered > 0) {
                std::memcpy(out + done, read_buffer_.data() + read_pos_, buffered);
                read_pos_ += buffered;
                done += buffered;
            } else if (size - done >= kReadChunk) {
                ssize_t count = ::read(fd_, out + done, size - done);
                if (count < 0 && errno == EINTR) continue;
                if (count < 0) {
                    set_last_error(errno);
                    read_failed_ = true;
                }
                if (count <= 0) break;
                done += static_cast<std::size_t>(count);
            } else if (!fill_read_buffer()) {
                break;
            }
        }
    } else {
        while (done < size) {
            int c = next_char();
            if (c < 0) break;
            out[done++] = static_cast<unsigned char>(c);
        }
    }
    // Bytes already delivered take precedence: a failure after some of them gives a short count,
    // and -1 is kept for a failure with nothing read.
    return done == 0 && read_failed_ ? -1 : static_cast<long>(done);
}

long File::write(const void* buffer, std::size_t size) {
    if (fd_ < 0) return fail(EBADF);
    // The host position is ahead of the caller's by the unread bytes, so writing without this
    // would land too far on.
    if (!drop_read_ahead()) return 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::vector<unsigned char> translated;
    const unsigned char* data = in;
    std::size_t length = size;
    if (translation_ == Translation::Text) {
        // Room for one line feed in eight bytes; a denser text just makes the vector grow.
        translated.reserve(size + size / 8);
        for (std::size_t i = 0; i < size; ++i) {
            if (in[i] == '\n') translated.push_back('\r');
            translated.push_back(in[i]);
        }
        data = translated.data();
        length = translated.size();
    }
    std::size_t written = 0;
    while (written < length) {
        ssize_t count = ::write(fd_, data + written, length - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // A write that takes nothing without an error is reported as a full disk, which also
            // keeps the loop from spinning.
            set_last_error(count < 0 ? errno : ENOSPC);
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (translation_ == Translation::Binary || written == length)
        return static_cast<long>(written == length ? size : written);
    // Count the source bytes whose translation went out whole.
    std::size_t taken = 0, out = 0;
    // The caller counts its own bytes, not the translated ones. "a\nb" goes out as four bytes; if
    // two were written, 'a' is counted, but the line feed needs two bytes and only one went out,
    // so the result is 1.
    while (taken < size) {
        std::size_t width = in[taken] == '\n' ? 2 : 1;
        if (out + width > written) break;
        out += width;
        ++taken;
    }
    return static_cast<long>(taken);
}

long File::seek(long offset, int whence) {
    if (fd_ < 0) return fail(EBADF);
    if (whence == SEEK_CUR) {
        // A relative move is meant from the caller's position. After 65536 bytes read ahead and 10
        // used, an offset of 0 becomes -65526 and the result is 10.
        offset -= static_cast<long>(read_buffer_.size() - read_pos_);
    }
    read_buffer_.clear();
    read_pos_ = 0;
    // Moving lets a text file be read again after its 0x1A.
    text_end_ = false;
    off_t result = lseek(fd_, offset, whence);
    return result < 0 ? fail(errno) : static_cast<long>(result);
}

// Goes through seek, so the read-ahead is dropped and read again afterwards. The position counts
// host bytes, both of a CR/LF pair included.
long File::tell() { return seek(0, SEEK_CUR); }

long File::length() {
    if (fd_ < 0) return fail(EBADF);
    struct stat st;
    if (fstat(fd_, &st) != 0) return fail(errno);
    return static_cast<long>(st.st_size);
}

int File::get_dos_time(uint16_t& dos_date, uint16_t& dos_time) {
    if (fd_ < 0) return fail_with(EBADF);
    struct stat st;
    if (fstat(fd_, &st) != 0) return fail_with(errno);
    unix_to_dos_time(st.st_mtime, dos_date, dos_time);
    return 0;
}

int File::set_dos_time(uint16_t dos_date, uint16_t dos_time) {
    if (fd_ < 0) return fail_with(EBADF);
    // With an open descriptor the directory and name are not looked at, so placeholders do.
    return set_host_time(-1, {}, fd_, dos_time_to_unix(dos_date, dos_time));
}

int File::set_attributes(unsigned attributes) {
    if (int error = apply_attributes(attributes)) return fail_with(error);
    return 0;
}

// Returns the error without recording it; set_attributes is the form that also sets the last
// error.
int File::apply_attributes(unsigned attributes) const {
    if (fd_ < 0) return EBADF;
    struct stat st;
    if (fstat(fd_, &st) != 0) return errno;
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = mode_with_attributes(mode, attributes);
    // fchmod is left out when the write bits already fit.
    if (wanted != mode && fchmod(fd_, wanted) != 0) return errno;
    write_dos_attributes(fd_, attributes);  // a refusal is logged, and the file stays whole
    return 0;
}

// Copies `count` bytes from both files' present positions and returns how many went over. On a
// short count `source_failed` says that the source ended or failed; otherwise the target did.
// `buffer_size` must not be 0, or the fallback would take its empty read for the source's end.
// `try_kernel` carries what was learnt from one call to the next.
long File::copy_from(File& source, std::size_t count, char* buffer, std::size_t buffer_size,
                     bool& source_failed, bool* try_kernel) {
    source_failed = false;
    if (fd_ < 0 || source.fd_ < 0) return fail(EBADF);
    std::size_t done = 0;
    // The kernel works from the host positions, so the source must have nothing read ahead, and
    // this file's read-ahead is given back first. If either fails, the buffered loop below does
    // the whole copy.
    bool in_kernel = (try_kernel == nullptr || *try_kernel) &&
                     source.read_pos_ >= source.read_buffer_.size() && drop_read_ahead();
    // In pieces, with a signal's safe point between them.
    constexpr std::size_t kCopyPiece = std::size_t{8} << 20;
    while (in_kernel && done < count) {
        signal_safe_point();
        // Null offsets make the kernel advance both files' own positions, so the buffered loop can
        // take over at `done` without a seek.
        ssize_t copied = copy_file_range(source.fd_, nullptr, fd_, nullptr,
                                         std::min(count - done, kCopyPiece), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied > 0) {
            done += static_cast<std::size_t>(copied);
            continue;
        }
        if (copied == 0) {
            source_failed = true;  // the source ended early
            return static_cast<long>(done);
        }
        // Not between these two files (another file system on an old kernel, a special file):
        // the bytes go through the buffer instead. Other errors are the target's.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
            errno != EBADF) {
            set_last_error(errno);
            return static_cast<long>(done);
        }
        in_kernel = false;
        // EINVAL and EBADF send just this copy through the buffer; the other three make the
        // caller's later copies skip the attempt as well.
        if (try_kernel != nullptr && (errno == EXDEV || errno == EOPNOTSUPP || errno == ENOSYS))
            *try_kernel = false;
    }
    while (done < count) {
        signal_safe_point();
        long got = source.read(buffer, std::min(buffer_size, count - done));
        if (got <= 0) {
            source_failed = true;
            break;
        }
        // The result cannot be negative here, since write returns -1 only without a descriptor and
        // that was ruled out at the start.
        long put = write(buffer, static_cast<std::size_t>(got));
        done += static_cast<std::size_t>(put);
        if (put < got) break;
    }
    return static_cast<long>(done);
}

namespace {
// Process-wide, and off unless keep_host_execute_bits turns it on; it takes effect in later
// set_permission_bits calls.
bool copies_keep_execute_bits = false;
}  // namespace

void keep_host_execute_bits(bool keep) { copies_keep_execute_bits = keep; }

int File::take_permission_bits(const File& source) {
    struct stat st;
    if (fd_ < 0 || source.fd_ < 0) return fail_with(EBADF);
    if (fstat(source.fd_, &st) != 0) return fail_with(errno);
    return set_permission_bits(st.st_mode);
}

int File::set_permission_bits(mode_t mode) {
    if (fd_ < 0) return fail_with(EBADF);
    // DOS programs need no execute bit, and a disk's file must not become a host program.
    const mode_t kept = copies_keep_execute_bits ? 07777 : 0666;
    // With the 0666 mask a source's 0755 becomes 0644. Both masks also drop the file type bits
    // that a mode from fstat carries.
    if (fchmod(fd_, mode & kept) != 0) return fail_with(errno);
    return 0;
}

// Device and inode together identify a file, so two paths or hard links to one file are
// recognised. Two closed files are not the same.
bool File::same_host_file(const File& other) const {
    struct stat a, b;
    return fd_ >= 0 && other.fd_ >= 0 && fstat(fd_, &a) == 0 && fstat(other.fd_, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int File::close() {
    if (fd_ < 0) return 0;
    // fd_ is cleared before the result is known: a failed close is not repeated, as the number may
    // belong to another file by then. A second close() returns 0.
    int result = ::close(std::exchange(fd_, -1));
    read_buffer_.clear();
    read_pos_ = 0;
    text_end_ = false;
    return result == 0 ? 0 : fail_with(errno);
}

int file_status(const std::string& dos_path, FileStatus& status) {
    // Reset first, so that after an error `exists` is false and nothing of an earlier call
    // remains.
    status = FileStatus{};
    std::string host;
    struct stat st;
    if (int error = stat_dos_path(dos_path, host, st)) return error;
    status.exists = true;
    status.is_directory = S_ISDIR(st.st_mode);
    status.size = static_cast<uint64_t>(st.st_size);
    status.modified = st.st_mtime;
    return 0;
}

int get_file_time(const std::string& dos_path, uint16_t& dos_date, uint16_t& dos_time) {
    std::string host;
    struct stat st;
    if (int error = stat_dos_path(dos_path, host, st)) return error;
    unix_to_dos_time(st.st_mtime, dos_date, dos_time);
    return 0;
}

int set_file_time(const std::string& dos_path, uint16_t dos_date, uint16_t dos_time) {
    DriveEntry entry;
    if (int error = open_drive_entry(dos_path, entry, true)) return error;
    if (int error = note_drive_change(DriveChangeKind::ChangeStatus, entry)) return error;
    return set_host_time(entry.directory.get(), entry.name, -1,
                         dos_time_to_unix(dos_date, dos_time));
}

namespace {

// Unpacks the bit fields: date 0x5A21 is year 45 from 1980, month 1, day 1, and time 0x6000 is
// hour 12, so 2025-01-01 12:00:00. Seconds are stored halved. The fields are not checked; a month
// of 0 becomes -1.
std::tm dos_local_time(uint16_t dos_date, uint16_t dos_time) {
    std::tm tm{};
    tm.tm_year = (dos_date >> 9) + 80;
    tm.tm_mon = ((dos_date >> 5) & 0x0F) - 1;
    tm.tm_mday = dos_date & 0x1F;
    tm.tm_hour = dos_time >> 11;
    tm.tm_min = (dos_time >> 5) & 0x3F;
    tm.tm_sec = (dos_time & 0x1F) * 2;
    // Leaves it to mktime to find out whether daylight saving applies.
    tm.tm_isdst = -1;
    return tm;
}

// Compares just the fields a DOS stamp carries; weekday and daylight flag are not filled in by
// dos_local_time.
bool same_local_time(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// mktime consults the time zone file on every call, which costs a system call for each
// extracted file. An archive's stamps fall in a few hours, so the start of each hour is
// converted once (per TZ setting) and the rest added; a result that does not read back as the
// same local time (an offset change inside the hour, fields out of range) goes to mktime.
constexpr std::size_t kKeptHours = 4096;

struct HourStarts {
    // Tells an unset TZ from one set to an empty string.
    bool zone_set = false;
    std::string zone;
    std::unordered_map<uint32_t, time_t> by_hour;
    // The last stamp converted and its result (an archive's members mostly share a stamp with
    // the one before), under the same zone.
    bool last_valid = false;
    uint32_t last_stamp = 0;
    int64_t last_result = 0;
};

// The conversion itself: from the hour's start kept, or by mktime.
int64_t convert_dos_time(HourStarts& kept, uint16_t dos_date, uint16_t dos_time) {
    std::tm wanted = dos_local_time(dos_date, dos_time);
    // Date and hour fit in 21 bits: 0x5A21 at hour 12 gives 0xB442C.
    uint32_t hour_key = static_cast<uint32_t>(dos_date) << 5 | (dos_time >> 11);
    auto found = kept.by_hour.find(hour_key);
    if (found == kept.by_hour.end()) {
        // The table is emptied whole when full, which bounds it without keeping track of age.
        if (kept.by_hour.size() >= kKeptHours) kept.by_hour.clear();
        std::tm start = wanted;
        start.tm_min = 0;
        start.tm_sec = 0;
        found = kept.by_hour.emplace(hour_key, std::mktime(&start)).first;
    }
    // -1 can only mean failure here, because DOS dates begin in 1980.
    if (found->second != static_cast<time_t>(-1)) {
        // For 12:34:56 this adds 34 * 60 + 56 = 2096 seconds to the start of hour 12.
        time_t t = found->second + static_cast<time_t>(wanted.tm_min) * 60 + wanted.tm_sec;
        std::tm local{};
        // A seconds field of 31 means 62, which reads back as second 2 of the next minute; the
        // comparison fails and mktime decides.
        if (localtime_r(&t, &local) != nullptr && same_local_time(local, wanted))
            return static_cast<int64_t>(t);
    }
    return static_cast<int64_t>(std::mktime(&wanted));
}

}  // namespace

int64_t dos_time_to_unix(uint16_t dos_date, uint16_t dos_time) {
    static HourStarts kept;
    const char* zone = std::getenv("TZ");
    // Kept results hold for one zone setting only, so TZ is compared on every call, before the
    // shortcut for a repeated stamp.
    if ((zone != nullptr) != kept.zone_set || (zone != nullptr && kept.zone != zone)) {
        kept.zone_set = zone != nullptr;
        kept.zone = zone != nullptr ? zone : "";
        kept.by_hour.clear();
        kept.last_valid = false;
    }
    const uint32_t stamp = static_cast<uint32_t>(dos_date) << 16 | dos_time;
    if (kept.last_valid && kept.last_stamp == stamp) return kept.last_result;
    const int64_t result = convert_dos_time(kept, dos_date, dos_time);
    kept.last_valid = true;
    kept.last_stamp = stamp;
    kept.last_result = result;
    return result;
}

void unix_to_dos_time(int64_t unix_time, uint16_t& dos_date, uint16_t& dos_time) {
    time_t t = static_cast<time_t>(unix_time);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        dos_date = (1 << 5) | 1;  // 1980-01-01, the earliest DOS date
        dos_time = 0;
        return;
    }
    // Seven bits of year reach 2107; anything later becomes that year's last stamp, 23:59:58 on 31
    // December.
    if (tm.tm_year > 80 + 127) {
        dos_date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        dos_time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    dos_date =
        static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // Seconds lose their lowest bit: 57 is stored as 28 and reads back as 56.
    dos_time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

LocalTimeRules local_time_rules(int64_t unix_time) {
    time_t t = static_cast<time_t>(unix_time);
    std::tm tm{};
    LocalTimeRules rules;
    // If the time cannot be converted, the rules keep their default values.
    if (localtime_r(&t, &tm) != nullptr) {
        rules.utc_offset = tm.tm_gmtoff;
        rules.daylight_saving = tm.tm_isdst > 0;
    }
    return rules;
}

// Takes only a plain last name: an empty one, a trailing dot or a wildcard gives EINVAL, as do a
// drive's root and a link. A missing file is no error: the result is 0 with `exists` false.
int look_up_file_entry(const std::string& dos_path, FileEntry& entry) {
    entry = FileEntry{};
    // The colon is among the separators so that "C:A.TXT" gives "A.TXT".
    std::size_t cut = dos_path.find_last_of("\\/:");
    std::string_view name =
        std::string_view(dos_path).substr(cut == std::string::npos ? 0 : cut + 1);
    if (name.empty() || name.back() == '.' || name.find_first_of("*?") != std::string_view::npos)
        return EINVAL;
    LastComponent last;
    // The last link is not followed, so that `last` describes the link itself and the next test
    // can refuse it.
    if (int error = resolve_drive_path(dos_path, entry.path, false, &last)) return error;
    if (entry.path.relative.empty() || (last.exists && S_ISLNK(last.status.st_mode))) return EINVAL;
    entry.exists = last.exists;
    entry.status = last.status;
    return 0;
}

int get_file_attributes(const std::string& dos_path, unsigned& attributes) {
    std::string host;
    struct stat st;
    if (int error = stat_dos_path(dos_path, host, st)) return error;
    std::size_t slash = host.rfind('/');
    attributes = attributes_of(host.substr(slash == std::string::npos ? 0 : slash + 1), st);
    // The stored attributes are added to those derived from mode and name; they cannot take one of
    // those away.
    if (S_ISREG(st.st_mode)) attributes |= read_dos_attributes(host);
    return 0;
}

int set_file_attributes(const std::string& dos_path, unsigned attributes) {
    DriveEntry entry;
    if (int error = open_drive_entry(dos_path, entry, true)) return error;
    struct stat st;
    if (fstatat(entry.directory.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail_with(errno);
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = mode_with_attributes(mode, attributes);
    // Nothing is journalled when the write bits already agree. Read-only is the one attribute that
    // decides `wanted`.
    if (wanted == mode) return 0;
    if (int error = note_drive_change(DriveChangeKind::ChangeStatus, entry)) return error;
    return change_mode(entry.directory.get(), entry.name, wanted);
}

int copy_permission_bits(const std::string& from, const std::string& to) {
    std::string host_from;
    struct stat st_from;
    // The source is looked at first, so a missing one fails before any change to the target is
    // noted.
    if (int error = stat_dos_path(from, host_from, st_from)) return error;
    DriveEntry entry;
    if (int error = open_drive_entry(to, entry, true)) return error;
    if (int error = note_drive_change(DriveChangeKind::ChangeStatus, entry)) return error;
    return change_mode(entry.directory.get(), entry.name, st_from.st_mode & 07777);
}

int make_directory(const std::string& dos_path) {
    ResolvedDirectory made;
    return make_directory(dos_path, made);
}

int make_directory(const std::string& dos_path, ResolvedDirectory& made) {
    DriveEntry entry;
    if (int error = open_drive_entry(dos_path, entry, false)) return error;
    if (int error = note_drive_change(DriveChangeKind::CreateDirectory, entry)) return error;
    PendingEntry pending = prepare_host_entry(entry.host_path);
    // The mode is narrowed by the process's umask. An entry already there makes this fail, and
    // `made` stays untouched on every error.
    if (mkdirat(entry.directory.get(), entry.name.c_str(), 0777) != 0)
        return fail_with(errno, entry.host_path);
    note_host_entry_created(pending);
    // Paths resolved before the directory existed may now lead elsewhere, so what was kept is
    // dropped.
    forget_resolved_directories();
    made.host_path = entry.host_path;
    made.drive = entry.drive;
    made.relative = entry.relative;
    return 0;
}

bool is_symbolic_link(const std::string& dos_path) {
    std::string host;
    struct stat st;
    // lstat looks at the link itself. A path that cannot be resolved or a missing entry counts as
    // no link.
    return resolve_dos_path_keep_link(dos_path, host) == 0 && lstat(host.c_str(), &st) == 0 &&
           S_ISLNK(st.st_mode);
}

namespace {

// Removes an entry that is no directory (when `links_only`, only a symbolic link).
int remove_entry(const std::string& dos_path, bool follow_last_link, bool links_only) {
    DriveEntry entry;
    if (int error = open_drive_entry(dos_path, entry, follow_last_link)) return error;
    struct stat st;
    if (fstatat(entry.directory.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail_with(errno);
    if (links_only && !S_ISLNK(st.st_mode)) return fail_with(EINVAL);
    if (int error = note_drive_change(DriveChangeKind::Remove, entry)) return error;
    // Without AT_REMOVEDIR the host refuses a directory, so no check of its own is needed.
    if (unlinkat(entry.directory.get(), entry.name.c_str(), 0) != 0) return fail_with(errno);
    // The listing belongs to the parent: for "/a/b/X" the one of "/a/b" is dropped.
    forget_host_listing(entry.host_path.substr(0, entry.host_path.rfind('/')));
    forget_resolved_directories();
    return 0;
}

}  // namespace

int delete_symbolic_link(const std::string& dos_path) {
    return remove_entry(dos_path, false, true);
}

int delete_file(const std::string& dos_path) { return remove_entry(dos_path, true, false); }

// Name and extension are matched apart, so "*.*" also accepts "README", whose extension is empty,
// while "*" alone refuses "A.TXT".
bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
    auto [pattern_base, pattern_extension] = split_extension(pattern);
    auto [name_base, name_extension] = split_extension(name);
    return match_part(pattern_base, name_base) && match_part(pattern_extension, name_extension);
}

int find_first(const std::string& pattern, unsigned attribute_mask, FindResult& result) {
    std::size_t cut = pattern.find_last_of("\\/");
    std::size_t name_start = cut == std::string::npos ? 0 : cut + 1;
    // In "C:NAME" the drive prefix stays with the directory part, which then means that drive's
    // current directory.
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') name_start = 2;
    std::string directory = pattern.substr(0, name_start);
    std::string name_pattern = pattern.substr(name_start);
    if (name_pattern.empty()) return fail_with(ENOENT);
    std::string host_directory;
    if (int error = resolve_dos_path(directory.empty() ? "." : directory, host_directory))
        return error;
    std::vector<std::string> names;
    // A trailing dot goes the long way round: "README." has to match a name without an extension,
    // which an exact look-up would not show.
    if (name_pattern.find_first_of("*?") == std::string::npos && name_pattern.back() != '.') {
        // One name: the kept listing answers without reading the directory.
        std::string name = find_drive_host_entry(host_directory, name_pattern);
        if (!name.empty()) names.push_back(host_name_to_dos(name));
    } else {
        std::vector<std::string> entries;
        if (int error = list_drive_host_directory(host_directory, entries))
            return fail_with(error == ENOTDIR ? ENOENT : error);
        for (const std::string& entry : entries) {
            std::string name = host_name_to_dos(entry);
            if (dos_wildcard_match(name_pattern, name)) names.push_back(name);
        }
    }
    const unsigned special = kAttrHidden | kAttrSystem | kAttrDirectory;
    for (const std::string& name : names) {
        std::string host;
        struct stat st;
        // An entry that cannot be resolved or has vanished since the listing is passed over, and
        // the search goes on.
        if (resolve_dos_path(directory + name, host) != 0 || stat_drive_host_path(host, st) != 0)
            continue;
        unsigned attributes = attributes_of(name, st);
        // Hidden, system and directory entries need their bit in the mask; read-only and archive
        // never exclude. With a mask of 0 directories are skipped.
        if ((attributes & special & ~attribute_mask) != 0) continue;
        result.name = name;
        result.attributes = attributes;
        // The result holds 32 bits, so a 5 GiB file is reported as 4294967295 bytes instead of a
        // wrapped size.
        result.size = static_cast<uint32_t>(std::min<uint64_t>(st.st_size, UINT32_MAX));
        unix_to_dos_time(st.st_mtime, result.dos_date, result.dos_time);
        return 0;
    }
    return fail_with(ENOENT);
}

int dir_exists(const std::string& path) {
    std::string copy = path;
    if (!copy.empty() && copy.back() == '\\') copy.pop_back();
    // Removing the backslash from "C:\" leaves "C:", which would mean the drive's current
    // directory, so the root's backslash is put back.
    if (copy.size() == 2 && copy[1] == ':') copy.push_back('\\');
    FileStatus status;
    return file_status(copy, status) == 0 && status.exists && status.is_directory ? 1 : 0;
}

int file_exists(const std::string& name) {
    FindResult found;
    // Directories are in the mask, so one of that name counts as existing. Wildcards work as well:
    // "*.TXT" asks whether anything matches.
    constexpr unsigned kAnyButVolume =
        kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;
    return find_first(name, kAnyButVolume, found) == 0 ? 1 : 0;
}

bool create_empty_file(const std::string& dos_path) {
    File file;
    // CreateNew makes an existing file a failure rather than emptying it, and an error at the
    // close counts too.
    return file.open(dos_path, FileMode::CreateNew, Translation::Binary) == 0 && file.close() == 0;
}

}  // namespace wf
