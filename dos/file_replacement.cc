#include "dos/file_replacement.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/host_directory.h"
#include "platform/process.h"
#include "platform/system.h"

namespace wf {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kTemporaryNameLength = 12;  // "~WF" + 5 digits + ".TMP"

int fail_with(int error) {
    set_last_error(error);
    return error;
}

// The temporary files being written, for the cleanup that removes them when a signal or a
// fatal error ends the run. Fixed storage: the signal handler reads it.
constexpr int kInFlightSlots = 4;
struct InFlight {
    volatile sig_atomic_t directory = -1;
    char name[kTemporaryNameLength + 1] = {};
};
InFlight in_flight[kInFlightSlots];

void remove_in_flight() {
    for (InFlight& slot : in_flight) {
        int directory = slot.directory;
        if (directory >= 0) unlinkat(directory, slot.name, 0);
        slot.directory = -1;
    }
}

void track(int directory, const std::string& name) {
    static bool registered = false;
    if (!registered) {
        register_cleanup(remove_in_flight);
        register_emergency_cleanup(remove_in_flight);
        registered = true;
    }
    for (InFlight& slot : in_flight) {
        if (slot.directory >= 0) continue;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.directory = directory;
        return;
    }
}

void untrack(int directory, const std::string& name) {
    for (InFlight& slot : in_flight)
        if (slot.directory == directory && name == slot.name) slot.directory = -1;
}

// The devices of the directories met so far, by host path (so that a FILE line after another
// into the same directory needs no look at it).
std::map<std::string, dev_t>& known_devices() {
    static std::map<std::string, dev_t> devices;
    return devices;
}

constexpr std::size_t kMostKnownDevices = 4096;

// `entry_path`: the host path of the entry about to be written in `directory`. Returns the
// directory's device (0 when unknown).
dev_t directory_device(int directory, const std::string& entry_path) {
    std::string path = entry_path.substr(0, entry_path.rfind('/'));
    if (auto found = known_devices().find(path); found != known_devices().end())
        return found->second;
    struct stat st;
    if (fstat(directory, &st) != 0) return 0;
    if (known_devices().size() >= kMostKnownDevices) known_devices().clear();
    known_devices().emplace(std::move(path), st.st_dev);
    return st.st_dev;
}

std::string next_temporary_name() {
    static unsigned counter = 0;
    // Taken once: the counter keeps this process's names apart, O_EXCL those of others.
    static const unsigned seed =
        static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr));
    char name[kTemporaryNameLength + 1];
    std::snprintf(name, sizeof name, "~WF%05X.TMP", (seed + counter++ * 7919u) & 0xFFFFF);
    return name;
}

// Where a new directory entry's kept listing goes: the directory part of a host path.
std::string_view host_directory_of(const std::string& host_path) {
    std::size_t slash = host_path.rfind('/');
    return slash == 0 ? std::string_view("/") : std::string_view(host_path).substr(0, slash);
}

// Unnamed new files (O_TMPFILE): given up after the first file system that refuses them.
std::atomic<bool> unnamed_unsupported = false;
// Linking an unnamed file by its descriptor (AT_EMPTY_PATH): -1 not tried, 1 works, 0 refused
// (the /proc name is used then).
std::atomic<int> empty_path_link = -1;

bool proc_descriptors_available() {
    static const bool available = access("/proc/self/fd", X_OK) == 0;
    return available;
}

}  // namespace

std::shared_ptr<const UniqueFd> DirectoryCache::open(const ResolvedDirectory& directory) {
    if (fd_ && drive_ == directory.drive && relative_ == directory.relative) return fd_;
    clear();
    int fd = open_beneath(directory.drive, directory.relative, O_PATH | O_DIRECTORY);
    if (fd < 0) return nullptr;
    fd_ = std::make_shared<const UniqueFd>(fd);
    drive_ = directory.drive;
    relative_ = directory.relative;
    return fd_;
}

