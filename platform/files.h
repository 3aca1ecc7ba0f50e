// Files on DOS paths: handles in DOS text or untranslated mode, and the file-system services
// (status, time stamps, attributes, directories, wildcard search, delete, rename).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// A directory's host path, taken when the directory is made, so that new files can be created in
// it without looking its DOS path up again.
struct ResolvedDirectory {
    std::string host_path;
};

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
class File {
  public:
    friend int create_temporary_file(const std::string& dos_directory, File& file, FileMode mode,
                                     Translation translation, std::string& dos_path);

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Returns 0 or an error number. An open handle is closed first.
    int open(const std::string& dos_path, FileMode mode, Translation translation);
    // Creates `name` in `directory` as a new file open for writing, for a name the caller knows
    // to be free in any case: EEXIST when something is at the path after all (a link too, which
    // is not followed), ELOOP when a directory on the way is a symbolic link, EINVAL for a name
    // that is not one plain entry ("", ".", ".." or with a '/'), ENOSYS where the host cannot
    // check the way. Returns 0 or an error number.
    int create_new(const ResolvedDirectory& directory, const std::string& name,
                   Translation translation);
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
    // Sets the open file's attributes as set_file_attributes does. Returns 0 or an error number.
    int set_attributes(unsigned attributes);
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

    int fd_ = -1;
    Translation translation_ = Translation::Binary;
    bool text_end_ = false;                   // a 0x1A was read in text mode
    bool read_failed_ = false;                // the last read met a host error
    std::vector<unsigned char> read_buffer_;  // read ahead of the handle's logical position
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
// for names that begin with '.'; directory for directories. Setting read-only removes every
// write bit, clearing it gives the owner write permission; other bits are not kept.
int get_file_attributes(const std::string& dos_path, unsigned& attributes);
int set_file_attributes(const std::string& dos_path, unsigned attributes);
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
// Renames (replacing `to` atomically); `to` keeps its permission bits when it existed.
int rename_file(const std::string& from, const std::string& to);

// Creates a new, empty file with a unique name in `dos_directory` (empty: the current
// directory) and opens it in `mode` (Write or ReadWriteCreate). Returns 0 or an error number;
// `dos_path` receives its DOS path.
int create_temporary_file(const std::string& dos_directory, File& file, FileMode mode,
                          Translation translation, std::string& dos_path);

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
