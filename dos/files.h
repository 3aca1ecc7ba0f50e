// Files on DOS paths: handles in DOS text or untranslated mode, and the file-system services
// (status, time stamps, attributes, directories, wildcard search, delete, rename).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_path.h"

namespace wf {

// A directory this run made, taken when it was made, so that new files can be created in it
// without looking its DOS path up again.
struct ResolvedDirectory {
    std::string host_path;
    int drive = -1;
    std::string relative;  // below the drive's root
};

// A DOS path looked up once, for the queries and the copy of one file: its place below its
// drive's root in the host's spelling and what the look-up found there. Only a plain entry
// qualifies: a name without wildcards below a drive's root, not a symbolic link; any other path
// goes through the functions that take a DOS path.
struct FileEntry {
    DrivePath path;
    bool exists = false;
    struct stat status {};  // the entry's lstat, when it exists
};
// Returns 0 (entry filled, whether or not it exists), EINVAL when the path is no plain entry, or
// the look-up's error number.
int look_up_file_entry(const std::string& dos_path, FileEntry& entry);

enum class FileMode {
    Read,             // "r": existing file
    Write,            // "w": create or truncate
    Append,           // "a": create, every write at the end
    ReadWrite,        // "r+": existing file
    ReadWriteCreate,  // "w+": create or truncate, read and write
    CreateNew,        // "w" but failing with EEXIST when the file is there already
};

enum class Translation {
    Text,    // reading: CR LF -> LF, 0x1A ends the file; writing: LF -> CR LF
    Binary,  // bytes as they are
};

// An open file. Errors are error numbers (errno values), also stored as the last error.
// Only regular files are opened: a directory is refused with EISDIR, anything else (a FIFO, a
// device, a socket) with EINVAL at once, never waited for. Every open below a drive goes through
// its root descriptor (drive_access.h); opens that write refuse drive A: with EROFS.
class File {
  public:
    friend class FileReplacement;

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Returns 0 or an error number. An open handle is closed first.
    int open(const std::string& dos_path, FileMode mode, Translation translation);
    // Opens an existing entry for reading, as open with FileMode::Read.
    int open(const FileEntry& entry, Translation translation);
    bool is_open() const { return fd_ >= 0; }
    void set_translation(Translation translation);

    // Reads a line as fgets does with a buffer of `capacity` bytes: at most capacity - 1
    // characters, the line end included when it fits; a longer line comes in pieces.
    // Returns false at the end of the file (or on an error) with nothing read.
    bool read_line(std::string& line, std::size_t capacity = 256);
    // Reads up to `size` bytes (translated in text mode). Returns the count, 0 at the end,
    // -1 on an error.
    long read(void* buffer, std::size_t size);
    // Writes `size` bytes (LF written as CR LF in text mode). Returns the count of bytes taken
    // from the buffer, less than `size` on an error (disk full).
    long write(const void* buffer, std::size_t size);
    long write(std::string_view text) { return write(text.data(), text.size()); }
    // Moves to a byte offset (whence: SEEK_SET, SEEK_CUR, SEEK_END). Returns the new offset
    // or -1.
    long seek(long offset, int whence);
    long tell();
    // The file's length in bytes, or -1.
    long length();
    // The MS-DOS date and time stamp of the open file. Return 0 or an error number.
    int get_dos_time(uint16_t& dos_date, uint16_t& dos_time);
    int set_dos_time(uint16_t dos_date, uint16_t dos_time);
    // Sets the open file's attributes: read-only as set_file_attributes does, hidden, system and
    // archive in user.DOSATTRIB (dos_attributes.h; a file system without it is logged once).
    // Returns 0 or an error number.
    int set_attributes(unsigned attributes);
    // Copies up to `count` bytes from the source's position on to this file's, both untranslated:
    // in the kernel where it can (copy_file_range), else through `buffer`. Returns the count
    // copied; when it is short, `source_failed` tells whether the source stopped it (an error or
    // its end) rather than this file (a full disk). `in_kernel`, when given, says whether to try
    // the kernel's copy and is set false when the kernel refuses it for these two files (another
    // file system), so that the caller need not try again for the same pair.
    long copy_from(File& source, std::size_t count, char* buffer, std::size_t buffer_size,
                   bool& source_failed, bool* in_kernel = nullptr);
    // Gives the open file the read and write permission bits of another open file; its execute
    // bits only after keep_host_execute_bits(true) (an installed file is data to the host).
    int take_permission_bits(const File& source);
    // Gives the open file the permission bits of `mode`, as take_permission_bits does from a
    // file whose status is known (no execute bits unless kept).
    int set_permission_bits(mode_t mode);
    // Whether both open files are one host file (device and inode).
    bool same_host_file(const File& other) const;
    int descriptor() const { return fd_; }
    // Closes the handle. Returns 0 or an error number.
    int close();

