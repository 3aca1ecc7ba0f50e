// Drive-wide facts: free space and the boot drive.
#pragma once

#include <cstdint>

namespace wf {

// Bytes free to the user on a drive (1 for A), from the host file system of the mapped
// directory, held to 2147483647. A drive that is not mapped or cannot tell reports 0.
int32_t disk_free_bytes(int drive_number);

// The boot drive as an index (0 for A): C unless `--machine boot=X` says otherwise.
int boot_drive();

}  // namespace wf
