/*
 * Tests DOS path translation, current directories, the drive map and path splitting against real
 * host directories. The fixture lays out a small tree with links on the test drive; its tests
 * compare resolved paths with the host's own spelling, and some change the tree and resolve again.
 * The drive map is shared state rather than an object passed in, so a test that remaps drives has
 * to put back what it still needs.
 */
#include "dos/dos_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "dos/files.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

class DosPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drive.write("App/Data.txt", "data");
        std::filesystem::create_directories(drive.host("Empty"));
        // "/" lies outside the drive, so paths through this link must fail; the next link is
        // relative and stays inside. The third points inside the drive at a name that does not
        // exist, and is refused as well.
        std::filesystem::create_symlink("/", drive.host("Out"));
        std::filesystem::create_symlink("App", drive.host("In"));
        std::filesystem::create_symlink(drive.host("missing"), drive.host("Dangling"));
    }
    ScopedTestDrive drive;
};

TEST_F(DosPathTest, MapsPathsWithinTheDrive) {
    struct Case {
        const char* dos;
        const char* host;  // below the drive; nullptr: the error below
        int error;
    };
    // In the third case App is found and New is not, so New and File.TXT keep the spelling asked
    // for. In "C:\APP\..\..\X" the first ".." reaches the root and the second would leave it,
    // hence EACCES.
    const Case cases[] = {
        {"C:\\APP\\DATA.TXT", "App/Data.txt", 0},
        {"c:/app/data.txt", "App/Data.txt", 0},
        {"C:\\App\\New\\File.TXT", "App/New/File.TXT", 0},
        {"\\app", "App", 0},
        {"APP\\..\\APP\\.\\DATA.TXT", "App/Data.txt", 0},
        {"C:\\\\APP\\\\\\DATA.TXT", "App/Data.txt", 0},
        {"C:DATA.TXT", "DATA.TXT", 0},
        {"/etc/passwd", "etc/passwd", 0},  // a rooted path means the drive's root
        {"C:\\IN\\DATA.TXT", "App/Data.txt", 0},
        {"C:\\", "", 0},
        {"C:\\..", nullptr, EACCES},
        {"C:\\APP\\..\\..\\X", nullptr, EACCES},
        {"C:\\OUT\\ETC\\PASSWD", nullptr, EACCES},
        {"C:\\OUT", nullptr, EACCES},
        {"C:\\DANGLING", nullptr, EACCES},
        {"C:\\Out\\etc\\passwd", nullptr, EACCES},  // the links in their own spelling
        {"C:\\Dangling", nullptr, EACCES},
        {"C:\\In\\Data.txt", "App/Data.txt", 0},
        {"D:\\X", nullptr, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        // The marker shows that a refused path leaves the output string as it was.
        std::string host = "unchanged";
        int error = resolve_dos_path(c.dos, host);
        if (c.host == nullptr) {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(host, "unchanged");
        } else {
            ASSERT_EQ(error, 0);
            std::string expected = *c.host ? drive.host(c.host) : drive.host();
            EXPECT_EQ(host, expected);
        }
    }
}

TEST_F(DosPathTest, CurrentDirectoryPerDrive) {
    EXPECT_EQ(get_current_directory(), "C:\\");
    ASSERT_EQ(change_directory("app"), 0);
    EXPECT_EQ(get_current_directory(), "C:\\App");  // the host's spelling
    std::string host;
    ASSERT_EQ(resolve_dos_path("data.txt", host), 0);
    EXPECT_EQ(host, drive.host("App/Data.txt"));
    // Drive-relative: from C:\App, ".." goes to the root, and EMPTY is then matched to Empty.
    ASSERT_EQ(resolve_dos_path("C:..\\EMPTY", host), 0);
    EXPECT_EQ(host, drive.host("Empty"));

    // A missing directory, a plain file and a step above the root each fail and leave C:\App
    // current.
    EXPECT_EQ(change_directory("C:\\NOWHERE"), -1);
    EXPECT_EQ(change_directory("C:\\APP\\DATA.TXT"), -1);
    EXPECT_EQ(change_directory("..\\.."), -1);
    EXPECT_EQ(get_current_directory(), "C:\\App");

    // Another drive keeps its own current directory, and changing it leaves the current drive.
    ScopedTestDrive other_scope(3);  // remaps: only D: is left
    // The new scope dropped C:, so it is mapped again to the same tree and its current directory
    // is set anew.
    ASSERT_EQ(map_drive(2, drive.host()), 0);
    ASSERT_EQ(change_directory("C:\\APP"), 0);
    EXPECT_EQ(current_drive(), 3);
    EXPECT_EQ(get_current_directory(), "D:\\");
    EXPECT_EQ(get_current_directory(2), "C:\\App");
    EXPECT_EQ(select_drive(2), 0);
    EXPECT_EQ(select_drive(7), -1);
    EXPECT_EQ(current_drive(), 2);
    EXPECT_FALSE(drive_exists(7));
    EXPECT_TRUE(drive_exists(3));
}

TEST_F(DosPathTest, DosNamesAreUtf8OnTheHost) {
    // New components get the UTF-8 of their code page 437 characters.
    std::string host;
    // In code page 437, 0x9A is Ü and 0x81 is ü. A hex escape runs on through every hex digit
    // after it, so the letter that follows one in these literals must lie outside A to F.
    ASSERT_EQ(resolve_dos_path("C:\\M\x9aLL\\F\x81R.TXT", host), 0);
    EXPECT_EQ(host, drive.host("MÜLL/FüR.TXT"));
    // Existing UTF-8 names are matched through the conversion, in either case.
    std::filesystem::create_directories(drive.host("Müll/Grün"));
    ASSERT_EQ(resolve_dos_path("C:\\M\x9aLL\\GR\x9aN", host), 0);
    EXPECT_EQ(host, drive.host("Müll/Grün"));
    ASSERT_EQ(change_directory("C:\\m\x81ll\\gr\x81n"), 0);
    EXPECT_EQ(get_current_directory(), "C:\\M\x81ll\\Gr\x81n");  // the host's spelling, in DOS
    ASSERT_EQ(resolve_dos_path("..\\DATA.TXT", host), 0);
    EXPECT_EQ(host, drive.host("Müll/DATA.TXT"));
    // A name that is not UTF-8 (made by an older run) is still found by its bytes.
    std::filesystem::create_directories(drive.host("OLD\x9a"));
    // The byte 0x9A alone is not valid UTF-8. Asking with 0x81, the other case of the same code
    // page 437 letter, still finds the directory.
    ASSERT_EQ(resolve_dos_path("C:\\old\x81\\X", host), 0);
    EXPECT_EQ(host, drive.host("OLD\x9a/X"));
    FindResult found;
    ASSERT_EQ(find_first("C:\\M\x9aLL\\*.*", kAttrDirectory, found), 0);
    EXPECT_EQ(found.name, "Gr\x81n");
}

TEST_F(DosPathTest, DriveCreatedOnFirstUse) {
    std::string root = drive.host("data/wrenfold/drive_c");
    map_drive_created_on_use(4, root);
    EXPECT_TRUE(drive_exists(4));
    EXPECT_FALSE(std::filesystem::exists(root));
    std::string host;
    // Resolving makes the root with its missing parents, while mapping alone made nothing.
    ASSERT_EQ(resolve_dos_path("E:\\SETUP", host), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(host, root + "/SETUP");
}

TEST_F(DosPathTest, LinkPutInPlaceOfAResolvedDirectoryIsChecked) {
    std::string host;
    // Both spellings are resolved beforehand, so that anything kept from these look-ups is in
    // place when the directory turns into a link to "/".
    ASSERT_EQ(resolve_dos_path("C:\\EMPTY\\ETC", host), 0);
    ASSERT_EQ(resolve_dos_path("C:\\Empty\\etc", host), 0);
    std::filesystem::remove(drive.host("Empty"));
    std::filesystem::create_symlink("/", drive.host("Empty"));
    EXPECT_EQ(resolve_dos_path("C:\\EMPTY\\ETC", host), EACCES);
    EXPECT_EQ(resolve_dos_path("C:\\Empty\\etc", host), EACCES);
    // The value comes from the second successful call; the two refused ones did not touch it.
    EXPECT_EQ(host, drive.host("Empty/etc"));
}

TEST_F(DosPathTest, KeptListingsFollowTheDirectory) {
    std::string host;
    ASSERT_EQ(resolve_dos_path("C:\\APP\\NOTES.TXT", host), 0);
    EXPECT_EQ(host, drive.host("App/NOTES.TXT"));
    // Entries this layer creates are found in any letter case.
    File file;
    ASSERT_EQ(file.open("C:\\APP\\Made.Txt", FileMode::Write, Translation::Binary), 0);
    ASSERT_EQ(make_directory("C:\\APP\\SubDir"), 0);
    ASSERT_EQ(resolve_dos_path("c:\\app\\MADE.TXT", host), 0);
    EXPECT_EQ(host, drive.host("App/Made.Txt"));
    ASSERT_EQ(resolve_dos_path("c:\\app\\SUBDIR", host), 0);
    EXPECT_EQ(host, drive.host("App/SubDir"));
    // Entries made or removed by others are seen once the directory's time stamps move.
    drive.write("App/notes.txt", "by another program");
    // A fixed time far in the past differs from the stamp of a directory just written, so the
    // change shows even when the file system's clock steps are coarse.
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, drive.host("App").c_str(), times, 0);
    ASSERT_EQ(resolve_dos_path("C:\\APP\\NOTES.TXT", host), 0);
    EXPECT_EQ(host, drive.host("App/notes.txt"));
    // Removing the file moves the directory's modification time from the fixed value to the
    // present, so no second utimensat call is needed.
    std::filesystem::remove(drive.host("App/Made.Txt"));
    ASSERT_EQ(resolve_dos_path("C:\\APP\\MADE.TXT", host), 0);
    EXPECT_EQ(host, drive.host("App/MADE.TXT"));
}

TEST(DosPathMapTest, MappingRefusesWhatIsNoDirectory) {
    ScopedTestDrive drive;
    drive.write("file", "x");
    EXPECT_EQ(map_drive(3, drive.host("file")), ENOTDIR);
    EXPECT_EQ(map_drive(3, drive.host("missing")), ENOENT);
    // Indexes run from 0 to 25, so 26 is the first one past Z.
    EXPECT_EQ(map_drive(26, drive.host()), EINVAL);
    EXPECT_FALSE(drive_exists(3));
}

TEST(DosPathMapTest, DistributionDiskFoundInListedDirectories) {
    ScopedTestDrive drive;
    drive.write("disk1/install.001", "1");
    drive.write("disk2/INSTALL.002", "2");
    ASSERT_EQ(map_drive(0, drive.host("disk1")), 0);
    set_disk_directories({drive.host("disk1"), drive.host("disk2")});

    EXPECT_TRUE(switch_distribution_disk("INSTALL.001"));
    EXPECT_EQ(drive_host_directory(0), drive.host("disk1"));
    EXPECT_TRUE(switch_distribution_disk("INSTALL.002"));
    EXPECT_EQ(drive_host_directory(0), drive.host("disk2"));
    EXPECT_FALSE(switch_distribution_disk("INSTALL.003"));
    EXPECT_EQ(drive_host_directory(0), drive.host("disk2"));
    // The disk in use is looked at first: a medium swapped behind it counts.
    drive.write("disk2/INSTALL.001", "again");
    // disk1 is listed first and holds install.001 too, yet disk2 is in use and wins. The name may
    // also carry its drive prefix.
    EXPECT_TRUE(switch_distribution_disk("A:\\INSTALL.001"));
    EXPECT_EQ(drive_host_directory(0), drive.host("disk2"));
}

TEST(SplitDosPathTest, Parts) {
    struct Case {
        const char* path;
        DosPathParts parts;
    };
    // Only the last dot starts an extension, so FILE.TAR.GZ gives FILE.TAR and .GZ. A dot in a
    // directory does not count, and ".." is all name.
    const Case cases[] = {
        {"A:\\WRENFOLD.EXE", {"A:", "\\", "WRENFOLD", ".EXE"}},
        {"C:\\APP\\SUB\\READ.ME", {"C:", "\\APP\\SUB\\", "READ", ".ME"}},
        {"C:NAME", {"C:", "", "NAME", ""}},
        {"DIR/FILE.TAR.GZ", {"", "DIR/", "FILE.TAR", ".GZ"}},
        {"\\V1.0\\SETUP", {"", "\\V1.0\\", "SETUP", ""}},
        {"..", {"", "", "..", ""}},
        {"", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DosPathParts parts = split_dos_path(c.path);
        EXPECT_EQ(parts.drive, c.parts.drive);
        EXPECT_EQ(parts.directory, c.parts.directory);
        EXPECT_EQ(parts.name, c.parts.name);
        EXPECT_EQ(parts.extension, c.parts.extension);
    }
}

}  // namespace
}  // namespace wf
