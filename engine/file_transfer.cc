#include "engine/file_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "dos/dos_attributes.h"
#include "dos/dos_path.h"
#include "dos/file_replacement.h"
#include "dos/files.h"
#include "engine/archive_installation.h"
#include "engine/directories.h"
#include "engine/install_log.h"
#include "engine/transfer_progress.h"
#include "platform/system.h"
#include "script/catalogue.h"
#include "script/events.h"
#include "script/fatal_error.h"
#include "script/interpreter.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "script/text.h"

namespace wf {

namespace {

constexpr std::size_t kCopyBufferSize = std::size_t{128} * 1024;
constexpr std::size_t kPageSize = 4096;
// Copied between two looks at the screen, so that the log line shows while a large file goes.
constexpr std::size_t kCopyPiece = std::size_t{16} * 1024 * 1024;
constexpr std::size_t kTargetPathLimit = 79;

// The front end's question, its answer kept in the installation log.
int ask_and_log_overwrite(Questions& questions, int kind, const std::string& file_name) {
    const int answer = questions.ask_overwrite(kind, file_name);
    log_decision("Asked whether to overwrite " + file_name + ": " + (answer ? "yes" : "no"));
    return answer;
}

// Two names for one host file (another spelling, "." and "..", two drives over one
// directory, a hard link) would lose the source when the target replaces it.
bool same_file(const std::string& source, File& in, const std::string& target) {
    // Equal names settle it without opening anything. A target that cannot be opened, such as one
    // not there yet, counts as a different file.
    if (equals_nocase(source, target)) return true;
    File existing;
    return existing.open(target, FileMode::Read, Translation::Binary) == 0 &&
           in.same_host_file(existing);
}

// The first part of a split file, by target path: copied, or left as it was.
enum class SplitState { Copied = 1, Bypassed = 2 };
// The target is the full path with the joined name, so files of the same name in two destinations
// keep separate records.
struct SplitRecord {
    std::string target;
    SplitState state;
};

// Returns null when no first part was recorded. The pointer leads into the vector and holds only
// until the next push_back; with two records for one target the earlier one decides.
const SplitRecord* find_split(const std::vector<SplitRecord>& split_list,
                              const std::string& target) {
    for (const SplitRecord& record : split_list)
        if (equals_nocase(record.target, target)) return &record;
    return nullptr;
}

// A file whose time cannot be read, such as a target not there yet, gets a default stamp instead
// of a half-filled one.
DosTimestamp file_time(const std::string& path) {
    DosTimestamp stamp;
    if (get_file_time(path, stamp.date, stamp.time) != 0) return DosTimestamp{};
    return stamp;
}

// A FILE line's source or target, looked up once: what the overwrite decision and the copy ask
// of it comes from that look-up. Paths that are no plain entry (wildcards, links) are asked
// through the functions that take a path, every time.
struct LookedUp {
    bool exists = false;
    DosTimestamp time;
    std::optional<FileEntry> entry;
};

LookedUp look_up(const std::string& path) {
    LookedUp found;
    FileEntry entry;
    int error = look_up_file_entry(path, entry);
    if (error == EINVAL) {
        found.exists = file_exists(path) != 0;
        found.time = file_time(path);
        return found;
    }
    if (error == 0 && entry.exists) {
        found.exists = true;
        unix_to_dos_time(entry.status.st_mtime, found.time.date, found.time.time);
    }
    if (error == 0) found.entry = std::move(entry);
    return found;
}

// The transfer of one disk, from its title to its end, as the front end and the log are told.
class TransferReport {
  public:
    TransferReport(InstallEvents& events, const std::string& disk_label)
        : events_(events), disk_label_(disk_label) {
        events_.transfer_began(disk_label_,
                               format_message(message_text(kMsgInstallingFrom), {disk_label_}));
        log_disk_in_drive();
    }
    ~TransferReport() { events_.transfer_ended(disk_label_); }
    TransferReport(const TransferReport&) = delete;
    TransferReport& operator=(const TransferReport&) = delete;

