// The fatal-error windows of bad scripts, as a user sees them in a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    return std::string(WF_TEST_DATA) + "/script/" + name;
}

// Runs the installer in a terminal with a scratch directory as drive C. A test starts a disk,
// reads the window, then sends a key and compares the exit status with the error's code.
class FatalWindow : public ::testing::Test {
  protected:
    // Declared first, so it is destroyed last and outlives the terminal that works on it.
    HostTempDir drive_c;
    term::Terminal terminal;

    // Starts the installer on the disk and waits for the fatal-error window.
    void start(const std::string& disk, const std::vector<std::string>& dos_arguments = {}) {
        // The extra arguments follow the disk in the order given, which lets a test add options
        // such as --machine there.
        std::vector<std::string> arguments = {"--drive", "C=" + drive_c.str(), disk};
        arguments.insert(arguments.end(), dos_arguments.begin(), dos_arguments.end());
        ASSERT_TRUE(terminal.start(arguments));
        ASSERT_TRUE(terminal.wait_for_text("Press a key to terminate..."))
            << terminal.screen_text();
        terminal.settle();
    }

    // The line is in the window, centred on its row; returns the row.
    int expect_line(const std::string& text) {
        // A text that is not on the screen gives row -1.
        const int row = terminal.row_of(text);
        EXPECT_GE(row, 0) << "missing: " << text << "\n" << terminal.screen_text();
        return row;
    }

    int exit_after_key() {
        terminal.send_key("Space");
        return terminal.wait_exit();
    }
};

TEST_F(FatalWindow, UnknownKeywordNamesLineAndCommand) {
    start(fixture("unknown_keyword"));
    const int heading = expect_line("The following unrecoverable error has occurred:");
    const int first = expect_line("Invalid command: line 12");
    const int second = expect_line("Command found was: XYZ");
    // With the heading on row 7, the two lines stand on rows 9 and 10.
    EXPECT_EQ(first, heading + 2);
    EXPECT_EQ(second, first + 1);
    expect_line("Please refer to your documentation for manual installation");
    // A 12 x 63 alert box centred on the screen, with its shadow right and below.
    EXPECT_EQ(heading, 7);
    EXPECT_EQ(terminal.attribute(heading, 40), 0x47);
    // The corner at row 6, column 8 fixes the rest: 12 rows end at row 17 and 63 columns at column
    // 70, so the shadow is probed on row 18 and column 71.
    EXPECT_EQ(terminal.column_of(6, "┌"), 8);
    EXPECT_EQ(terminal.attribute(10, 71), 0x08);
    EXPECT_EQ(terminal.attribute(18, 40), 0x08);
    EXPECT_TRUE(terminal.running());
    EXPECT_EQ(exit_after_key(), 29);
}

// A match by prefix would take FILES for FILE, so the window must quote the whole word.
TEST_F(FatalWindow, FilesIsNotFile) {
    start(fixture("files_keyword"));
    const int first = expect_line("Invalid command: line 2");
    EXPECT_EQ(expect_line("Command found was: FILES"), first + 1);
    EXPECT_EQ(exit_after_key(), 29);
}

TEST_F(FatalWindow, LabelMustBeDeclaredBeforeUse) {
    start(fixture("label_not_found"));
    expect_line("Label not found: MAIN, line 7");
    EXPECT_EQ(exit_after_key(), 11);
}

// The disk is a new directory of its own, apart from drive C, and holds no module to open.
TEST_F(FatalWindow, MissingFirstModule) {
    HostTempDir empty_disk;
    start(empty_disk.path());
    expect_line("Error opening install.001");
    EXPECT_EQ(exit_after_key(), 2);
}

// The base name is given twice, in both spellings and with different values; SETUPCMD in the
// window tells which script was read.
TEST_F(FatalWindow, DashANamesTheScript) {
    start(fixture("base_name"), {"/a:setup", "-Abad"});
    expect_line("Invalid command: line 2");
    expect_line("Command found was: SETUPCMD");
    EXPECT_EQ(exit_after_key(), 29);
}

// The same disk ends with status 10 in ModuleWithoutEnd, so status 1 here shows that the system
// version is checked before the end of the module is met.
TEST_F(FatalWindow, SystemOlderThanVersion3) {
    start(fixture("no_end"), {"--machine", "dos=2.11"});
    const int first = expect_line("Dos version 3.0 or higher required");
    // The row under the message may hold only blanks and the frame. The search goes by bytes, so
    // each byte of the frame character is accepted by itself.
    EXPECT_EQ(terminal.row_text(first + 1).find_first_not_of(" │"), std::string::npos);
    EXPECT_EQ(exit_after_key(), 1);
}

TEST_F(FatalWindow, ModuleWithoutEnd) {
    start(fixture("no_end"));
    expect_line("Unexpected end of file - END or DISK line expected");
    EXPECT_EQ(exit_after_key(), 10);
}

TEST_F(FatalWindow, LanguageFileAndOnErrorReplaceTheTexts) {
    start(fixture("language"));
    expect_line("Feld fehlt - bitte Skript pruefen: Zeile, Num 3");
    const int heading = expect_line("The following unrecoverable error has occurred:");
    EXPECT_EQ(expect_line("Ring the help line, 555-0100, and quote the error code."), heading + 5);
    // The custom line takes the place of the standard closing text, which must not appear as well.
    EXPECT_EQ(terminal.row_of("Please refer to your documentation"), -1);
    EXPECT_EQ(exit_after_key(), 3);
}

TEST_F(FatalWindow, BadInputEndsWithAnErrorNotACrash) {
    struct Case {
        const char* disk;
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"garbage", "Invalid command: line 2", 29},
        {"long_lines", "Invalid command: line 5", 29},
    };
    for (const Case& c : cases) {
        // Each case has its own terminal, so the second starts without the screen or process of
        // the first.
        term::Terminal t;
        ASSERT_TRUE(t.start({"--drive", "C=" + drive_c.str(), fixture(c.disk)}));
        ASSERT_TRUE(t.wait_for_text(c.line)) << c.disk << "\n" << t.screen_text();
        t.send_key("Enter");
        EXPECT_EQ(t.wait_exit(), c.code) << c.disk;
    }
}

// Does without the FatalWindow fixture, whose start waits for an error window that a good run
// never shows; the program ends with no key sent.
TEST(ScriptRun, LastLineWithoutLineEndStillEnds) {
    HostTempDir drive_c;
    term::Terminal t;
    ASSERT_TRUE(t.start({"--drive", "C=" + drive_c.str(), fixture("no_final_newline")}));
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
}

}  // namespace
}  // namespace wf
