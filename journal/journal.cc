#include "journal/journal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dos/dos_path.h"
#include "dos/programs.h"
#include "journal/journal_format.h"
#include "journal/journal_store.h"
#include "platform/log_file.h"
#include "platform/process.h"

namespace wf {
namespace {

// The chained run finds the journal to continue under this name in its environment.
constexpr const char* kChainedRunVariable = "WRENFOLD_JOURNAL_RUN";
// ... and the descriptor of the journal, which keeps the run's lock on it across the exec.
constexpr const char* kChainedDescriptorVariable = "WRENFOLD_JOURNAL_FD";
// Records of new entries reach the disk at least this often (a replacement's at once).
constexpr int64_t kSyncIntervalNs = 1'000'000'000;
constexpr std::size_t kFingerprintChunk = 65536;
constexpr std::size_t kReserveStep = std::size_t{256} * 1024;

// Read by the signal handler: plain values in fixed storage.
int journal_fd = -1;

// The records go into a shared mapping of the journal's tail, reserved on the disk a step at a
// time (fallocate, so that a full disk is an error here and never a fault on a mapped page): a
// record costs a copy instead of a system call, and is in the page cache, so in the file, once
// copied, whatever ends the process after. Reserved bytes not yet used read as NULs, which the
// reader skips; a clean end cuts them off. Where a step cannot be reserved or mapped, each
// record is written with pwrite from then on.
struct JournalTail {
    char* map = nullptr;
    off_t map_start = 0;
    std::size_t map_size = 0;
    off_t end = 0;  // where the next record goes
    bool mapped = true;
    int reserve_error = 0;  // why the last step could not be reserved
};
JournalTail tail;

void unmap_tail() {
    if (tail.map != nullptr) munmap(tail.map, tail.map_size);
    tail.map = nullptr;
}

int reserve_tail(std::size_t need) {
    unmap_tail();
    const off_t page = sysconf(_SC_PAGESIZE);
    const off_t start = tail.end / page * page;
    const off_t size =
        (tail.end - start + static_cast<off_t>(std::max(need, kReserveStep)) + page - 1) / page *
        page;
    // Without room for a step (a full disk, a file size limit, a file system that cannot
    // reserve), each record is written on its own and fails only when it does not fit.
    if (fallocate(journal_fd, 0, start, size) != 0) {
        tail.reserve_error = errno;
        tail.mapped = false;
        return 0;
    }
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, journal_fd, start);
    if (map == MAP_FAILED) {
        tail.mapped = false;
        return ftruncate(journal_fd, tail.end) == 0 ? 0 : errno;
    }
    tail.map = static_cast<char*>(map);
    tail.map_start = start;
    tail.map_size = static_cast<std::size_t>(size);
    return 0;
}

int put_records(std::string_view bytes) {
    if (tail.mapped &&
        (tail.map == nullptr || tail.end + static_cast<off_t>(bytes.size()) >
                                    tail.map_start + static_cast<off_t>(tail.map_size)))
        if (int error = reserve_tail(bytes.size())) return error;
    if (tail.mapped) {
        std::memcpy(tail.map + (tail.end - tail.map_start), bytes.data(), bytes.size());
        tail.end += static_cast<off_t>(bytes.size());
        return 0;
    }
    // All or nothing: a record written in part (a full disk) is cut off again, so that the
    // next one does not join it.
    off_t end = tail.end;
    while (!bytes.empty()) {
        const ssize_t written = pwrite(journal_fd, bytes.data(), bytes.size(), end);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            [[maybe_unused]] int cut = ftruncate(journal_fd, tail.end);
            return error;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        end += written;
    }
    tail.end = end;
    return 0;
}

// Opens the journal at `path` for records from its end on, locked for as long as the run goes
// on (an undo or --forget takes the lock without waiting, and so refuses a live run). A chained
// run adopts the descriptor the run before the exec held, lock and all: `adopt` is its number.
int open_tail(const std::string& path, int flags, int adopt = -1) {
    struct stat held;
    struct stat named;
    if (adopt >= 0 && fstat(adopt, &held) == 0 && stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        journal_fd = adopt;
        fcntl(journal_fd, F_SETFD, FD_CLOEXEC);
    } else {
        journal_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
        if (journal_fd < 0) return errno;
        if (flock(journal_fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(journal_fd);
            journal_fd = -1;
            return error;
        }
    }
    tail = JournalTail{};
    tail.end = lseek(journal_fd, 0, SEEK_END);
    return tail.end < 0 ? errno : 0;
}

void close_tail() {
    unmap_tail();
    if (ftruncate(journal_fd, tail.end) == 0) fdatasync(journal_fd);
    ::close(journal_fd);
    journal_fd = -1;
}
volatile sig_atomic_t run_changed = 0;
int hint_fd = STDOUT_FILENO;
char undo_hint[256];
std::size_t undo_hint_length = 0;

struct Recorder {
    std::string id;
    long next_sequence = 1;
    std::unordered_set<std::string> recorded;           // entries created or backed up
    std::unordered_set<std::string> made_directories;   // by this run
    std::unordered_set<std::string> timed_directories;  // time stamp noted, or made by the run
    std::vector<std::string> files;                     // created or replaced, in order
    // What each file held when the run finished it (its "written" record).
    std::unordered_map<std::string, FileFingerprint> finished;
    // Files whose "written" record was taken from their open descriptor and which the run has
    // not changed since (no change noted on their path, no program run): the end of the module
    // need not look at them again.
    std::unordered_set<std::string> unchanged;
    bool cancelled = false;
    bool ran_program = false;
    bool unsynced = false;
    bool drives_unsynced = false;  // changes made on the drives since their last sync
    int64_t last_sync_ns = 0;
    int failure = 0;      // the first error of the journal's writes, told once
    bool ending = false;  // the journal's end is being written: no failure ends the run again
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

int journal_failed(int error);

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int sync_journal() {
    Recorder& r = recorder();
    if (fdatasync(journal_fd) != 0) return errno;
    r.unsynced = false;
    r.last_sync_ns = monotonic_ns();
    return 0;
}

// Appends one record; `durable` forces it to the disk before returning.
int append(const std::string& line, bool durable) {
    Recorder& r = recorder();
    if (int error = put_records(line)) return error;
    r.unsynced = true;
    if (durable || monotonic_ns() - r.last_sync_ns >= kSyncIntervalNs) return sync_journal();
    return 0;
}

int append_change(const char* keyword, std::vector<std::string> fields, bool durable) {
    Recorder& r = recorder();
    fields.insert(fields.begin(), std::to_string(r.next_sequence++));
    run_changed = 1;
    r.drives_unsynced = true;
    return append(journal_line(keyword, fields), durable);
}

std::string parent_of(const std::string& host_path) {
    const std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host_path.substr(0, slash);
}

// An existing directory's time stamp, noted once before the run first changes an entry in it.
int note_directory_time(const std::string& directory) {
    Recorder& r = recorder();
    if (!r.timed_directories.insert(directory).second) return 0;
    struct stat st;
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    return append_change("dir-time", {directory, std::to_string(modification_time_ns(st))}, false);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

// The old file's bytes, on the disk before the record that names them.
int back_up(const std::string& host_path, const std::string& backup) {
    Descriptor in(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) return errno;
    Descriptor out(::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) return errno;
    if (int error = copy_descriptor(in.get(), out.get())) {
        unlink(backup.c_str());
        return error;
    }
    if (fdatasync(out.get()) != 0 || out.close() != 0) {
        const int error = errno;
        unlink(backup.c_str());
        return error;
    }
    return 0;
}

int record_replacement(const std::string& host_path, const struct stat& st) {
    Recorder& r = recorder();
    const long sequence = r.next_sequence;
    if (int error = back_up(host_path, run_backup_path(r.id, sequence))) return error;
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
    return append_change(
        "replace",
        {host_path, std::to_string(st.st_size), std::to_string(modification_time_ns(st)), mode},
        true);
}

void prepare_undo_hint(const std::string& id) {
    const std::string line =
        "To undo the changes of this installation, run: wrenfold --undo " + id + "\n";
    undo_hint_length = std::min(line.size(), sizeof undo_hint);
    std::memcpy(undo_hint, line.data(), undo_hint_length);
}

std::vector<std::string> drive_map_lines() {
    std::vector<std::string> lines;
    for (const std::string& disk : disk_directories())
        lines.push_back(journal_line("disk", {distribution_disk_name(disk)}));
    for (int index = 0; index < kDriveCount; ++index) {
        if (!drive_exists(index)) continue;
        lines.push_back(
            journal_line("drive", {std::string(1, static_cast<char>('A' + index)),
                                   distribution_disk_name(drive_host_directory(index))}));
    }
    return lines;
}

int make_private_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    return errno;
}

int make_state_directory(const std::string& state) {
    for (std::size_t slash = state.find('/', 1); slash != std::string::npos;
         slash = state.find('/', slash + 1))
        if (int error = make_private_directory(state.substr(0, slash))) return error;
    return make_private_directory(state);
}

// A fresh run directory named by the local start time ("20261218-214005", "-2" when taken).
int make_run_directory(std::string& id) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        id = attempt == 1 ? stamp : std::string(stamp) + "-" + std::to_string(attempt);
        if (mkdir(run_directory(id).c_str(), 0700) == 0)
            return mkdir((run_directory(id) + "/backup").c_str(), 0700) == 0 ? 0 : errno;
        // The name stays only for a directory this run made: another run's is never removed.
        if (errno != EEXIST) {
            const int error = errno;
            id.clear();
            return error;
        }
    }
    id.clear();
    return EEXIST;
}

int open_new_journal(std::string& error) {
    const std::string state = journal_state_directory();
    if (state.empty()) {
        error = "no state directory (neither XDG_STATE_HOME nor HOME is set)";
        return ENOENT;
    }
    Recorder& r = recorder();
    int result = make_state_directory(state);
    if (result == 0) result = make_run_directory(r.id);
    if (result != 0) {
        error = state + ": " + std::strerror(result);
        return result;
    }
    const std::string path = run_journal_path(r.id);
    if (int failure = open_tail(path, O_CREAT | O_EXCL)) {
        error = path + ": " + std::strerror(failure);
        return failure;
    }
    std::string header =
        std::string(kJournalMagic) + "\n" +
        journal_line("run", {r.id, std::to_string(std::time(nullptr)), std::to_string(getpid())});
    int failure = append(header, false);
    // A state directory without room for the first step of records is full already: the run
    // would fail at one of its first changes.
    if (failure == 0 && (tail.reserve_error == ENOSPC || tail.reserve_error == EDQUOT))
        failure = tail.reserve_error;
    if (failure != 0) {
        error = path + ": " + std::strerror(failure);
        return failure;
    }
    return 0;
}

// The chained module's journal: its changes so far are known again, so that none is recorded
// twice and the files the first module wrote get their fingerprints at the end.
int continue_journal(const std::string& id, std::string& error) {
    Recorder& r = recorder();
    RunJournal journal;
    const std::string path = run_journal_path(id);
    int result = is_run_id(id) ? read_run(id, journal) : EINVAL;
    const char* held = std::getenv(kChainedDescriptorVariable);
    const int adopt = held != nullptr ? std::atoi(held) : -1;
    unsetenv(kChainedDescriptorVariable);
    if (result == 0) result = open_tail(path, 0, adopt > STDERR_FILENO ? adopt : -1);
    if (result != 0) {
        error = path + ": " + std::strerror(result);
        return result;
    }
    r.id = id;
    r.next_sequence = journal.last_sequence + 1;
    r.finished.insert(journal.written.begin(), journal.written.end());
    for (const JournalChange& change : journal.changes) {
        if (change.kind == ChangeKind::DirectoryTime) r.timed_directories.insert(change.path);
        if (change.kind == ChangeKind::MadeDirectory) {
            r.made_directories.insert(change.path);
            r.timed_directories.insert(change.path);
        }
        if (change.kind == ChangeKind::RanProgram) {
            r.ran_program = true;
            continue;
        }
        if (r.recorded.insert(change.path).second && change.kind != ChangeKind::MadeDirectory &&
            change.kind != ChangeKind::DirectoryTime)
            r.files.push_back(change.path);
    }
    if (!journal.changes.empty()) run_changed = 1;
    return append(journal_line("module", {std::to_string(std::time(nullptr))}), false);
}

// journal_line's record, made without a field list: one per file. Numbers need no escapes.
std::string written_line(const std::string& path, const FileFingerprint& print) {
    std::string line = "written ";
    line.reserve(path.size() + 72);
    line += encode_journal_field(path);
    auto add = [&line](auto value, int base) {
        char digits[24];
        const std::to_chars_result done =
            std::to_chars(digits, digits + sizeof digits, value, base);
        line += ' ';
        line.append(digits, done.ptr);
    };
    add(print.size, 10);
    add(print.mtime_ns, 10);
    add(print.content, 16);
    line += '\n';
    return line;
}

// A file is whole: what it holds is recorded now, so that an undo after a kill knows it.
void journal_file_finished(const std::string& host_path, int fd, int64_t mtime_ns, int64_t size) {
    Recorder& r = recorder();
    if (journal_fd < 0) return;
    const bool known = size >= 0 && mtime_ns >= 0;
    struct stat st;
    if (!known && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) return;
    const auto length = static_cast<uint64_t>(known ? size : st.st_size);
    const FileFingerprint print{length, mtime_ns >= 0 ? mtime_ns : modification_time_ns(st),
                                content_print(fd, length)};
    // Unrecorded, the file would not count as the run's own: the run ends before it is named.
    if (int error = append(written_line(host_path, print), false)) {
        journal_failed(error);
        return;
    }
    r.finished[host_path] = print;
    // A time stamp still to be set (another thread's) is looked at again at the module's end.
    if (known || mtime_ns < 0) r.unchanged.insert(host_path);
}

// A temporary name of the run, in the journal before it is made.
int record_temporary(const std::string& host_path) {
    if (int error = note_directory_time(parent_of(host_path))) return error;
    return append_change("temporary", {host_path}, false);
}

// Each file looked up from its directory, kept open while the next file is in it too (the
// files come directory by directory), instead of a walk of its whole path.
void write_fingerprints() {
    std::string chunk;
    std::string directory;
    int directory_fd = -1;
    for (const std::string& file : recorder().files) {
        const std::size_t slash = file.rfind('/');
        if (slash == std::string::npos || recorder().unchanged.count(file) != 0) continue;
        if (directory_fd < 0 || file.compare(0, slash, directory) != 0) {
            if (directory_fd >= 0) ::close(directory_fd);
            directory = file.substr(0, slash);
            directory_fd =
                ::open(slash == 0 ? "/" : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        struct stat st;
        const char* name = file.c_str() + slash + 1;
        if (fstatat(directory_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        auto finished = recorder().finished.find(file);
        if (finished != recorder().finished.end() &&
            finished->second.size == static_cast<uint64_t>(st.st_size) &&
            finished->second.mtime_ns == modification_time_ns(st))
            continue;
        Descriptor fd(openat(directory_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        const uint64_t print =
            fd.get() >= 0 ? content_print(fd.get(), static_cast<uint64_t>(st.st_size)) : 0;
        chunk += written_line(file, FileFingerprint{static_cast<uint64_t>(st.st_size),
                                                    modification_time_ns(st), print});
        if (chunk.size() >= kFingerprintChunk) {
            put_records(chunk);
            chunk.clear();
        }
    }
    if (directory_fd >= 0) ::close(directory_fd);
    put_records(chunk);
}

}  // namespace

int start_journal(std::string& error) {
    const char* chained = std::getenv(kChainedRunVariable);
    const std::string chained_id = chained != nullptr ? chained : "";
    unsetenv(kChainedRunVariable);
    int result = chained_id.empty() ? open_new_journal(error) : continue_journal(chained_id, error);
    if (result == 0) {
        std::string map;
        for (const std::string& line : drive_map_lines()) map += line;
        result = append(map, true);
        if (result != 0) error = run_journal_path(recorder().id) + ": " + std::strerror(result);
    }
    if (result != 0) {
        if (journal_fd >= 0) close_tail();
        // A new run that cannot keep its journal leaves nothing behind (a chained one keeps
        // what the first module recorded).
        if (chained_id.empty() && !recorder().id.empty()) remove_run(recorder().id);
        recorder() = Recorder{};
        return result;
    }
    prepare_undo_hint(recorder().id);
    set_drive_change_recorder(journal_drive_change);
    set_finished_file_recorder(journal_file_finished);
    set_program_run_recorder(journal_note_program);
    set_run_end_hooks({journal_note_signal, finish_journal, print_undo_hint});
    set_user_wait_hook(sync_journal_before_waiting);
    return 0;
}

bool journal_is_open() { return journal_fd >= 0; }

const std::string& journal_run_id() { return recorder().id; }

namespace {

std::string journal_failure_text(int error) {
    return "wrenfold: the install journal cannot be written: " + run_journal_path(recorder().id) +
           ": " + std::strerror(error) + "\n";
}

// The state directory is the subject of a journal that cannot be written, not the drive, and
// is told once. The change it was to record is not made: on the main thread the run ends here,
// before it (the way a signal ends it at a change), with the journal's status, so that no
// caller reports it as the drive's failure or goes on to the next change; elsewhere the change
// fails and the main thread ends the run at its next one.
int journal_failed(int error) {
    Recorder& r = recorder();
    if (r.failure == 0) {
        r.failure = error;
        const std::string text = journal_failure_text(error);
        write_log_line(text.substr(0, text.size() - 1));
        set_exit_note(text +
                      "(the state directory is full or cannot be written; the installation "
                      "stopped before the change it could not record)\n");
    }
    if (!r.ending && on_main_thread()) terminate_program(kStatusJournalFailed);
    return r.failure;
}

int recorded(int error) { return error == 0 ? 0 : journal_failed(error); }

}  // namespace

int journal_drive_change(DriveChangeKind kind, const std::string& host_path) {
    recorder().unchanged.erase(host_path);
    switch (kind) {
        case DriveChangeKind::CreateDirectory:
            return recorded(journal_before_change(PlannedChange::MakeDirectory, host_path));
        case DriveChangeKind::ChangeStatus:
            return recorded(journal_before_change(PlannedChange::ChangeStatus, host_path));
        case DriveChangeKind::Remove:
            return recorded(journal_before_change(PlannedChange::RemoveFile, host_path));
        case DriveChangeKind::CreateTemporary:
            if (int error = journal_fd >= 0 ? record_temporary(host_path) : 0)
                return journal_failed(error);
            return 0;
        default:
            return recorded(journal_before_change(PlannedChange::WriteFile, host_path));
    }
}

int journal_before_change(PlannedChange change, const std::string& host_path) {
    Recorder& r = recorder();
    if (journal_fd < 0 || r.recorded.count(host_path) != 0) return 0;
    // Even a change of status needs it: taking a replacement back renames into the directory.
    const std::string parent = parent_of(host_path);
    if (int error = note_directory_time(parent)) return error;
    // Nothing is in a directory this run made that the run did not record.
    struct stat st;
    const bool exists = r.made_directories.count(parent) == 0 && lstat(host_path.c_str(), &st) == 0;
    if (change == PlannedChange::MakeDirectory) {
        if (exists) return 0;
        if (int error = append_change("mkdir", {host_path}, false)) return error;
        r.made_directories.insert(host_path);
        r.timed_directories.insert(host_path);
    } else if (!exists) {
        if (change != PlannedChange::WriteFile) return 0;
        if (int error = append_change("create", {host_path}, false)) return error;
        r.files.push_back(host_path);
    } else {
        if (!S_ISREG(st.st_mode)) return 0;
        if (int error = record_replacement(host_path, st)) return error;
        r.files.push_back(host_path);
    }
    r.recorded.insert(host_path);
    return 0;
}

void journal_note_banner(const std::string& banner) {
    if (journal_fd >= 0) append(journal_line("banner", {banner}), false);
}

void journal_note_program(const std::string& command) {
    if (journal_fd < 0) return;
    recorder().ran_program = true;
    recorder().unchanged.clear();  // what a program did to the files is not known
    if (int error = append_change("program", {command}, true)) journal_failed(error);
}

void journal_note_cancelled() { recorder().cancelled = true; }

void prepare_journal_for_chain() {
    if (journal_fd < 0) return;
    write_fingerprints();
    // The chained run goes on from the records' end.
    unmap_tail();
    if (ftruncate(journal_fd, tail.end) != 0) return;
    sync_journal();
    setenv(kChainedRunVariable, recorder().id.c_str(), 1);
    // The descriptor, and with it the lock, outlives the exec.
    if (fcntl(journal_fd, F_SETFD, 0) == 0)
        setenv(kChainedDescriptorVariable, std::to_string(journal_fd).c_str(), 1);
}

namespace {

// Whether any change the run noted is there: each is noted before it is made, and one that
// failed (a directory it may not create) is nothing to take back.
bool left_changes(const Recorder& r) {
    if (r.ran_program) return true;
    struct stat st;
    for (const std::string& path : r.recorded)
        if (lstat(path.c_str(), &st) == 0) return true;
    for (const std::string& path : r.made_directories)
        if (lstat(path.c_str(), &st) == 0) return true;
    return false;
}

// What the run wrote on the drives is on the disks before the journal says the run finished:
// one syncfs per file system the drives live on.
void sync_written_drives() {
    std::vector<dev_t> synced;
    for (int index = 1; index < kDriveCount; ++index) {
        if (!drive_exists(index)) continue;
        Descriptor root(
            ::open(drive_host_directory(index).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (root.get() < 0 || fstat(root.get(), &st) != 0 ||
            std::find(synced.begin(), synced.end(), st.st_dev) != synced.end())
            continue;
        syncfs(root.get());
        synced.push_back(st.st_dev);
    }
}

}  // namespace

void finish_journal(int status) {
    if (journal_fd < 0) return;
    recorder().ending = true;
    if (status != 0 && !left_changes(recorder())) run_changed = 0;
    write_fingerprints();
    const char* ending = status == 0 ? "finished" : recorder().cancelled ? "cancelled" : "failed";
    if (run_changed != 0) sync_written_drives();
    const int error = append(journal_line("end", {ending, std::to_string(status)}), false);
    // A failure met before has its note already; this one would go unsaid at a status of 0.
    if (error != 0 && status == 0)
        add_closing_note(journal_failure_text(error) +
                         "(the installation was done; its journal lacks its last line, so it "
                         "is listed as interrupted)\n");
    close_tail();
    recorder() = Recorder{};
}

void journal_note_signal(int signal_number) {
    if (journal_fd < 0) return;
    recorder().ending = true;
    write_fingerprints();
    append(journal_line("end", {"interrupted", std::to_string(signal_number)}), false);
    close_tail();
    recorder() = Recorder{};
}

void sync_journal_before_waiting() {
    Recorder& r = recorder();
    if (journal_fd < 0) return;
    if (r.unsynced)
        if (int error = sync_journal()) journal_failed(error);
    // The files the records describe too: a power cut while the user is away then leaves them
    // whole, and an undo afterwards finds them the run's own.
    if (r.drives_unsynced) {
        sync_written_drives();
        r.drives_unsynced = false;
    }
}

void set_undo_hint_descriptor(int fd) { hint_fd = fd; }

void print_undo_hint() {
    if (run_changed == 0 || undo_hint_length == 0) return;
    [[maybe_unused]] ssize_t written = ::write(hint_fd, undo_hint, undo_hint_length);
}

}  // namespace wf