void refuse_unnamed_files_for_tests(bool refuse) { unnamed_unsupported = refuse; }

void link_new_files_through_proc_for_tests(bool through_proc) {
    empty_path_link = through_proc ? 0 : -1;
}

void DirectoryCache::clear() {
    fd_.reset();
    drive_ = -1;
    relative_.clear();
}

bool is_replacement_temporary_name(const std::string& name) {
    if (name.size() != kTemporaryNameLength || name.compare(0, 3, "~WF") != 0 ||
        name.compare(8, 4, ".TMP") != 0)
        return false;
    for (std::size_t i = 3; i < 8; ++i) {
        char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

FileReplacement::~FileReplacement() { abandon(); }

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : entry_(std::move(other.entry_)),
      shared_directory_(std::move(other.shared_directory_)),
      temporary_(std::exchange(other.temporary_, {})),
      unnamed_(std::exchange(other.unnamed_, false)),
      file_(std::move(other.file_)),
      kind_(other.kind_),
      known_new_(other.known_new_),
      device_(other.device_),
      pending_(std::move(other.pending_)),
      written_size_(other.written_size_),
      written_mtime_ns_(other.written_mtime_ns_) {}

int FileReplacement::begin(const std::string& target, bool follow_link, Translation translation,
                           DriveChangeKind kind) {
    abandon();
    shared_directory_.reset();
    if (int error = open_drive_entry(target, entry_, follow_link)) return error;
    device_ = directory_device(directory(), entry_.host_path);
    struct stat st;
    bool exists = fstatat(directory(), entry_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail_with(EISDIR);
    kind_ = kind == DriveChangeKind::ReplaceFile && !exists ? DriveChangeKind::CreateFile : kind;
    known_new_ = false;
    pending_ = prepare_host_entry(entry_.host_path);
    return start(translation, exists && S_ISREG(st.st_mode) ? &st : nullptr);
}

int FileReplacement::begin(const FileEntry& target, Translation translation) {
    abandon();
    shared_directory_.reset();
    if (int error = open_drive_entry(target.path, entry_)) return error;
    device_ = directory_device(directory(), entry_.host_path);
    const bool exists = target.exists;
    if (exists && S_ISDIR(target.status.st_mode)) return fail_with(EISDIR);
    kind_ = exists ? DriveChangeKind::ReplaceFile : DriveChangeKind::CreateFile;
    known_new_ = false;
    pending_ = prepare_host_entry(entry_.host_path);
    // Where nothing was, the new file needs no temporary name (nor its record in the journal).
    if (!exists && start_unnamed(translation) == 0) return 0;
    return start(translation, exists && S_ISREG(target.status.st_mode) ? &target.status : nullptr);
}

int FileReplacement::begin_new(const ResolvedDirectory& directory, const std::string& name,
                               Translation translation) {
    DirectoryCache once;
    return begin_new(once, directory, name, translation);
}

int FileReplacement::begin_new(DirectoryCache& cache, const ResolvedDirectory& directory,
                               const std::string& name, Translation translation,
                               FileFinisher* finisher) {
    abandon();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return fail_with(EINVAL);
    if (directory.drive == 0) return fail_with(EROFS);
    if (int error = lock_drives_for_writing()) return fail_with(error);
    std::shared_ptr<const UniqueFd> fd = cache.open(directory);
    if (!fd) return fail_with(errno);
    entry_.drive = directory.drive;
    entry_.directory.reset();
    shared_directory_ = std::move(fd);
    entry_.name = dos_name_to_host(name);
    entry_.host_path = join_host_path(directory.host_path, entry_.name);
    kind_ = DriveChangeKind::CreateFile;
    known_new_ = true;
    if (int spare = finisher != nullptr ? finisher->take_spare(shared_directory_) : -1;
        spare >= 0) {
        unnamed_ = true;
        file_.adopt(spare, translation);
        return 0;
    }
    if (start_unnamed(translation) == 0) return 0;
    return start(translation, nullptr);
}

int FileReplacement::start_unnamed(Translation translation) {
    if (unnamed_unsupported || !(proc_descriptors_available() || empty_path_link == 1)) return -1;
    int fd = openat(directory(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A file system without unnamed files (or a kernel that predates them): the named
        // temporary file for this one and the rest. Other errors meet the named way, too.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unnamed_unsupported = true;
        return -1;
    }
    unnamed_ = true;
    file_.adopt(fd, translation);
    return 0;
}

int FileReplacement::link_unnamed(const std::string& link_name) {
    const int fd = file_.descriptor();
    const char* name = link_name.c_str();
    if (empty_path_link != 0) {
        if (linkat(fd, "", directory(), name, AT_EMPTY_PATH) == 0) {
            empty_path_link = 1;
            return 0;
        }
        // ENOENT: the process may not link by descriptor (CAP_DAC_READ_SEARCH), or the directory
        // is gone; the descriptor's name in /proc tells which.
        if (errno != ENOENT || empty_path_link == 1 || !proc_descriptors_available()) return errno;
    }
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, path, directory(), name, AT_SYMLINK_FOLLOW) != 0) return errno;
    empty_path_link = 0;
    return 0;
}

int FileReplacement::start(Translation translation, const struct stat* replaced) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = next_temporary_name();
        // A kill before the rename leaves the temporary file: the journal names it first, so
        // that an undo removes it.
        const std::string host =
            join_host_path(std::string(host_directory_of(entry_.host_path)), name);
        if (int error = note_drive_change(DriveChangeKind::CreateTemporary, host)) return error;
        // No signal between the file's creation and its entry in the table the cleanups read.
        const SignalBlock block;
        int fd = openat(directory(), name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            set_last_error(errno, entry_.host_path);
            return last_error_number();
        }
        temporary_ = name;
        track(directory(), temporary_);
        file_.adopt(fd, translation);
        if (replaced != nullptr) fchmod(fd, (replaced->st_mode & 07777) | S_IWUSR);
        return 0;
    }
    return fail_with(EEXIST);
}

