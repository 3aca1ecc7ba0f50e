/*
 * Checks how paths on a drive are opened on the host, using a temporary drive with real
 * directories, files and links. The first test runs one table of paths through both openers and
 * compares error numbers. The second resolves DOS paths to a directory and a name in it, and
 * checks that doing so for a new file also takes the drive locks.
 */
#include "dos/drive_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "dos/dos_path.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

// Links that stay inside the drive are followed, every way out is refused, by openat2 and by the
// component walk alike.
TEST(OpenBeneathTest, FollowsLinksInsideAndRefusesEveryWayOut) {
    TestDrive drive;
    namespace fs = std::filesystem;
    fs::create_directories(drive.host("IN/SUB"));
    write_host_file(drive.host("IN/SUB/F.TXT").string(), "inside");
    // SECRET exists just above the drive's root, so a path that got out would open it; EACCES
    // therefore shows a refusal, not a missing file.
    write_host_file((drive.root().parent_path() / "SECRET").string(), "outside");
    fs::create_directory_symlink("IN/SUB", drive.host("REL"));
    fs::create_directory_symlink(drive.host("IN"), drive.host("ABS"));
    // From IN, the first .. is the drive's root and the second its parent, where SECRET lies.
    fs::create_symlink("../../SECRET", drive.host("IN/UP"));
    fs::create_symlink(drive.root().parent_path() / "SECRET", drive.host("IN/OUT"));
    fs::create_symlink("SUB/F.TXT", drive.host("IN/FILELINK"));
    struct Case {
        const char* path;
        int flags;
        int error;  // 0: opens
    } cases[] = {
        {"IN/SUB/F.TXT", O_RDONLY, 0},
        {"REL/F.TXT", O_RDONLY, 0},
        {"ABS/SUB/F.TXT", O_RDONLY, 0},
        {"IN/FILELINK", O_RDONLY, 0},
        {"IN/FILELINK", O_RDONLY | O_NOFOLLOW, ELOOP},
        {"IN/SUB/../SUB/F.TXT", O_RDONLY, 0},
        {"IN/UP", O_RDONLY, EACCES},
        {"IN/OUT", O_RDONLY, EACCES},
        {"../SECRET", O_RDONLY, EACCES},
        {"IN/../../SECRET", O_RDONLY, EACCES},
        {"", O_RDONLY | O_DIRECTORY, 0},
    };
    for (bool walk : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (walk ? " (walk)" : " (openat2)"));
            UniqueFd fd(walk ? open_beneath_by_walk(2, c.path, c.flags)
                             : open_beneath(2, c.path, c.flags));
            EXPECT_EQ(fd.valid() ? 0 : errno, c.error);
        }
    }
}

TEST(OpenDriveEntryTest, NamesTheEntryInItsDirectoryAndNeverChangesDriveA) {
    TestDrive drive;
    std::filesystem::create_directory(drive.host("APP"));
    DriveEntry entry;
    // app is found as APP, and NEW.TXT need not exist: the entry says where the file would go.
    ASSERT_EQ(open_drive_entry("C:\\app\\NEW.TXT", entry, true), 0);
    EXPECT_EQ(entry.name, "NEW.TXT");
    EXPECT_EQ(entry.relative, "APP/NEW.TXT");
    EXPECT_TRUE(entry.directory.valid());
    EXPECT_TRUE(drives_locked());
    EXPECT_EQ(open_drive_entry("A:\\INSTALL.001", entry, true), EROFS);
    EXPECT_EQ(open_drive_entry("C:\\", entry, true), EEXIST);
}

}  // namespace
}  // namespace wf
