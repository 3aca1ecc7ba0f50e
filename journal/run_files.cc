/*
 * Names a run's dosbox.conf and writes or reads whole small files on the host. Writing goes to a
 * temporary name beside the target that is then renamed over it, so a reader finds the old text or
 * the new, never a part. Reading refuses anything but a regular file within the caller's limit.
 */
#include "journal/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "journal/journal_store.h"
#include "platform/unique_fd.h"

namespace wf {

std::string run_launcher_path(const std::string& run_id) {
    return run_directory(run_id) + "/dosbox.conf";
}

int write_whole_host_file(const std::string& path, std::string_view text) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return EINVAL;
    const std::string directory = path.substr(0, slash);
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        std::filesystem::create_directories(directory, error);
        if (error) return error.value();
        // Applies to a directory just created, and only to the last one in the path; an existing
        // directory keeps its mode.
        chmod(directory.c_str(), 0700);
    }
    const std::string temporary = path + ".new";
    int result = 0;
    {
        const UniqueFd fd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) return errno;
        result = write_all_bytes(fd.get(), text);
        // Flushed before the rename, so that after a crash the final name does not stand for
        // unwritten content.
        if (result == 0 && fsync(fd.get()) != 0) result = errno;
    }
    if (result == 0 && rename(temporary.c_str(), path.c_str()) != 0) result = errno;
    if (result != 0) unlink(temporary.c_str());
    return result;
}

int read_host_file(const std::string& path, std::size_t limit, std::string& text) {
    text.clear();
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; fstat then turns it away.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0) return errno;
    if (fstat(fd.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (static_cast<uint64_t>(st.st_size) > limit) return EFBIG;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    // If the file shrank after fstat, the text ends where the reading did.
    text.resize(done);
    return 0;
}

}  // namespace wf