int FileReplacement::commit() {
    if (!started()) return fail_with(EINVAL);
    if (unnamed_) return commit_unnamed();
    int fd = directory();
    int error = 0;
    // A system file's new text is on the disk before it takes the old one's place, so that a
    // crash of the machine, too, leaves one whole file or the other.
    if (kind_ == DriveChangeKind::RewriteSystemFile && fsync(file_.descriptor()) != 0)
        error = errno;
    if (error == 0) error = note_drive_change(kind_, entry_);
    if (error == 0)
        note_file_finished(entry_.host_path, file_.descriptor(), written_mtime_ns_, written_size_);
    if (file_.close() != 0 && error == 0) error = last_error_number();
    if (error == 0 && renameat(fd, temporary_.c_str(), fd, entry_.name.c_str()) != 0) error = errno;
    if (error != 0) {
        abandon();
        return fail_with(error);
    }
    untrack(fd, temporary_);
    temporary_.clear();
    if (known_new_) {
        forget_host_listing(host_directory_of(entry_.host_path));
    } else {
        note_host_entry_created(pending_, directory());
    }
    return 0;
}

int FileReplacement::commit_unnamed() {
    int error = note_drive_change(kind_, entry_);
    if (error == 0)
        note_file_finished(entry_.host_path, file_.descriptor(), written_mtime_ns_, written_size_);
    if (error == 0) error = link_unnamed(entry_.name);
    if (error == EEXIST) return commit_over_existing();
    // The name is linked to a whole file; a close that fails after all takes the name away
    // again (there was nothing under it).
    if (error == 0 && file_.close() != 0) {
        error = last_error_number();
        unlinkat(directory(), entry_.name.c_str(), 0);
    }
    if (error != 0) {
        abandon();
        return fail_with(error);
    }
    unnamed_ = false;
    if (known_new_) {
        forget_host_listing(host_directory_of(entry_.host_path));
    } else {
        note_host_entry_created(pending_, directory());
    }
    return 0;
}

