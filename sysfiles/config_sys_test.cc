/*
 * Tests the FILES setting first on plain strings and then through update_config_sys on files in a
 * TestDrive. ScriptedDialogs plays the user, records questions and notes and can fail a chosen
 * replace step. The file tests compare exact bytes, names and permission bits.
 */
#include "sysfiles/config_sys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sysfiles/system_file_testing.h"
#include "tests/support/test_drive.h"
#include "ui/prompts.h"

namespace wf {
namespace {

// The first line with FILES and "=" decides, even when a later one holds a larger number: 15 wins
// over 50. Blanks and tabs around the word and after "=" are skipped, and reading stops at the
// first character that is no digit, so "\t25 /X" gives 25.
TEST(ConfigSysText, ReadsTheFirstFilesSetting) {
    struct Case {
        const char* text;
        int16_t value;
    } cases[] = {
        {"DEVICE=HIMEM.SYS\nFILES=20\nBUFFERS=30\n", 20},
        {"files = 20\n", 20},
        {"  FILES=\t25 /X\n", 25},
        {"?FILES=12\n", 12},
        {"FILES 40\nFILES=15\n", 15},  // no "=" after the word: the search goes on
        {"FILES=abc\nFILES=15\n", 0},  // a line with "=" ends the search, number or not
        {"FILES=15\nFILES=50\n", 15},
        {"BUFFERS=30\n", 0},
        {"", 0},
        {"FILES=99999\n", 32767},  // held to the 16-bit range instead of wrapping
        {"DEVICE=C:\\PROFILES\\X.SYS /N=5\n", 0},
        {"FILESHIGH=40\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(files_setting_of(c.text), c.value) << c.text;
}

// Everything before the number is kept, including case and blanks, so "files = 20" becomes "files
// = 30". All FILES lines are changed, not just the first. A line "FILES=" has no number to
// replace, so it stays and a new line is added at the end.
TEST(ConfigSysText, RewritesEveryFilesLineOrAddsOne) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"DEVICE=HIMEM.SYS\nFILES=20\nBUFFERS=30\n", "DEVICE=HIMEM.SYS\nFILES=30\nBUFFERS=30\n"},
        {"files = 20\n", "files = 30\n"},
        {"FILES=20 /X\n", "FILES=30\n"},
        {"FILES=20\nSHELL=C:\\COMMAND.COM\nFiles=10\n",
         "FILES=30\nSHELL=C:\\COMMAND.COM\nFiles=30\n"},
        {"FILES=20", "FILES=30\n"},
        {"BUFFERS=30\n", "BUFFERS=30\nFILES=30\n"},
        {"BUFFERS=30", "BUFFERS=30\nFILES=30\n"},  // the added line does not join the last one
        {"", "FILES=30\n"},
        {"FILES=\nBREAK=ON\n", "FILES=\nBREAK=ON\nFILES=30\n"},
        {"DEVICE=C:\\PROFILES\\X.SYS /N=5\n", "DEVICE=C:\\PROFILES\\X.SYS /N=5\nFILES=30\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(rewrite_files_text(c.text, 30), c.expected) << c.text;
}

// The device line is 322 characters long and must be copied whole, without being split or cut.
TEST(ConfigSysText, KeepsLongLinesWhole) {
    std::string device = "DEVICE=C:\\DRIVERS\\" + std::string(300, 'X') + ".SYS";
    std::string text = device + "\nFILES=20\n";
    EXPECT_EQ(rewrite_files_text(text, 30), device + "\nFILES=30\n");
}

using Names = std::vector<std::string>;

// A value equal to the required 30 is enough, so neither 30 nor 40 leads to a question. The case
// ending in \x1a, the end-of-file character of DOS text files, shows that the new line takes its
// place instead of following it.
TEST(ConfigSysUpdate, RaisesFilesWhenTheUserAgrees) {
    struct Case {
        const char* file_name;
        const char* before;
        int answer;
        const char* after;
        int result;
        size_t questions;
        Names notes;
    } cases[] = {
        {"CONFIG.SYS",
         "DEVICE=HIMEM.SYS\r\nFILES=20\r\nBUFFERS=30\r\n",
         1,
         "DEVICE=HIMEM.SYS\r\nFILES=30\r\nBUFFERS=30\r\n",
         1,
         1,
         {"Updating Config.sys..."}},
        {"config.sys", "files = 20\r\n", 1, "files = 30\r\n", 1, 1, {"Updating Config.sys..."}},
        {"Config.Sys",
         "BUFFERS=30\r\n\x1a",
         1,
         "BUFFERS=30\r\nFILES=30\r\n",
         1,
         1,
         {"Updating Config.sys..."}},
        {"CONFIG.SYS", "FILES=40\r\n", 1, "FILES=40\r\n", 0, 0, {}},
        {"CONFIG.SYS", "FILES=30\r\n", 1, "FILES=30\r\n", 0, 0, {}},
        {"CONFIG.SYS", "FILES=20\r\n", 0, "FILES=20\r\n", 0, 1, {}},
    };
    for (const Case& c : cases) {
        TestDrive drive;
        write_host_file(drive.host(c.file_name), c.before);
        ScriptedDialogs dialogs;
        dialogs.answer = c.answer;
        EXPECT_EQ(update_config_sys(30, dialogs.dialogs()), c.result) << c.before;
        EXPECT_EQ(read_host_file(drive.host(c.file_name)), c.after) << c.before;
        // The file keeps the spelling of its name, though the code looks for "Config.sys", and no
        // temporary file stays behind.
        EXPECT_EQ(host_names(drive.root()), Names{c.file_name}) << c.before;
        ASSERT_EQ(dialogs.questions.size(), c.questions) << c.before;
        if (c.questions) {
            EXPECT_TRUE(dialogs.questions[0].file_found);
        }
        EXPECT_EQ(dialogs.notes, c.notes) << c.before;
    }
}

// The root never gets a Config.sys, so each run has to ask. The three runs cover a located file
// that is already sufficient, a newly created one and a refusal.
TEST(ConfigSysUpdate, WithoutConfigSysTheUserLocatesOrCreatesOne) {
    TestDrive drive;
    std::filesystem::create_directory(drive.host("SYS"));
    ScriptedDialogs dialogs;
    dialogs.located_path = "C:\\SYS\\Config.sys";

    write_host_file(drive.host("SYS/CONFIG.SYS"), "FILES=50\r\n");
    EXPECT_EQ(update_config_sys(30, dialogs.dialogs()), 0);
    EXPECT_EQ(dialogs.notes, Names{"Config.sys not updated - FILES already OK."});
    EXPECT_EQ(read_host_file(drive.host("SYS/CONFIG.SYS")), "FILES=50\r\n");

    // Removes the upper-case file so that the one created below is the only Config.sys in the
    // directory.
    std::filesystem::remove(drive.host("SYS/CONFIG.SYS"));
    dialogs.on_locate = [&] { write_host_file(drive.host("SYS/Config.sys"), ""); };
    dialogs.notes.clear();
    EXPECT_EQ(update_config_sys(30, dialogs.dialogs()), 1);
    EXPECT_EQ(read_host_file(drive.host("SYS/Config.sys")), "FILES=30\r\n");
    EXPECT_EQ(dialogs.notes, Names{"Updating Config.sys..."});
    // The notes were cleared between the runs but the questions were not, so the second run's
    // question has index 1.
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_FALSE(dialogs.questions[1].file_found);
    EXPECT_EQ(dialogs.questions[1].kind, kSystemFileConfig);

    // The callback is still set and would empty the file if it ran, so the unchanged content also
    // shows that a refusal does not call it.
    dialogs.answer = 0;
    EXPECT_EQ(update_config_sys(40, dialogs.dialogs()), 0);
    EXPECT_EQ(read_host_file(drive.host("SYS/Config.sys")), "FILES=30\r\n");
}

// Tries a failure at every replace step. The note about updating comes before the rewrite, so both
// notes are expected, in this order.
TEST(ConfigSysUpdate, AFailedRewriteLeavesTheOldFileWhole) {
    const std::string before = "DEVICE=HIMEM.SYS\r\nFILES=20\r\n";
    for (ReplaceStep step : {ReplaceStep::CreateTemporary, ReplaceStep::Write, ReplaceStep::Close,
                             ReplaceStep::Rename}) {
        TestDrive drive;
        write_host_file(drive.host("CONFIG.SYS"), before);
        ScriptedDialogs dialogs;
        dialogs.failing_step = step;
        EXPECT_EQ(update_config_sys(30, dialogs.dialogs()), 0);
        EXPECT_EQ(read_host_file(drive.host("CONFIG.SYS")), before);
        EXPECT_EQ(host_names(drive.root()), Names{"CONFIG.SYS"});
        EXPECT_EQ(dialogs.notes,
                  (Names{"Updating Config.sys...", "Config.sys not updated - Write Error"}));
    }
}

// Replacing puts a new file under the old name, so the permission bits have to be carried over on
// purpose.
TEST(ConfigSysUpdate, KeepsPermissionsAndReplacesReadOnlyFilesAsWritable) {
    TestDrive drive;
    write_host_file(drive.host("CONFIG.SYS"), "FILES=20\r\n");
    chmod(drive.host("CONFIG.SYS").c_str(), 0640);
    ScriptedDialogs dialogs;
    EXPECT_EQ(update_config_sys(30, dialogs.dialogs()), 1);
    struct stat st;
    ASSERT_EQ(stat(drive.host("CONFIG.SYS").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Read-only: replaced all the same, as a copy clears the target's read-only attribute.
    chmod(drive.host("CONFIG.SYS").c_str(), 0444);
    // Asks for 40 because the file now says 30, and a second request for 30 would return 0 without
    // writing.
    EXPECT_EQ(update_config_sys(40, dialogs.dialogs()), 1);
    EXPECT_EQ(read_host_file(drive.host("CONFIG.SYS")), "FILES=40\r\n");
    EXPECT_EQ(dialogs.notes.back(), "Updating Config.sys...");
    ASSERT_EQ(stat(drive.host("CONFIG.SYS").c_str(), &st), 0);
    // Only the owner's write bit is added: 0444 becomes 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

}  // namespace
}  // namespace wf
