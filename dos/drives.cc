/*
 * Answers questions about drives from the host file system and the machine settings.
 */
#include "dos/drives.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "dos/dos_path.h"
#include "platform/machine_probes.h"
#include "platform/system.h"

namespace wf {

int32_t disk_free_bytes(int drive_number) {
    // Number 3 is C, index 2; number 0 becomes -1.
    int index = drive_number - 1;
    if (!drive_exists(index)) return 0;
    std::string root(1, static_cast<char>('A' + index));
    root += ":\\";
    std::string host;
    if (resolve_dos_path(root, host) != 0) return 0;
    struct statvfs fs;
    if (statvfs(host.c_str(), &fs) != 0) {
        set_last_error(errno);
        return 0;
    }
    unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    // Capped before the cast: 5 GB free would not fit in a signed 32-bit value and is reported as
    // 2147483647.
    return static_cast<int32_t>(std::min<unsigned long long>(bytes, 2147483647ULL));
}

int boot_drive() { return machine_settings().boot; }

}  // namespace wf
