/*
 * Checks directory creation on a temporary drive at three levels: make_path alone, the dir_exists
 * and file_exists checks, and build_directories over whole destination lists. Results are compared
 * with the host's directories, and fatal errors are caught so that their codes can be tested.
 */
#include "engine/directories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "script/fatal_error_testing.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

TEST(MakePath, CreatesEveryMissingLevelAndAcceptsExistingOnes) {
    TestDrive drive;
    EXPECT_EQ(make_path("C:\\A\\B\\C"), 0);
    EXPECT_TRUE(fs::is_directory(drive.host("A/B/C")));
    // Existing levels report EEXIST, which counts as created; the final backslash is dropped
    // before the walk.
    EXPECT_EQ(make_path("C:\\A\\B\\C\\"), 0);  // all there already
    EXPECT_EQ(make_path("c:\\a\\b\\D\\"), 0);  // existing levels found without regard to case
    EXPECT_TRUE(fs::is_directory(drive.host("A/B/D")));
    EXPECT_EQ(make_path("C:\\"), 0);
    EXPECT_EQ(make_path("C:"), 0);
}

TEST(MakePath, RefusesOverLongPathsAndPathsLeavingTheDrive) {
    TestDrive drive;
    std::string path = "C:\\" + std::string(65, 'X');  // 68 characters
    EXPECT_EQ(make_path(path), 0);
    // With 69 characters make_path returns before its loop, so not even a first level is made.
    EXPECT_NE(make_path(path + "Y"), 0);
    EXPECT_FALSE(fs::exists(drive.host(std::string(65, 'X') + "Y")));

    for (const char* escape : {"C:\\..\\OUTSIDE", "C:\\A\\..\\..\\OUTSIDE"}) {
        // The return value is not tested because a refused level (EACCES) counts as created and
        // can still end in 0. What matters is that no directory is there afterwards.
        make_path(escape);
        EXPECT_EQ(dir_exists(escape), 0) << escape;
    }
    EXPECT_FALSE(fs::exists(drive.root().parent_path() / "OUTSIDE"));
}

TEST(FileChecks, DirectoriesHiddenFilesAndWildcards) {
    TestDrive drive;
    fs::create_directories(drive.host("APP"));
    std::ofstream(drive.host("AUTOEXEC.BAT")) << "x";
    std::ofstream(drive.host(".HIDDEN")) << "x";

    EXPECT_EQ(dir_exists("C:\\APP"), 1);
    EXPECT_EQ(dir_exists("c:\\app\\"), 1);
    EXPECT_EQ(dir_exists("C:"), 1);
    EXPECT_EQ(dir_exists("C:\\"), 1);
    EXPECT_EQ(dir_exists("C:\\AUTOEXEC.BAT"), 0);
    EXPECT_EQ(dir_exists("C:\\NONE"), 0);

    // file_exists accepts a directory as well, so only dir_exists can tell whether a name is
    // usable as a destination.
    EXPECT_EQ(file_exists("C:\\APP"), 1);
    EXPECT_EQ(file_exists("C:\\.HIDDEN"), 1);
    EXPECT_EQ(file_exists("C:\\*.BAT"), 1);
    EXPECT_EQ(file_exists("C:\\*.SYS"), 0);
    EXPECT_EQ(file_exists("C:\\NONE.TXT"), 0);
}

// The path needs its final backslash, since build_directories puts the subdirectory's name
// directly after it.
DestinationEntry destination(const std::string& path, OptionMode mode,
                             std::initializer_list<const char*> subdirs) {
    DestinationEntry entry;
    entry.label = "APP";
    entry.caption = "App";
    entry.path = path;
    entry.option_mode = mode;
    for (const char* name : subdirs) entry_list_append(SubdirItem{name}, entry.subdirectories);
    return entry;
}

TEST(BuildDirectories, InstalledEntriesWithTheirSubdirectories) {
    TestDrive drive;
    EntryList<DestinationEntry> list;
    // DOCS\EN names two levels at once; make_path creates DOCS on the way.
    entry_list_append(destination("C:\\APP\\", OptionMode::Install, {"DATA", "DOCS\\EN"}), list);
    entry_list_append(destination("C:\\", OptionMode::AttachInstall, {"BIN"}), list);
    entry_list_append(destination("C:\\EXTRA\\", OptionMode::Option, {"X"}), list);
    entry_list_append(destination("C:\\FONTS\\", OptionMode::Attach, {}), list);
    EXPECT_EQ(fatal_code_of([&] { build_directories(list); }), 0);
    EXPECT_TRUE(fs::is_directory(drive.host("APP/DATA")));
    EXPECT_TRUE(fs::is_directory(drive.host("APP/DOCS/EN")));
    EXPECT_TRUE(fs::is_directory(drive.host("BIN")));
    EXPECT_FALSE(fs::exists(drive.host("EXTRA")));
    EXPECT_FALSE(fs::exists(drive.host("FONTS")));
    // A second pass over the same list finds everything there.
    EXPECT_EQ(fatal_code_of([&] { build_directories(list); }), 0);
}

TEST(BuildDirectories, FailuresEndTheRunWithTheirCodes) {
    TestDrive drive;
    std::ofstream(drive.host("TAKEN")) << "a file where the directory should be";
    const std::string sixty = "C:\\" + std::string(56, 'P') + "\\";  // 60 characters

    struct Case {
        DestinationEntry entry;
        int code;
    };
    // The limit is 65 for path and name together: 60 + 5 passes, 60 + 6 ends with 26. For TAKEN
    // the creation meets an existing file, which counts as created until dir_exists finds no
    // directory. In the last case C:\OK itself can be made and only its subdirectory fails.
    const Case cases[] = {
        {destination(sixty, OptionMode::Install, {"ABCDE"}), 0},
        {destination(sixty, OptionMode::Install, {"ABCDEF"}), 26},
        {destination("C:\\TAKEN\\", OptionMode::Install, {}), 7},
        {destination("C:\\OK\\", OptionMode::Install, {"..\\..\\ESCAPE"}), 7},
    };
    for (const Case& c : cases) {
        // A fresh list for each case keeps an entry that failed earlier from ending the run again.
        EntryList<DestinationEntry> list;
        entry_list_append(c.entry, list);
        const FatalError error = fatal_error_of([&] { build_directories(list); });
        EXPECT_EQ(status_of(error.code), c.code) << c.entry.path;
        // Code 7 names the destination even when a subdirectory failed; code 26 is raised without
        // a path.
        if (c.code == 7) {
            EXPECT_EQ(error.subject, c.entry.path);
        }
    }
    EXPECT_TRUE(fs::is_directory(drive.host(std::string(56, 'P') + "/ABCDE")));
    EXPECT_FALSE(fs::exists(drive.root().parent_path() / "ESCAPE"));
}

}  // namespace
}  // namespace wf