int FileReplacement::commit_over_existing() {
    // Something took the name since it was found free: the new file replaces it as any target
    // is replaced, under a temporary name first, renamed over it.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = next_temporary_name();
        const std::string host =
            join_host_path(std::string(host_directory_of(entry_.host_path)), name);
        int error = note_drive_change(DriveChangeKind::CreateTemporary, host);
        const SignalBlock block;
        if (error == 0) error = link_unnamed(name);
        if (error == EEXIST) continue;
        if (error != 0) {
            abandon();
            return fail_with(error);
        }
        unnamed_ = false;
        temporary_ = name;
        track(directory(), temporary_);
        return commit();
    }
    abandon();
    return fail_with(EEXIST);
}

int FileReplacement::finish_unnamed(int64_t unix_time, int attributes, bool& attributes_set) {
    // Only system calls and this object: no last error, no kept listing, no journal here.
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(unix_time);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    futimens(file_.fd_, times);  // as File::set_dos_time, whose failure goes unreported
    if (attributes >= 0)
        attributes_set = file_.apply_attributes(static_cast<unsigned>(attributes)) == 0;
    if (int error = link_unnamed(entry_.name)) return error;
    unnamed_ = false;
    if (::close(std::exchange(file_.fd_, -1)) != 0) {
        int error = errno;
        unlinkat(directory(), entry_.name.c_str(), 0);
        return error;
    }
    return 0;
}

namespace {

// Files handed over before the finisher's thread is woken for them.
constexpr std::size_t kFinisherBatch = 8;
// Unnamed files the thread keeps open ahead, at most (enough for two wake-ups).
constexpr std::size_t kMostSpares = 2 * kFinisherBatch;

void close_all(std::vector<int>& descriptors) {
    for (int fd : descriptors) ::close(fd);
    descriptors.clear();
}

}  // namespace

struct FileFinisher::Job {
    explicit Job(FileReplacement&& handed_over) : output(std::move(handed_over)) {}
    FileReplacement output;
    int64_t unix_time = 0;
    int attributes = -1;
    uint64_t tag = 0;
    std::atomic<bool> done = false;  // set by the thread when error and attributes_set are
    int error = 0;
    bool attributes_set = true;
};

FileFinisher::FileFinisher() = default;

FileFinisher::~FileFinisher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_one();
    if (worker_.joinable()) worker_.join();
    close_all(spares_);
    close_all(discarded_);
}

int FileFinisher::take_spare(const std::shared_ptr<const UniqueFd>& directory) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (directory != spare_directory_) {
        // Another directory: the spares of the last one go (the thread closes them).
        discarded_.insert(discarded_.end(), spares_.begin(), spares_.end());
        spares_.clear();
        spare_directory_ = directory;
        files_in_directory_ = 0;
        spares_failed_ = false;
    }
    ++files_in_directory_;
    if (spares_.empty()) return -1;
    int fd = spares_.back();
    spares_.pop_back();
    return fd;
}

void FileFinisher::open_spares(std::unique_lock<std::mutex>& lock) {
    std::vector<int> discarded = std::exchange(discarded_, {});
    std::shared_ptr<const UniqueFd> directory = spare_directory_;
    // As many as the directory has taken so far: none wasted on a directory of one file.
    std::size_t wanted = std::min(kMostSpares, files_in_directory_);
    if (spares_failed_ || unnamed_unsupported || !directory || spares_.size() >= wanted)
        wanted = 0;
    else
        wanted -= spares_.size();
    if (discarded.empty() && wanted == 0) return;
    lock.unlock();
    close_all(discarded);
    std::vector<int> opened;
    bool failed = false;
    while (opened.size() < wanted) {
        int fd = openat(directory->get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0) {
            failed = true;  // the caller meets the error itself
            break;
        }
        opened.push_back(fd);
    }
    lock.lock();
    if (directory == spare_directory_) {
        spares_.insert(spares_.end(), opened.begin(), opened.end());
        spares_failed_ = spares_failed_ || failed;
    } else {
        discarded_.insert(discarded_.end(), opened.begin(), opened.end());
    }
}

