/*
 * Compares the reported free space with statvfs on the same directory, and the boot drive with
 * settings changed during the test.
 */
#include "dos/drives.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>

#include "platform/machine_probes.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

TEST(DrivesTest, FreeBytesOfTheMappedDirectoryHeldToThirtyTwoBits) {
    ScopedTestDrive drive;
    struct statvfs fs;
    ASSERT_EQ(statvfs(drive.host().c_str(), &fs), 0);
    unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    EXPECT_EQ(disk_free_bytes(3), static_cast<int32_t>(std::min(bytes, 2147483647ULL)));
    EXPECT_EQ(disk_free_bytes(4), 0);  // D: is not mapped
    EXPECT_EQ(disk_free_bytes(0), 0);  // no drive number 0
    // 27 would be index 26, one past Z.
    EXPECT_EQ(disk_free_bytes(27), 0);
}

TEST(DrivesTest, BootDriveFollowsTheMachineSettings) {
    EXPECT_EQ(boot_drive(), 2);
    MachineSettings settings;
    settings.boot = 3;
    set_machine_settings(settings);
    EXPECT_EQ(boot_drive(), 3);
    // The settings outlive this test, so the defaults are put back for the tests that follow.
    set_machine_settings(MachineSettings{});
}

}  // namespace
}  // namespace wf