  private:
    int open_flags(const std::string& dos_path, int flags, Translation translation);
    void adopt(int fd, Translation translation);
    bool fill_read_buffer();
    int next_byte();  // -1 at the end
    int peek_byte();  // -1 at the end
    int next_char();  // next_byte with the text-mode translation; -1 at the end
    bool drop_read_ahead();
    long fail(int error);
    // set_attributes' work: 0 or an error number, the last error left alone (any thread).
    int apply_attributes(unsigned attributes) const;

    int fd_ = -1;
    Translation translation_ = Translation::Binary;
    bool text_end_ = false;     // a 0x1A was read in text mode
    bool read_failed_ = false;  // the last read met a host error
    // Bytes read into it are not cleared first: each read would write the whole chunk twice.
    struct UninitializedBytes : std::allocator<unsigned char> {
        template <typename U>
        struct rebind {
            using other = UninitializedBytes;
        };
        void construct(unsigned char* byte) { (void)byte; }
        void construct(unsigned char* byte, unsigned char value) { *byte = value; }
    };
    std::vector<unsigned char, UninitializedBytes> read_buffer_;  // read ahead of the position
    std::size_t read_pos_ = 0;
};

// MS-DOS attribute bits.
constexpr unsigned kAttrReadOnly = 0x01;
constexpr unsigned kAttrHidden = 0x02;
constexpr unsigned kAttrSystem = 0x04;
constexpr unsigned kAttrVolume = 0x08;
constexpr unsigned kAttrDirectory = 0x10;
constexpr unsigned kAttrArchive = 0x20;

struct FileStatus {
    bool exists = false;
    bool is_directory = false;
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970 UTC
};
// Returns 0 (status filled) or an error number (ENOENT when there is nothing).
int file_status(const std::string& dos_path, FileStatus& status);

// MS-DOS date and time stamps are local times: the host's time zone rules apply.
int get_file_time(const std::string& dos_path, uint16_t& dos_date, uint16_t& dos_time);
int set_file_time(const std::string& dos_path, uint16_t dos_date, uint16_t dos_time);
int64_t dos_time_to_unix(uint16_t dos_date, uint16_t dos_time);
void unix_to_dos_time(int64_t unix_time, uint16_t& dos_date, uint16_t& dos_time);
// The local zone's offset from UTC (seconds east) at a moment, and whether it is summer time.
struct LocalTimeRules {
    long utc_offset = 0;
    bool daylight_saving = false;
};
LocalTimeRules local_time_rules(int64_t unix_time);

// Read-only is the absence of write permission; archive is reported for regular files; hidden
// for names that begin with '.', hidden and system as a regular file's user.DOSATTRIB holds
// them; directory for directories. Setting read-only removes every write bit, clearing it gives
// the owner write permission; other bits are not kept (File::set_attributes keeps them).
int get_file_attributes(const std::string& dos_path, unsigned& attributes);
int set_file_attributes(const std::string& dos_path, unsigned attributes);
// Whether copies keep their source's execute bits (--host-programs: the disk's lines, installed
// copies among them, run on the host). Off by default.
void keep_host_execute_bits(bool keep);
// Gives `to` the host permission bits of `from` (a copied executable stays executable).
int copy_permission_bits(const std::string& from, const std::string& to);

// Whether the path's last component is a symbolic link (not followed).
bool is_symbolic_link(const std::string& dos_path);
// Removes the symbolic link itself, not what it points to. Returns 0 or an error number.
int delete_symbolic_link(const std::string& dos_path);

// Returns 0 or an error number (EEXIST when something of that name is there already).
int make_directory(const std::string& dos_path);
// The same, and `made` receives the new directory's host path.
int make_directory(const std::string& dos_path, ResolvedDirectory& made);
int delete_file(const std::string& dos_path);

struct FindResult {
    std::string name;  // as the host spells it
    unsigned attributes = 0;
    uint32_t size = 0;
    uint16_t dos_date = 0;
    uint16_t dos_time = 0;
};
// Finds the first entry matching `pattern`, a DOS path whose last component may hold the
// wildcards * and ? (compared without regard to ASCII case, name and extension matched
// separately as DOS does: "*.*" matches every name, "*" only names without extension).
// Hidden, system and directory entries are found only when their bits are in
// `attribute_mask`. Returns 0 or ENOENT.
int find_first(const std::string& pattern, unsigned attribute_mask, FindResult& result);
// Whether `name` matches a DOS wildcard pattern.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// 1 when the DOS path names an existing directory ("C:" and "C:\" are the root), else 0.
int dir_exists(const std::string& path);

// 1 when at least one directory entry matches the name (wildcards allowed; hidden and system
// files and directories count, volume labels do not), else 0.
int file_exists(const std::string& name);

// Creates an empty file at the DOS path, which must not exist yet; true when it was made.
bool create_empty_file(const std::string& dos_path);

}  // namespace wf
