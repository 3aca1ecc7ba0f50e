/*
 * Works in two phases: each root and its ancestors are first opened and recorded as plans without
 * locking anything, then the plans are sorted, merged and locked one after another. One order can
 * hold only because the whole set is known before the first flock. A lock lives as long as its
 * descriptor, so the descriptors moved into the caller's list are what keeps the directories
 * locked.
 */
#include "dos/drive_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/process.h"

namespace wf {
namespace {

struct LockPlan {
    UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;
    bool exclusive = false;
    std::size_t root = 0;  // the root it is taken for, for the busy message
};

// Device and inode show that two paths lead to one directory, however they are spelled; on failure
// errno is left for the caller.
bool identify(int fd, LockPlan& plan) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    plan.device = st.st_dev;
    plan.inode = st.st_ino;
    return true;
}

// The shared locks of the directories above `root` (as the kernel resolves it). One that cannot
// be opened (no read permission) is passed: nobody can lock it for writing a drive either.
void plan_ancestors(const std::string& root, std::size_t index, std::vector<LockPlan>& plans) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(root.c_str(), nullptr), &std::free);
    if (!real) return;
    std::string path = real.get();
    while (path.size() > 1) {
        const std::size_t slash = path.rfind('/');
        // /a/b gives /a, then /, whose length of 1 ends the loop.
        path.resize(slash == 0 ? 1 : slash);
        LockPlan plan;
        plan.fd.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (plan.fd.valid() && identify(plan.fd.get(), plan)) {
            plan.root = index;
            plans.push_back(std::move(plan));
        }
    }
}

// One lock per directory (exclusive wins), in the global order.
void merge_and_order(std::vector<LockPlan>& plans) {
    std::stable_sort(plans.begin(), plans.end(), [](const LockPlan& a, const LockPlan& b) {
        if (a.device != b.device) return a.device < b.device;
        if (a.inode != b.inode) return a.inode < b.inode;
        // The exclusive plan sorts first among equals, and unique keeps the first: with /h and
        // /h/sub as roots, /h stays exclusive.
        return a.exclusive && !b.exclusive;
    });
    auto same = [](const LockPlan& a, const LockPlan& b) {
        return a.device == b.device && a.inode == b.inode;
    };
    // flock belongs to the open file, so two descriptors of one directory would block each other
    // even within this process.
    plans.erase(std::unique(plans.begin(), plans.end(), same), plans.end());
}

int take(LockPlan& plan, const LockWait& wait) {
    const int mode = plan.exclusive ? LOCK_EX : LOCK_SH;
    if (flock(plan.fd.get(), mode | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK || !wait) return errno;
    wait(plan.root, true);
    int result;
    while ((result = flock(plan.fd.get(), mode)) != 0 && errno == EINTR) signal_safe_point();
    // Saved before the callback, which may change errno.
    const int error = result == 0 ? 0 : errno;
    wait(plan.root, false);
    return error;
}

}  // namespace

int lock_directory_roots(const std::vector<std::string>& roots, const LockWait& wait,
                         bool skip_missing, std::vector<UniqueFd>& held, std::size_t& failed) {
    std::vector<LockPlan> plans;
    for (std::size_t index = 0; index < roots.size(); ++index) {
        LockPlan plan;
        plan.fd.reset(::open(roots[index].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!plan.fd.valid() || !identify(plan.fd.get(), plan)) {
            if (errno == ENOENT && skip_missing) continue;
            failed = index;
            return errno;
        }
        plan.exclusive = true;
        plan.root = index;
        plans.push_back(std::move(plan));
        plan_ancestors(roots[index], index, plans);
    }
    merge_and_order(plans);
    for (LockPlan& plan : plans) {
        // On failure the locks already taken stay in held, for the caller to release.
        if (int error = take(plan, wait)) {
            failed = plan.root;
            return error;
        }
        held.push_back(std::move(plan.fd));
    }
    return 0;
}

}  // namespace wf
