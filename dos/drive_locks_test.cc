// The installation locks: one global order whatever the drive letters say, one lock for a
// directory met twice, and a drive inside another's directory excluded.
#include "dos/drive_locks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Takes the locks of `roots` in a child process, waiting when told, holds them a moment and
// ends with 0 (taken), 1 (busy) or 2 (another error).
pid_t lock_in_child(const std::vector<std::string>& roots, bool wait) {
    const pid_t child = fork();
    if (child != 0) return child;
    std::vector<UniqueFd> held;
    std::size_t failed = 0;
    const LockWait waiter = [](std::size_t, bool) {};
    const int error = lock_directory_roots(roots, wait ? waiter : LockWait{}, false, held, failed);
    usleep(50'000);
    _exit(error == 0 ? 0 : error == EWOULDBLOCK ? 1 : 2);
}

int status_of(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DriveLocks, CrosswiseMapsOfTwoWaitingRunsBothFinish) {
    HostTempDir dir;
    const std::string x = (dir.path() / "x").string(), y = (dir.path() / "y").string();
    fs::create_directory(x);
    fs::create_directory(y);
    for (int round = 0; round < 10; ++round) {
        const pid_t first = lock_in_child({x, y}, true);
        const pid_t second = lock_in_child({y, x}, true);
        EXPECT_EQ(status_of(first), 0);
        EXPECT_EQ(status_of(second), 0);
    }
}

TEST(DriveLocks, OneDirectoryUnderTwoLettersIsOneLock) {
    HostTempDir dir;
    const std::string x = (dir.path() / "x").string();
    fs::create_directory(x);
    std::vector<UniqueFd> held;
    std::size_t failed = 0;
    EXPECT_EQ(lock_directory_roots({x, x}, nullptr, false, held, failed), 0);
}

TEST(DriveLocks, ADriveInsideAnotherDrivesDirectoryIsExcluded) {
    HostTempDir dir;
    const std::string outer = (dir.path() / "h").string(), inner = outer + "/sub";
    fs::create_directories(inner);
    for (const auto& [held_root, wanted] : {std::pair{outer, inner}, std::pair{inner, outer}}) {
        std::vector<UniqueFd> held;
        std::size_t failed = 0;
        ASSERT_EQ(lock_directory_roots({held_root}, nullptr, false, held, failed), 0);
        EXPECT_EQ(status_of(lock_in_child({wanted}, false)), 1) << held_root << " held";
    }
    // Two drives apart share their parent's lock.
    const std::string beside = (dir.path() / "other").string();
    fs::create_directory(beside);
    std::vector<UniqueFd> held;
    std::size_t failed = 0;
    ASSERT_EQ(lock_directory_roots({outer}, nullptr, false, held, failed), 0);
    EXPECT_EQ(status_of(lock_in_child({beside}, false)), 0);
}

}  // namespace
}  // namespace wf
