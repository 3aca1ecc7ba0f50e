/*
 * Sums the needs per drive, then compares the sums with the free space, so entries sharing a drive
 * are judged together and not one by one.
 */
#include "engine/disk_space.h"

#include <string>

#include "dos/drives.h"
#include "platform/process.h"
#include "script/catalogue.h"
#include "script/questions.h"

namespace wf {

std::array<int64_t, 26> collect_drive_totals(EntryList<DestinationEntry>& destinations) {
    std::array<int64_t, 26> totals{};
    for (DestinationEntry& entry : destinations) {
        char letter = entry.path.empty() ? '\0' : entry.path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        // A path that does not start with a letter is charged to no drive, yet its amount is still
        // cleared below.
        if (is_installed(entry) && letter >= 'A' && letter <= 'Z') {
            totals[letter - 'A'] += entry.space_needed;
        }
        entry.space_needed = 0;
    }
    return totals;
}

void check_disk_space(EntryList<DestinationEntry>& destinations, Questions& questions) {
    std::array<int64_t, 26> totals = collect_drive_totals(destinations);
    for (int drive = 0; drive < 26; ++drive) {
        if (totals[drive] == 0) continue;
        // Drives are numbered from 1 here: index 2, drive C, is asked for as 3.
        int32_t free_bytes = disk_free_bytes(drive + 1);
        if (free_bytes >= totals[drive]) continue;
        if (!questions.continue_without_space(static_cast<char>('A' + drive), free_bytes,
                                              totals[drive])) {
            terminate_program(kSpaceAbortStatus);
        }
    }
}

}  // namespace wf
