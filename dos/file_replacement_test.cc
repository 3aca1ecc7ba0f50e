#include "dos/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos/dos_path.h"
#include "tests/support/host_files.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// The old file stays whole until the new one is; an abandoned one leaves no trace.
TEST(FileReplacementTest, TheOldFileStaysUntilTheNewOneIsWhole) {
    TestDrive drive;
    write_host_file(drive.host("App.Exe").string(), "old");
    fs::permissions(drive.host("App.Exe"), fs::perms(0550));
    {
        FileReplacement replacement;
        ASSERT_EQ(replacement.begin("C:\\APP.EXE", true, Translation::Binary), 0);
        replacement.file().write("new, half");
        EXPECT_EQ(read_host_file(drive.host("App.Exe").string()), "old");
        ASSERT_EQ(host_names_in(drive.root()).size(), 2u);
    }  // abandoned
    EXPECT_EQ(host_names_in(drive.root()), std::vector<std::string>{"App.Exe"});

    FileReplacement replacement;
    ASSERT_EQ(replacement.begin("C:\\APP.EXE", true, Translation::Text), 0);
    replacement.file().write("new\n");
    ASSERT_EQ(replacement.commit(), 0);
    EXPECT_EQ(read_host_file(drive.host("App.Exe").string()), "new\r\n");
    // The replaced file's permission bits, made writable for the owner.
    EXPECT_EQ(fs::status(drive.host("App.Exe")).permissions(), fs::perms(0750));
    EXPECT_EQ(host_names_in(drive.root()), std::vector<std::string>{"App.Exe"});
    FileStatus status;
    EXPECT_EQ(file_status("C:\\app.exe", status), 0);
}

// A link at the target is replaced itself unless followed; the file outside is never written.
TEST(FileReplacementTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    TestDrive drive;
    fs::path outside = drive.root().parent_path() / "outside";
    write_host_file(outside.string(), "keep");
    write_host_file(drive.host("inner").string(), "inner");
    fs::create_symlink(outside, drive.host("OUT"));
    fs::create_symlink("inner", drive.host("IN"));
    for (bool follow : {false, true}) {
        FileReplacement replacement;
        ASSERT_EQ(replacement.begin("C:\\OUT", follow, Translation::Binary), follow ? EACCES : 0);
    }
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin("C:\\OUT", false, Translation::Binary), 0);
    replacement.file().write("member");
    ASSERT_EQ(replacement.commit(), 0);
    EXPECT_FALSE(fs::is_symlink(drive.host("OUT")));
    EXPECT_EQ(read_host_file(outside.string()), "keep");

    FileReplacement through;
    ASSERT_EQ(through.begin("C:\\IN", true, Translation::Binary), 0);
    through.file().write("copied");
    ASSERT_EQ(through.commit(), 0);
    EXPECT_TRUE(fs::is_symlink(drive.host("IN")));
    EXPECT_EQ(read_host_file(drive.host("inner").string()), "copied");
}

// A directory made by the run takes new files without a look-up, and stays the directory that
// was made even when a link to outside takes its name: looked up again for each file, the link
// is refused; held open from one file to the next, the files go on into the directory made.
TEST(FileReplacementTest, NewFilesGoIntoTheDirectoryMadeAndNowhereElse) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held open" : "opened for each file");
        TestDrive drive;
        ResolvedDirectory made;
        ASSERT_EQ(make_directory("C:\\NEW", made), 0);
        DirectoryCache cache;
        auto begin = [&](FileReplacement& output, const char* name, Translation translation) {
            return held ? output.begin_new(cache, made, name, translation)
                        : output.begin_new(made, name, translation);
        };
        FileReplacement first;
        ASSERT_EQ(begin(first, "A.TXT", Translation::Text), 0);
        first.file().write("a\n");
        ASSERT_EQ(first.commit(), 0);
        EXPECT_EQ(read_host_file(drive.host("NEW/A.TXT").string()), "a\r\n");
        FileStatus status;
        EXPECT_EQ(file_status("C:\\new\\a.txt", status), 0);

        fs::path outside = drive.root().parent_path() / "elsewhere";
        fs::create_directory(outside);
        fs::rename(drive.host("NEW"), drive.host("MOVED"));
        fs::create_directory_symlink(outside, drive.host("NEW"));
        FileReplacement second;
        int error = begin(second, "B.TXT", Translation::Binary);
        if (error == 0) {
            second.file().write("b");
            error = second.commit();
        }
        EXPECT_TRUE(fs::is_empty(outside));
        if (held) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(read_host_file(drive.host("MOVED/B.TXT").string()), "b");
        }
        for (const char* name : {"", ".", "..", "X/Y"})
            EXPECT_EQ(begin(second, name, Translation::Binary), EINVAL) << name;
        fs::remove_all(outside);
    }
}

