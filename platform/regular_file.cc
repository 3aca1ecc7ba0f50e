#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace wf {

namespace {

int kind_error(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    return S_ISDIR(mode) ? EISDIR : kErrorNotRegularFile;
}

}  // namespace

int open_regular_file(const std::string& host_path, int flags, UniqueFd& fd, int mode) {
    fd.reset();
    // Looked at first, so that a device is not even opened.
    struct stat st;
    if (stat(host_path.c_str(), &st) == 0) {
        if (const int error = kind_error(st.st_mode)) return error;
    }
    UniqueFd opened(::open(host_path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
    if (!opened.valid()) {
        const int error = errno;
        // A FIFO put there since, that no one reads (ENXIO), or any other kind.
        if (stat(host_path.c_str(), &st) == 0 && kind_error(st.st_mode) != 0)
            return kind_error(st.st_mode);
        return error;
    }
    if (fstat(opened.get(), &st) != 0) return errno;
    if (const int error = kind_error(st.st_mode)) return error;
    const int status = fcntl(opened.get(), F_GETFL);
    if (status < 0 || fcntl(opened.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return errno;
    fd = std::move(opened);
    return 0;
}

}  // namespace wf
