/*
 * Appends whole texts to a host file or FIFO, reporting failures as error numbers.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace wf {

int OutputFile::open(const std::string& host_path) {
    // Non-blocking for the open alone: a FIFO nobody reads fails at once (ENXIO).
    UniqueFd fd(
        ::open(host_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd.get() < 0) return errno;
    const int flags = fcntl(fd.get(), F_GETFL);
    // Blocking again, so that a slow FIFO reader makes write() wait instead of failing with
    // EAGAIN.
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    fd_ = std::move(fd);
    return 0;
}

// A short write is continued from where it stopped; after an error, the part already written stays
// in the file.
int OutputFile::write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd_.get(), text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace wf
