/*
 * Converts DOS attribute bits to and from the text of an extended attribute and stores that text
 * on host files. Writing goes through a descriptor, either the caller's or one opened in the drive
 * entry's directory after the change has been recorded. Reading goes by host path and turns a
 * missing, unreadable or malformed value into 0.
 */
#include "dos/dos_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "dos/drive_access.h"
#include "platform/log_file.h"
#include "platform/system.h"
#include "platform/unique_fd.h"

namespace wf {
namespace {

constexpr unsigned kKeptBits = 0x02 | 0x04 | 0x20;  // hidden, system, archive
constexpr std::size_t kLongestValue = 256;          // Samba's blob, its newest version, is about 80

// Extended attributes that the file system does not have, or that it refuses for the user.
bool is_refusal(int error) { return error == ENOTSUP || error == EPERM || error == EACCES; }

void log_refusal_once(int error) {
    static std::atomic<bool> logged{false};
    if (logged.exchange(true)) return;
    write_log_line(std::string("DOS attributes are not kept: the file system refuses the ") +
                   kDosAttributeName + " extended attribute (" + error_text(error) +
                   "); hidden and system files are ordinary files there");
}

}  // namespace

std::string dos_attribute_value(unsigned attributes) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%x", attributes & kKeptBits);
    return text;
}

// Leaves `attributes` as it was when it returns false. Digits end at the first NUL, so whatever
// follows it is not examined.
bool parse_dos_attribute_value(std::string_view value, unsigned& attributes) {
    if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return false;
    unsigned result = 0;
    std::size_t at = 2;
    for (; at < value.size() && value[at] != '\0'; ++at) {
        const char c = value[at];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            return false;
        }
        result = result * 16 + digit;
        // Tested after each digit, so the multiplication cannot overflow: "0x123456" is refused at
        // its fifth digit, when the value is 0x12345.
        if (result > 0xFFFF) return false;
    }
    // "0x" followed at once by a NUL passes the length test above but holds no digit.
    if (at == 2) return false;
    attributes = result;
    return true;
}

int write_dos_attributes(int fd, unsigned attributes) {
    const std::string value = dos_attribute_value(attributes);
    if (fsetxattr(fd, kDosAttributeName, value.data(), value.size(), 0) == 0) return 0;
    // Saved at once, since the logging below may change errno.
    const int error = errno;
    if (is_refusal(error)) log_refusal_once(error);
    return error;
}

int keep_dos_attributes(const std::string& dos_path, unsigned attributes) {
    DriveEntry entry;
    if (int error = open_drive_entry(dos_path, entry, true)) return error;
    if (int error = note_drive_change(DriveChangeKind::ChangeStatus, entry)) return error;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_NOFOLLOW makes a symbolic
    // link fail with ELOOP.
    const UniqueFd file(openat(entry.directory.get(), entry.name.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return errno;
    return write_dos_attributes(file.get(), attributes);
}

unsigned read_dos_attributes(const std::string& host_path) {
    char value[kLongestValue];
    // A value longer than the buffer fails with ERANGE and so reads as 0.
    const ssize_t length = lgetxattr(host_path.c_str(), kDosAttributeName, value, sizeof value);
    unsigned attributes = 0;
    if (length <= 0 ||
        !parse_dos_attribute_value({value, static_cast<std::size_t>(length)}, attributes))
        return 0;
    return attributes & (0x02 | 0x04);
}

}  // namespace wf
