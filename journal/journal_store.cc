#include "journal/journal_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/host_directory.h"
#include "platform/system.h"

namespace wf {
namespace {

timespec timespec_of(int64_t ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    if (t.tv_nsec < 0) {
        t.tv_nsec += 1'000'000'000;
        --t.tv_sec;
    }
    return t;
}

int set_times(int fd, const char* path, int64_t mtime_ns) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = timespec_of(mtime_ns);
    int result = 0;
    if (fd >= 0)
        result = futimens(fd, times);
    else if (path != nullptr)
        result = utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW);
    else
        return EINVAL;
    return result == 0 ? 0 : errno;
}

int remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 ? 0 : errno;
    std::vector<std::string> names;
    if (int error = list_host_directory(path, names)) return error;
    for (const std::string& name : names)
        if (int error = remove_tree(join_host_path(path, name))) return error;
    return rmdir(path.c_str()) == 0 ? 0 : errno;
}

std::string canonical_prefix(const std::string& path) {
    // The deepest existing ancestor made canonical, the rest as written.
    std::string head = path;
    std::string tail;
    while (!head.empty()) {
        std::unique_ptr<char, decltype(&std::free)> real(realpath(head.c_str(), nullptr),
                                                         &std::free);
        if (real) return std::string(real.get()) + tail;
        const std::size_t slash = head.rfind('/');
        if (slash == std::string::npos) break;
        tail.insert(0, head, slash);
        head.resize(slash);
    }
    return path;
}

}  // namespace

std::string journal_state_directory() {
    auto state_home = environment_variable("XDG_STATE_HOME");
    if (state_home && !state_home->empty() && (*state_home)[0] == '/')
        return *state_home + "/wrenfold";
    auto home = environment_variable("HOME");
    if (home && !home->empty()) return *home + "/.local/state/wrenfold";
    return {};
}

std::string run_directory(const std::string& run_id) {
    return journal_state_directory() + "/" + run_id;
}

std::string run_journal_path(const std::string& run_id) {
    return run_directory(run_id) + "/journal";
}

std::string run_backup_path(const std::string& run_id, long sequence) {
    return run_directory(run_id) + "/backup/" + std::to_string(sequence);
}

bool is_run_id(const std::string& text) {
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos;
}

std::vector<std::string> list_runs() {
    std::vector<std::string> names;
    std::vector<std::string> runs;
    if (list_host_directory(journal_state_directory(), names) != 0) return runs;
    for (const std::string& name : names) {
        struct stat st;
        if (lstat(run_journal_path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            runs.push_back(name);
    }
    return runs;  // byte order is start-time order for "YYYYMMDD-HHMMSS[-N]"
}

int read_run(const std::string& run_id, RunJournal& journal) {
    if (!is_run_id(run_id)) return EINVAL;
    const int fd = ::open(run_journal_path(run_id).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    std::string text;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    const int read_error = got < 0 ? errno : 0;
    ::close(fd);
    if (read_error != 0) return read_error;
    if (!parse_run_journal(text, journal)) return EINVAL;
    if (journal.id.empty()) journal.id = run_id;
    return 0;
}

uint64_t run_backup_bytes(const std::string& run_id) {
    const std::string directory = run_directory(run_id) + "/backup";
    std::vector<std::string> names;
    uint64_t bytes = 0;
    if (list_host_directory(directory, names) != 0) return 0;
    for (const std::string& name : names) {
        struct stat st;
        if (lstat(join_host_path(directory, name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

int remove_run_backups(const std::string& run_id) {
    if (!is_run_id(run_id)) return EINVAL;
    return remove_tree(run_directory(run_id) + "/backup");
}

int remove_run(const std::string& run_id) {
    if (!is_run_id(run_id)) return EINVAL;
    return remove_tree(run_directory(run_id));
}

JournalAppender::~JournalAppender() {
    if (fd_ >= 0) ::close(fd_);
}

int JournalAppender::open(const std::string& run_id) {
    if (!is_run_id(run_id)) return EINVAL;
    fd_ = ::open(run_journal_path(run_id).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    return fd_ < 0 ? errno : 0;
}

int JournalAppender::append(const std::string& line) {
    if (int error = write_all_bytes(fd_, line)) return error;
    return fdatasync(fd_) == 0 ? 0 : errno;
}

EntryType entry_type(const std::string& host_path, FileFingerprint* fingerprint) {
    struct stat st;
    if (lstat(host_path.c_str(), &st) != 0) return EntryType::Missing;
    if (fingerprint != nullptr)
        *fingerprint = FileFingerprint{static_cast<uint64_t>(st.st_size), modification_time_ns(st)};
    if (S_ISREG(st.st_mode)) return EntryType::File;
    return S_ISDIR(st.st_mode) ? EntryType::Directory : EntryType::Other;
}

int restore_backup(const std::string& backup, const std::string& target, unsigned mode,
                   int64_t mtime_ns) {
    const int in = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errno;
    const std::string temporary = target + ".wrenfold-undo";
    unlink(temporary.c_str());
    const int out =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = copy_descriptor(in, out);
    ::close(in);
    if (error == 0 && fchmod(out, static_cast<mode_t>(mode & 07777)) != 0) error = errno;
    if (error == 0) error = set_times(out, nullptr, mtime_ns);
    if (error == 0 && fdatasync(out) != 0) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) unlink(temporary.c_str());
    return error;
}

int remove_host_file(const std::string& host_path) {
    struct stat st;
    if (lstat(host_path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return unlink(host_path.c_str()) == 0 ? 0 : errno;
}

int remove_empty_host_directory(const std::string& host_path) {
    if (rmdir(host_path.c_str()) == 0) return 0;
    return errno == EEXIST ? ENOTEMPTY : errno;
}

int set_host_directory_time(const std::string& host_path, int64_t mtime_ns) {
    return set_times(-1, host_path.c_str(), mtime_ns);
}

int write_all_bytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int copy_descriptor(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0 ? errno : 0;
        if (int error =
                write_all_bytes(to, std::string_view(buffer, static_cast<std::size_t>(got))))
            return error;
    }
}

int64_t modification_time_ns(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

int lock_host_directories(const std::vector<std::string>& roots, std::vector<UniqueFd>& held,
                          std::string& busy) {
    for (const std::string& root : roots) {
        busy = root;
        UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) {
            if (errno == ENOENT) continue;
            return errno;
        }
        if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            busy = root;
            return errno;
        }
        held.push_back(std::move(fd));
    }
    return 0;
}

bool host_path_is_within(const std::string& path, const std::string& root) {
    const std::string real_root = canonical_prefix(root);
    const std::string parent = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    const std::string real_path = canonical_prefix(parent) + path.substr(parent.size());
    if (real_path.compare(0, real_root.size(), real_root) != 0) return false;
    return real_path.size() == real_root.size() || real_path[real_root.size()] == '/';
}

}  // namespace wf
