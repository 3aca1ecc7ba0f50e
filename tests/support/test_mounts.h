// Test support: small file systems mounted for one test. A tmpfs of a chosen size stands for a
// full or read-only state disk; ext4 on a loop device stands for a disk whose image file, copied
// while the program is stopped, is what a power cut would leave (the loop device has written
// into the image only what the file system sent it, never its own page cache). Mounting needs
// root and a system that allows it: where it cannot be done, `why_not()` says why, for the test
// to skip with.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/command_run.h"

namespace wf {

// Why this process cannot mount, or empty when it may try.
inline std::string mounting_refused() {
    if (geteuid() != 0) return "mounting a file system needs root";
    return {};
}

class TmpfsMount {
  public:
    // `options` as for mount -o ("size=64k"); `flags` MS_RDONLY and the like.
    TmpfsMount(const std::filesystem::path& at, const std::string& options, unsigned long flags = 0)
        : at_(at) {
        why_not_ = mounting_refused();
        if (!why_not_.empty()) return;
        std::filesystem::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) != 0)
            why_not_ = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
    }
    ~TmpfsMount() {
        if (why_not_.empty()) umount2(at_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    const std::string& why_not() const { return why_not_; }
    // Mounted again with other options ("size=4m"); 0 or an error number.
    int remount(const std::string& options, unsigned long flags = 0) {
        return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | flags, options.c_str()) == 0
                   ? 0
                   : errno;
    }

  private:
    std::filesystem::path at_;
    std::string why_not_;
};

// An ext4 file system in an image file, on a loop device, mounted at `at` (`options` for
// mount -o). commit=N keeps the file system from writing its own journal on a timer, so that
// what is on the device came from the program's syncs.
class LoopMount {
  public:
    LoopMount(const std::filesystem::path& image, const std::filesystem::path& at,
              const std::string& options, const std::string& size = "")
        : at_(at) {
        why_not_ = mounting_refused();
        if (!why_not_.empty()) return;
        std::filesystem::create_directories(at);
        if (!size.empty()) {
            const CommandRun made =
                run_host_command("truncate -s " + size + " '" + image.string() +
                                 "' && mkfs.ext4 -q -F '" + image.string() + "' 2>&1");
            if (made.status != 0) {
                why_not_ = "cannot make an ext4 image here: " + made.out;
                return;
            }
        }
        const CommandRun loop =
            run_host_command("losetup --find --show '" + image.string() + "' 2>&1");
        if (loop.status != 0 || loop.out.rfind("/dev/", 0) != 0) {
            why_not_ = "cannot set up a loop device here: " + loop.out;
            return;
        }
        device_ = loop.out.substr(0, loop.out.find('\n'));
        const CommandRun mounted = run_host_command("mount -o '" + options + "' '" + device_ +
                                                    "' '" + at.string() + "' 2>&1");
        if (mounted.status != 0) {
            why_not_ = "cannot mount a loop device here: " + mounted.out;
            run_host_command("losetup -d '" + device_ + "'");
            device_.clear();
        }
    }
    ~LoopMount() {
        if (!why_not_.empty()) return;
        run_host_command("umount '" + at_.string() + "' 2>/dev/null || umount -l '" + at_.string() +
                         "'");
        run_host_command("losetup -d '" + device_ + "' 2>/dev/null");
    }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    const std::string& why_not() const { return why_not_; }

  private:
    std::filesystem::path at_;
    std::string device_;
    std::string why_not_;
};

}  // namespace wf
