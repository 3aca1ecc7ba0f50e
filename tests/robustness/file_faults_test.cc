// Files and directories that fail the installer: an unreadable source, a destination it may
// not write, and a distribution disk that disappears between two modules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/directories.h"
#include "engine/file_transfer.h"
#include "script/fatal_error_testing.h"
#include "tests/support/test_drive.h"
#include "tests/term/term_harness.h"
#include "unzip/memory_streams.h"
#include "unzip/test_archive.h"
#include "unzip/zip_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Checks that file failures reach the caller as their own error codes, or as a question that can
// be asked again. The first test sets up host files with permissions removed and calls the engine
// directly in a forked child, which reports through its exit status because expectations recorded
// there would not reach the parent. The second drives the whole program in a terminal and renames
// its disk directories while it waits at the prompt for the next disk.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs body in a forked child without the powers of root (permissions bind root only when it
// gives them up); the child's exit status, 0 when every check held.
template <typename Body>
int as_plain_user(const fs::path& tree, Body body) {
    // The walk goes up from the tree and opens each directory whose full path contains "wf-". For
    // /tmp/wf-x/c that is c and wf-x, while /tmp keeps its mode.
    if (geteuid() == 0) {
        // The user "nobody" must reach the test's directories.
        for (fs::path p = tree; p != p.root_path(); p = p.parent_path())
            if (p.string().find("wf-") != std::string::npos) chmod(p.c_str(), 0777);
    }
    pid_t child = fork();
    if (child == 0) {
        // The group must change first, because after setuid the process no longer has the right to
        // change it. Status 100 cannot be mistaken for a set of failed checks, whose five bits add
        // up to 31 at most.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        // Ending with _exit keeps the child from returning into the test framework and from
        // flushing output buffers copied from the parent.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A crash stays distinct from failed checks too: SIGSEGV, signal 11, gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FileFaults, UnreadableSourcesAndUnwritableDestinationsFailWithTheirCodes) {
    TestDrive drive;
    write_file(drive.disk("SECRET.TXT"), "secret");
    write_file(drive.disk("SRC.TXT"), "source");
    testing::TestArchive archive;
    archive.members.push_back(testing::TestMember{.name = "IN.TXT", .data = "inside"});
    write_file(drive.disk("T.ZIP"), archive.build());
    for (const char* directory : {"RO", "RO/SUB", "OPEN"})
        fs::create_directory(drive.host(directory));
    for (const fs::path& p : {drive.root(), drive.disk(""), drive.host("OPEN")})
        chmod(p.c_str(), 0777);
    // Permissions go last, since SECRET.TXT had to be written and RO/SUB created while their
    // directories were still writable.
    chmod(drive.disk("SECRET.TXT").c_str(), 0);
    chmod(drive.host("RO").c_str(), 0555);
    chmod(drive.host("RO/SUB").c_str(), 0555);

    // Each check is one bit of the child's status.
    const int status = as_plain_user(drive.root(), [] {
        // A status of 9, for example, means that checks 1 and 8 failed: the unreadable source and
        // the archive.
        int failed = 0;
        if (copy_file("A:\\SECRET.TXT", "C:\\OPEN\\S.TXT", 0) != kCopySourceFailed) failed |= 1;
        if (copy_file("A:\\SRC.TXT", "C:\\RO\\X.TXT", 0) != kCopyTargetFailed) failed |= 2;
        // The extraction below names no destination, so it works in the current directory, which
        // this makes the read-only RO\SUB.
        if (select_drive(2) != 0 || change_directory("C:\\RO\\SUB") != 0) failed |= 4;
        RecordingOutput output;
        if (extract_archive("A:\\T.ZIP", OverwritePolicy::Replace, output) !=
                ZipResult::output_error ||
            output.printed.find("in.txt:  cannot create") == std::string::npos)
            failed |= 8;
        EntryList<DestinationEntry> list;
        DestinationEntry entry;
        entry.label = "APP";
        entry.path = "C:\\RO\\NEW\\";
        entry_list_append(entry, list);
        if (fatal_code_of([&] { build_directories(list); }) != 7) failed |= 16;
        return failed;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(drive.host("OPEN/S.TXT")));
    EXPECT_TRUE(fs::is_empty(drive.host("RO/SUB")));
    // Deleting entries needs write permission on their directory, so a user other than root could
    // not remove the tree without this.
    chmod(drive.host("RO/SUB").c_str(), 0755);
    chmod(drive.host("RO").c_str(), 0755);
}

std::string fixture(const std::string& relative) {
    return std::string(WF_TEST_DATA) + "/" + relative;
}

TEST(FileFaults, DiskDirectoryVanishingBetweenModulesIsAskedForAgain) {
    TestDrive drive;
    const fs::path work = drive.root().parent_path();
    for (const char* disk : {"disk1", "disk2"})
        fs::copy(fixture(std::string("ui/two_disks/") + disk), work / disk);
    term::Terminal t;
    ASSERT_TRUE(t.start({"--drive", "C=" + drive.root().string(), (work / "disk1").string(),
                         (work / "disk2").string()}));
    ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
    t.send_key("CtrlEnter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Please insert Disk 2 and press Enter...")) << t.screen_text();
    // Both disk directories go away, the one in use and the next one.
    fs::rename(work / "disk1", work / "gone1");
    fs::rename(work / "disk2", work / "gone2");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Incorrect disk or file not found.")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Please insert Disk 2 and press Enter...")) << t.screen_text();
    // Only disk2 comes back; disk1 stays renamed, so the run has to finish without it.
    fs::rename(work / "gone2", work / "disk2");
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
    EXPECT_TRUE(fs::exists(drive.host("APP/ONE.TXT")));
    EXPECT_TRUE(fs::exists(drive.host("APP/TWO.TXT")));
}

}  // namespace
}  // namespace wf
