#include "script/next_installation.h"

#include <vector>

#include "dos/dos_path.h"
#include "dos/files.h"

namespace wf {

namespace {

// A fresh run reads the first module under the default base name, as it gets no arguments.
constexpr const char* kFirstModuleName = "INSTALL.001";

// The position of the disk in use among the listed disks, or the count when it is none of them.
// Drive roots are kept resolved, so each listed disk is compared through its own mapping.
size_t disk_in_use_position(const std::string& in_use) {
    const std::vector<std::string>& disks = disk_directories();
    size_t position = disks.size();
    for (size_t i = 0; i < disks.size() && position == disks.size(); ++i)
        if (map_drive(0, disks[i]) == 0 && drive_host_directory(0) == in_use) position = i;
    map_drive(0, in_use);
    return position;
}

}  // namespace

bool find_next_installation_disk(const std::string& program_path, bool listed_only) {
    const DosPathParts parts = split_dos_path(program_path);
    const std::string module = parts.drive + parts.directory + kFirstModuleName;
    const std::string in_use = drive_host_directory(0);
    const std::vector<std::string>& disks = disk_directories();
    std::vector<std::string> candidates;
    if (!in_use.empty()) {
        const size_t position = disk_in_use_position(in_use);
        if (position < disks.size())
            candidates.assign(disks.begin() + static_cast<long>(position) + 1, disks.end());
        if (!listed_only) candidates.push_back(in_use);
    } else {
        candidates = disks;
    }
    for (const std::string& disk : candidates)
        if (map_disk_holding(disk, module)) return true;
    if (!in_use.empty()) map_drive(0, in_use);
    return false;
}

}  // namespace wf
