// FILE items: copying from the distribution disk under the transfer modes, joining split files,
// and the copy primitive that the system-file updates use too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "script/entries.h"

namespace wf {

class Questions;
struct RunState;

// An MS-DOS file time stamp: date (year - 1980, month, day) and time (hour, minute, seconds / 2).
struct DosTimestamp {
    uint16_t date = 0;
    uint16_t time = 0;
};

// Compares field by field from the year down to the two-second unit; returns the first
// difference (first minus second), 0 when the stamps are equal.
int compare_file_times(DosTimestamp first, DosTimestamp second);

// The overwrite question: kind 1 for a newer target, 2 (VERIFY) for any existing one;
// returns 1 to overwrite, 0 to leave the target.
using OverwriteQuestion = std::function<int(int kind, const std::string& file_name)>;

// 1 to copy over the existing target, 0 to leave it. PROTECT never overwrites, UPGRADE asks
// only when the target is newer than the source, every other mode asks.
int decide_overwrite(DosTimestamp source_time, DosTimestamp target_time, TransferMode mode,
                     const std::string& target_name, const OverwriteQuestion& ask);

// A FILE item's name read as a part of a split file: NAME.EX1T is part 1 of NAME.EXT, read
// from the source NAME.EX1; any extension of four characters is a part, numbered by its third
// character's code less 48 (NAME.EXAT is part 17, NAME.EX0T part 0, NAME.EX-T part -3). Names
// without such an extension have part 0 and both names as given.
struct SplitName {
    int part = 0;
    std::string source_name;
    std::string target_name;
};
SplitName split_file_name(const std::string& item_name);
// The file name and extension of a DOS path, without its directory: the source of a FILE item
// is looked for in the disk's own directory.
std::string file_name_of(const std::string& path);

// Results of copy_file.
inline constexpr int kCopyDone = 0;
inline constexpr int kCopySourceFailed = 1;  // cannot open or read the source
inline constexpr int kCopyTargetFailed = 2;  // cannot open the target
inline constexpr int kCopyOntoItself = 3;
inline constexpr int kCopyWriteShort = 4;  // disk full
inline constexpr int kCopyNoMemory = 5;

// Copies the whole source over the target (append 0) or onto its end (append 1); the target
// gets the source's time stamp, attributes and host permission bits. A long copy's progress
// goes to the front end `progress` when there is one.
int copy_file(const std::string& source, const std::string& target, int append,
              Questions* progress = nullptr);

// Copies every FILE item not yet handled of every installed entry from the distribution disk
// (the directory of the run's program path) to its destination, logging each action and asking
// the run's front end, then installs the archives. Every failure ends the run through
// fatal_error.
void transfer_files(EntryList<DestinationEntry>& destinations, const RunState& run,
                    const std::string& disk_label);

}  // namespace wf
