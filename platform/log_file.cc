/*
 * Keeps one log file for the whole process and appends time-stamped lines to it. The functions at
 * the end all work on the single LogFile that log_file() creates on first use. Lines go out by
 * write() without a buffer of their own, so those already written survive an end that skips
 * destructors.
 */
#include "platform/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/code_page.h"
#include "platform/regular_file.h"

namespace wf {

namespace {

// Closed at exit; not inherited by the programs the installer runs.
class LogFile {
  public:
    ~LogFile() { close(); }
    int open(const std::string& host_path) {
        // The old log goes first, so a failed open leaves no log open.
        close();
        UniqueFd fd;
        if (const int error = open_regular_file(host_path, O_WRONLY | O_APPEND | O_CREAT, fd, 0644))
            return error;
        fd_ = fd.release();
        return 0;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool is_open() const { return fd_ >= 0; }
    void write(const std::string& text) {
        std::size_t done = 0;
        while (fd_ >= 0 && done < text.size()) {
            const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
            if (written < 0 && errno == EINTR) continue;
            // An error ends the line quietly: logging never stops the caller.
            if (written <= 0) return;
            done += static_cast<std::size_t>(written);
        }
    }

  private:
    int fd_ = -1;
};

LogFile& log_file() {
    static LogFile file;
    return file;
}

}  // namespace

int open_log_file(const std::string& host_path) { return log_file().open(host_path); }

bool log_file_is_open() { return log_file().is_open(); }

void write_log_line(std::string_view text) {
    if (!log_file().is_open()) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    std::string line = stamp;
    // The line end is added after this conversion, so it is not itself shown as a control
    // character.
    line += show_control_characters(cp437_text_to_utf8(text));
    line.push_back('\n');
    log_file().write(line);
}

void close_log_file() { log_file().close(); }

}  // namespace wf
