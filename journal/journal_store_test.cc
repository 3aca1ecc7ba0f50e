// The journal's appends are all or nothing: a record that meets a full disk (here a file size
// limit, as tests/robustness does for full disks) is cut back to where it began, so the next
// record never joins a fragment.
#include "journal/journal_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/host_files.h"

namespace wf {
namespace {

TEST(JournalStore, AShortAppendIsCutBackToTheRecordsStart) {
    HostTempDir dir;
    const std::string path = (dir.path() / "journal").string();
    write_host_file(path, "wrenfold-journal 1\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{30, 30};  // room for 11 of the record's 40 bytes
        setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        const int error = append_whole(fd, std::string(39, 'x') + "\n");
        _exit(error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_host_file(path), "wrenfold-journal 1\n");
}

}  // namespace
}  // namespace wf