// A new file has no name until it is whole: nothing shows in its directory while it is written,
// an abandoned one leaves nothing, and what another process put under its name meanwhile is
// replaced whole. Both ways of giving it its name (by descriptor, through /proc) alike.
TEST(FileReplacementTest, ANewFileHasNoNameUntilItIsWhole) {
    for (bool through_proc : {false, true}) {
        SCOPED_TRACE(through_proc ? "through /proc" : "by descriptor");
        link_new_files_through_proc_for_tests(through_proc);
        TestDrive drive;
        ResolvedDirectory made;
        ASSERT_EQ(make_directory("C:\\NEW", made), 0);
        {
            FileReplacement abandoned;
            ASSERT_EQ(abandoned.begin_new(made, "A.TXT", Translation::Binary), 0);
            abandoned.file().write("half");
            EXPECT_TRUE(fs::is_empty(drive.host("NEW")));
        }
        EXPECT_TRUE(fs::is_empty(drive.host("NEW")));

        FileReplacement whole;
        ASSERT_EQ(whole.begin_new(made, "A.TXT", Translation::Binary), 0);
        whole.file().write("whole");
        ASSERT_EQ(whole.file().set_dos_time(0x5A21, 0x6000), 0);
        EXPECT_TRUE(fs::is_empty(drive.host("NEW")));
        ASSERT_EQ(whole.commit(), 0);
        EXPECT_EQ(host_names_in(drive.host("NEW")), std::vector<std::string>{"A.TXT"});
        EXPECT_EQ(read_host_file(drive.host("NEW/A.TXT").string()), "whole");
        uint16_t date = 0, time = 0;
        EXPECT_EQ(get_file_time("C:\\NEW\\A.TXT", date, time), 0);
        EXPECT_EQ(date, 0x5A21);
        EXPECT_EQ(time, 0x6000);

        FileReplacement late;
        ASSERT_EQ(late.begin_new(made, "B.TXT", Translation::Binary), 0);
        late.file().write("ours");
        write_host_file(drive.host("NEW/B.TXT").string(), "theirs");
        EXPECT_EQ(late.commit(), 0);
        EXPECT_EQ(read_host_file(drive.host("NEW/B.TXT").string()), "ours");
        EXPECT_EQ(host_names_in(drive.host("NEW")), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    }
    link_new_files_through_proc_for_tests(false);
}

// Where the file system has no unnamed files, a new file is written under a temporary name and
// renamed: the same file in the end, and no temporary name left.
TEST(FileReplacementTest, WithoutUnnamedFilesANewFileGoesThroughATemporaryName) {
    refuse_unnamed_files_for_tests(true);
    TestDrive drive;
    ResolvedDirectory made;
    ASSERT_EQ(make_directory("C:\\NEW", made), 0);
    FileReplacement output;
    ASSERT_EQ(output.begin_new(made, "A.TXT", Translation::Binary), 0);
    EXPECT_FALSE(output.unnamed());
    output.file().write("a");
    std::vector<std::string> names = host_names_in(drive.host("NEW"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(is_replacement_temporary_name(names[0])) << names[0];
    ASSERT_EQ(output.commit(), 0);
    EXPECT_EQ(host_names_in(drive.host("NEW")), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(read_host_file(drive.host("NEW/A.TXT").string()), "a");
    refuse_unnamed_files_for_tests(false);
}

// Files that look like temporary files of a killed run are not the next run's to remove (the
// undo of the run whose journal names them removes them).
TEST(FileReplacementTest, FilesNamedLikeTemporaryFilesStayWhereTheRunWrites) {
    TestDrive drive;
    for (const char* name : {"~WF1A2B3.TMP", "~WF00000.TMP", "~WFXYZ00.TMP", "~WF12345.TXT"})
        write_host_file(drive.host(name).string(), "left");
    fs::create_directory(drive.host("~WFABCDE.TMP"));
    EXPECT_TRUE(is_replacement_temporary_name("~WF1A2B3.TMP"));
    EXPECT_FALSE(is_replacement_temporary_name("~wf1a2b3.tmp"));
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin("C:\\NEW.DAT", true, Translation::Binary), 0);
    ASSERT_EQ(replacement.commit(), 0);
    EXPECT_EQ(host_names_in(drive.root()),
              (std::vector<std::string>{"NEW.DAT", "~WF00000.TMP", "~WF12345.TXT", "~WF1A2B3.TMP",
                                        "~WFABCDE.TMP", "~WFXYZ00.TMP"}));
}

}  // namespace
}  // namespace wf