bool FileFinisher::hand_over(FileReplacement& output, uint16_t dos_date, uint16_t dos_time,
                             int attributes, uint64_t tag) {
    if (!output.unnamed_) return false;
    if (!worker_.joinable()) {
        // Signals are the caller's thread's to take (their handlers end the run from there):
        // the thread starts with all of them blocked.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            worker_ = std::thread(&FileFinisher::run, this);
        } catch (const std::system_error&) {
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (!worker_.joinable()) return false;
    }
    if (note_drive_change(output.kind_, output.entry_) != 0) return false;
    const int64_t unix_time = dos_time_to_unix(dos_date, dos_time);
    note_file_finished(output.entry_.host_path, output.file_.descriptor(),
                       unix_time * 1'000'000'000);
    auto job = std::make_unique<Job>(std::move(output));
    job->unix_time = unix_time;
    job->attributes = attributes;
    job->tag = tag;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        // The thread is woken for a few files at a time: waking it costs about what finishing
        // one file does.
        wake = worker_waiting_ && jobs_.size() - started_ >= kFinisherBatch;
    }
    if (wake) work_ready_.notify_one();
    return true;
}

void FileFinisher::run() {
    std::vector<Job*> batch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (started_ == jobs_.size()) {
            worker_waiting_ = true;
            work_ready_.wait(lock, [this] { return stopping_ || started_ < jobs_.size(); });
            worker_waiting_ = false;
        }
        if (started_ == jobs_.size()) return;
        // Everything handed over so far, with the lock taken once; only this thread takes
        // jobs off, and the caller removes none before it is done.
        batch.clear();
        for (; started_ < jobs_.size(); ++started_) batch.push_back(jobs_[started_].get());
        lock.unlock();
        for (Job* job : batch) {
            job->error =
                job->output.finish_unnamed(job->unix_time, job->attributes, job->attributes_set);
            job->done.store(true, std::memory_order_release);
        }
        lock.lock();
        if (taker_waiting_) job_done_.notify_one();
        if (started_ == jobs_.size()) open_spares(lock);
    }
}

bool FileFinisher::take_finished(Finished& finished, bool wait) {
    std::unique_ptr<Job> job;
    {
        // Only this thread changes the queue, so its front can be looked at before locking.
        if (jobs_.empty()) return false;
        const bool done = jobs_.front()->done.load(std::memory_order_acquire);
        if (!done && !wait) return false;
        std::unique_lock<std::mutex> lock(mutex_);
        if (!done) {
            if (worker_waiting_) work_ready_.notify_one();
            taker_waiting_ = true;
            job_done_.wait(lock,
                           [this] { return jobs_.front()->done.load(std::memory_order_acquire); });
            taker_waiting_ = false;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
        --started_;
    }
    finished.tag = job->tag;
    finished.error = job->error;
    finished.attributes_set = job->attributes_set;
    FileReplacement& output = job->output;
    if (finished.error == EEXIST) {
        finished.error = output.commit_over_existing();
    } else if (finished.error == 0) {
        forget_host_listing(host_directory_of(output.entry_.host_path));
    } else {
        set_last_error(finished.error);
    }
    return true;
}

void FileReplacement::abandon() {
    written_size_ = written_mtime_ns_ = -1;
    if (!started()) return;
    file_.close();
    if (std::exchange(unnamed_, false)) return;  // an unnamed file goes with its descriptor
    int fd = directory();
    unlinkat(fd, temporary_.c_str(), 0);
    untrack(fd, temporary_);
    temporary_.clear();
}

}  // namespace wf