  private:
    InstallEvents& events_;
    std::string disk_label_;
};

[[noreturn]] void copy_failed(InstallEvents& events, int result, const std::string& source,
                              const std::string& target) {
    // The log shows the code; the fatal window that follows names the files.
    events.copy_failed(result, source, target, "Err " + std::to_string(result));
    switch (result) {
        case kCopySourceFailed:
        case kCopyTargetFailed:
            fatal_error(FatalCode::CopyFailed, source, target);
        case kCopyOntoItself:
            fatal_error(FatalCode::CopyOntoItself, source, target);
        case kCopyWriteShort:
            fatal_error(FatalCode::WriteFailed, source, target);
        case kCopyNoMemory:
            fatal_error(FatalCode::NoMemory, source, target);
        default:
            fatal_error(FatalCode::CopyFailed, source, target);
    }
}

enum class Action { Copy, Append, Bypass };

int copy_looked_up(const std::string& source, const LookedUp& from, const std::string& target,
                   const LookedUp& to, int append, Questions* progress);

void transfer_item(const RunState& run, const DestinationEntry& entry, FileItem& item,
                   const std::string& source_dir, std::vector<SplitRecord>& split_list) {
    SplitName split = split_file_name(item.name);
    std::string target = entry.path + split.target_name;
    item.name = split.target_name;
    item.done = 1;

    bool first_part_copied = true;
    if (item.mode != TransferMode::None && split.part >= 2) {
        const SplitRecord* first = find_split(split_list, target);
        if (first == nullptr) fatal_error(FatalCode::SplitPartMissing);
        first_part_copied = first->state == SplitState::Copied;
    }

    std::string source = source_dir + file_name_of(split.source_name);
    const LookedUp from = look_up(source);
    if (!from.exists) {
        set_last_error(ENOENT);
        fatal_error(FatalCode::CopyFailed, source, target);
    }
    if (target.size() > kTargetPathLimit) {
        set_last_error(ENAMETOOLONG);
        fatal_error(FatalCode::CopyFailed, source, target);
    }

    const LookedUp to = look_up(target);
    Action action = Action::Copy;
    if (to.exists) {
        if (split.part >= 2)
            action = first_part_copied ? Action::Append : Action::Bypass;
        else if (item.mode != TransferMode::None &&
                 decide_overwrite(from.time, to.time, item.mode, target,
                                  [&run](int kind, const std::string& name) {
                                      return ask_and_log_overwrite(run.questions, kind, name);
                                  }) == 0)
            action = Action::Bypass;
    }

    int result = kCopyDone;
    switch (action) {
        case Action::Copy:
            if (split.part == 1) split_list.push_back({target, SplitState::Copied});
            run.events.file_transferred(
                TransferAction::Transferred, source, target,
                format_message(message_text(kMsgTransferring), {source, target}));
            result = copy_looked_up(source, from, target, to, 0, &run.questions);
            break;
        case Action::Append:
            run.events.file_transferred(
                TransferAction::Appended, source, target,
                format_message(message_text(kMsgAppending), {source, target}));
            result = copy_looked_up(source, from, target, to, 1, &run.questions);
            break;
        case Action::Bypass:
            if (split.part == 0 || split.part == 1) {
                run.events.file_transferred(TransferAction::Bypassed, source, target,
                                            format_message(message_text(kMsgBypassing), {target}));
            }
            if (split.part == 1) split_list.push_back({target, SplitState::Bypassed});
            return;
    }
    if (result != kCopyDone) copy_failed(run.events, result, source, target);
    if (!run.keep_attributes) {
        unsigned attributes = 0;
        if (from.entry && to.entry) {
            // The copy has the source's permission bits.
            if ((from.entry->status.st_mode & S_IWUSR) == 0) attributes = kAttrReadOnly;
        } else if (get_file_attributes(target, attributes) != 0) {
            attributes = 0;
        }
        if (attributes & kAttrReadOnly) set_file_attributes(target, attributes & ~kAttrReadOnly);
    } else if (unsigned attributes = 0; get_file_attributes(source, attributes) == 0) {
        keep_dos_attributes(target, attributes);
    }
}

}  // namespace

// Compares year, month, day, hour, minute and two-second unit in that order, as packed in DOS
// stamps. The result is the difference of the first unequal field, so only its sign counts: March
// against May of one year gives -2, whatever the days.
int compare_file_times(DosTimestamp first, DosTimestamp second) {
    const int first_fields[] = {first.date >> 9,  (first.date >> 5) & 0x0F, first.date & 0x1F,
                                first.time >> 11, (first.time >> 5) & 0x3F, first.time & 0x1F};
    const int second_fields[] = {second.date >> 9,  (second.date >> 5) & 0x0F, second.date & 0x1F,
                                 second.time >> 11, (second.time >> 5) & 0x3F, second.time & 0x1F};
    for (int i = 0; i < 6; ++i)
        if (first_fields[i] != second_fields[i]) return first_fields[i] - second_fields[i];
    return 0;
}

int decide_overwrite(DosTimestamp source_time, DosTimestamp target_time, TransferMode mode,
                     const std::string& target_name, const OverwriteQuestion& ask) {
    switch (mode) {
        case TransferMode::Protect:
            return 0;
        case TransferMode::Upgrade:
            if (compare_file_times(source_time, target_time) < 0) return ask(1, target_name);
            return 1;
        default:
            return ask(static_cast<int>(mode), target_name);
    }
}

// Cuts after the last backslash or colon, so A:F.TXT gives F.TXT. A path ending in a backslash
// gives an empty name.
std::string file_name_of(const std::string& path) {
    std::size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

SplitName split_file_name(const std::string& item_name) {
    SplitName split{0, item_name, item_name};
    std::size_t point = item_name.rfind('.');
    std::size_t slash = item_name.rfind('\\');
    if (point == std::string::npos || (slash != std::string::npos && point < slash)) return split;
    // Every extension of four characters marks a part (DOS has no longer ones): its number is
    // the third character's code less that of '0', so a letter or a sign gives a part too
    // (DATA.EXAT is part 17, DATA.EX-T part -3), and a part below 2 starts no join.
    if (item_name.size() - point - 1 != 4) return split;
    split.part = static_cast<unsigned char>(item_name[point + 3]) - '0';
    split.source_name = item_name.substr(0, item_name.size() - 1);
    split.target_name = item_name.substr(0, point + 3) + item_name.back();
    return split;
}

namespace {

// The read/write fallback's buffer (another file system, where the kernel cannot copy):
// page-aligned, and small enough to stay in the processor's second-level cache, which measured
// fastest (128 KiB: 0.129 s for 512 MiB from tmpfs to ext4, 256 KiB 0.121 s, 512 KiB 0.337 s,
// 1 MiB 0.557 s of processor time). Taken once for the run; null when there is no memory.
char* copy_buffer() {
    static const std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(kPageSize, kCopyBufferSize)), &std::free);
    return buffer.get();
}

// Pairs of devices (source, target) between which the kernel refused to copy: the bytes go
// through the buffer at once for the rest of the run.
std::set<std::pair<dev_t, dev_t>>& refused_kernel_copies() {
    static std::set<std::pair<dev_t, dev_t>> refused;
    return refused;
}

// Copies `count` bytes of `in` onto the end of `out`; a result of copy_file. `devices`, when
// both are known, decides whether the kernel's copy is tried.
int copy_bytes(File& in, File& out, long count, int source_failure, Questions* progress,
               std::pair<dev_t, dev_t> devices = {0, 0}) {
    const auto total = static_cast<uint64_t>(std::max(count, 0L));
    const bool known = devices.first != 0 && devices.second != 0;
    bool in_kernel = !known || refused_kernel_copies().count(devices) == 0;
    if (progress) note_transfer_progress(*progress, 0, total);
    while (count > 0) {
        if (progress) progress->transfer_busy();
        std::size_t piece = std::min(static_cast<std::size_t>(count), kCopyPiece);
        bool source_failed = false;
        long copied =
            out.copy_from(in, piece, copy_buffer(), kCopyBufferSize, source_failed, &in_kernel);
        if (!in_kernel && known) refused_kernel_copies().insert(devices);
        if (copied < static_cast<long>(piece))
            return source_failed ? source_failure : kCopyWriteShort;
        count -= copied;
        if (progress)
            note_transfer_progress(*progress, total - static_cast<uint64_t>(count), total);
    }
    return kCopyDone;
}

// copy_file through the functions that take a DOS path, for paths that are no plain entry.
int copy_by_path(const std::string& source, const std::string& target, int append,
                 Questions* progress) {
    File in;
    if (in.open(source, FileMode::Read, Translation::Binary) != 0) return kCopySourceFailed;
    if (same_file(source, in, target)) return kCopyOntoItself;
    DosTimestamp stamp;
    in.get_dos_time(stamp.date, stamp.time);

    // The new file takes the target's place only when it is whole: a part appended to a split
    // file is joined to a copy of the parts before it.
    FileReplacement out;
    if (out.begin(target, true, Translation::Binary) != 0) return kCopyTargetFailed;
    if (append) {
        File head;
        if (head.open(target, FileMode::Read, Translation::Binary) != 0) return kCopyTargetFailed;
        if (int result = copy_bytes(head, out.file(), head.length(), kCopyTargetFailed, progress))
            return result;
    }
    if (int result = copy_bytes(in, out.file(), in.length(), kCopySourceFailed, progress))
        return result;
    out.file().set_dos_time(stamp.date, stamp.time);
    out.file().take_permission_bits(in);
    in.close();
    // Bytes the disk could not take can show up only when the file is closed.
    return out.commit() == 0 ? kCopyDone : kCopyWriteShort;
}

// copy_file from what the look-ups of both paths found: the same steps, without asking the
// file system again what they told.
int copy_entries(const std::string& source, const FileEntry& from, const std::string& target,
                 const FileEntry& to, int append, Questions* progress) {
    File in;
    if (in.open(from, Translation::Binary) != 0) return kCopySourceFailed;
    const bool same_host_file = to.exists && S_ISREG(to.status.st_mode) &&
                                to.status.st_dev == from.status.st_dev &&
                                to.status.st_ino == from.status.st_ino;
    if (equals_nocase(source, target) || same_host_file) return kCopyOntoItself;
    DosTimestamp stamp;
    unix_to_dos_time(from.status.st_mtime, stamp.date, stamp.time);

    FileReplacement out;
    if (out.begin(to, Translation::Binary) != 0) return kCopyTargetFailed;
    const std::pair<dev_t, dev_t> devices{from.status.st_dev, out.device()};
    if (append) {
        File head;
        if (head.open(to, Translation::Binary) != 0) return kCopyTargetFailed;
        if (int result = copy_bytes(head, out.file(), static_cast<long>(to.status.st_size),
                                    kCopyTargetFailed, progress, devices))
            return result;
    }
    if (int result = copy_bytes(in, out.file(), static_cast<long>(from.status.st_size),
                                kCopySourceFailed, progress, devices))
        return result;
    // The journal's record of the copy takes its length and stamp from here, where they are
    // known (a stamp past 2038 may be clamped by the file system, and is read back instead).
    const int64_t unix_time = dos_time_to_unix(stamp.date, stamp.time);
    if (out.file().set_dos_time(stamp.date, stamp.time) == 0 && unix_time <= INT32_MAX) {
        const auto head = append ? static_cast<uint64_t>(to.status.st_size) : 0;
        out.note_written(head + static_cast<uint64_t>(from.status.st_size),
                         unix_time * 1'000'000'000);
    }
    out.file().set_permission_bits(from.status.st_mode);
    in.close();
    return out.commit() == 0 ? kCopyDone : kCopyWriteShort;
}

int copy_looked_up(const std::string& source, const LookedUp& from, const std::string& target,
                   const LookedUp& to, int append, Questions* progress) {
    if (!copy_buffer()) return kCopyNoMemory;
    if (from.entry && to.entry)
        return copy_entries(source, *from.entry, target, *to.entry, append, progress);
    return copy_by_path(source, target, append, progress);
}

}  // namespace

int copy_file(const std::string& source, const std::string& target, int append,
              Questions* progress) {
    return copy_looked_up(source, look_up(source), target, look_up(target), append, progress);
}

void transfer_files(EntryList<DestinationEntry>& destinations, const RunState& run,
                    const std::string& disk_label) {
    std::string source_dir = program_directory(run.program_path());
    std::vector<SplitRecord> split_list;
    TransferReport report(run.events, disk_label);
    for (DestinationEntry& entry : destinations) {
        if (!is_installed(entry)) continue;
        for (FileItem& item : entry.files)
            if (!item.done) transfer_item(run, entry, item, source_dir, split_list);
    }
    install_archives(destinations, run);
}

}  // namespace wf
