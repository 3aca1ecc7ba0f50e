// The destination dialog, the optional selection and the disk prompts of the wrenfold program,
// run on installation scripts in a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(WF_TEST_DATA) + "/ui/" + name; }

// Runs the installer in a pseudo-terminal with drives C and D mapped to temporary directories, so
// a test can look there for what was installed. Derived fixtures and tests pick the script through
// start.
class Installer : public ::testing::Test {
  protected:
    HostTempDir drive_c;
    HostTempDir drive_d;
    term::Terminal terminal;

    void start(const std::vector<std::string>& disks) {
        // The drive mappings come first and the disk directories follow in the order in which the
        // installer asks for them.
        std::vector<std::string> arguments = {"--drive", "C=" + drive_c.str(), "--drive",
                                              "D=" + drive_d.str()};
        arguments.insert(arguments.end(), disks.begin(), disks.end());
        ASSERT_TRUE(terminal.start(arguments));
    }
    void wait(const std::string& text) {
        ASSERT_TRUE(terminal.wait_for_text(text)) << terminal.screen_text();
        // The text can appear while the rest of the screen is still being drawn. Settling first
        // lets a test read cells, colours and the cursor afterwards.
        terminal.settle();
    }
    // Confirms the destination dialog as it stands.
    void accept_destinations() {
        wait("Destination Directory Entry");
        // CtrlEnter finishes the form from whichever field is current; the Enter below takes Yes,
        // which the question preselects.
        terminal.send_key("CtrlEnter");
        wait("Are these entries okay?");
        terminal.send_key("Enter");
    }
};

// On 25 rows the entries window of two entries spans rows 10 to 15 from column 4; its fields
// sit at interior columns 25 (drive) and 28 (directory) of rows 1 and 2.
constexpr int kAppRow = 12;
constexpr int kSysRow = 13;
// Window column 4, one for the border and interior column 25 make 30; the directory is three
// columns further on. Rows count the same way: 10 + 1 + 1 = 12.
constexpr int kDriveCol = 30;
constexpr int kDirectoryCol = 33;

// Starts on a script with two entries: the first has a directory that can be edited, the second a
// fixed one. The tests begin with the cursor in the first drive field.
class DestinationDialog : public Installer {
  protected:
    void SetUp() override {
        start({fixture("destinations")});
        wait("Destination Directory Entry");
    }
    // Replaces the application's directory ("APP\") with text and finishes the form.
    void type_directory(const std::string& text) {
        terminal.send_key("Tab");
        // One Delete for each of the four characters, with the cursor at the start of the field
        // after Tab.
        for (int i = 0; i < 4; ++i) terminal.send_key("Delete");
        terminal.send_text(text);
        terminal.send_key("CtrlEnter");
    }
    void expect_cursor(int row, int col) {
        // Settles by itself, so a caller can check the cursor right after sending a key.
        terminal.settle();
        EXPECT_EQ(terminal.cursor(), std::make_pair(row, col)) << terminal.screen_text();
    }
    void confirm_and_finish() {
        wait("Are these entries okay?");
        terminal.send_key("Enter");
        // Waiting for the exit also makes sure that the directories exist before a test looks for
        // them.
        EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    }
};

// Pins the layout on 25 rows and 80 columns. In code page 437, 0xDA is the upper left corner of a
// single border and 0xD9 the lower right one, so two cells fix the place and size of a box.
TEST_F(DestinationDialog, ShowsEveryEntryWithItsPath) {
    EXPECT_EQ(terminal.row_of("Destination Directory Entry"), 2);
    EXPECT_EQ(terminal.cell(1, 19).cp437, 0xDA);
    EXPECT_EQ(terminal.cell(10, 4).cp437, 0xDA);
    EXPECT_EQ(terminal.cell(15, 74).cp437, 0xD9);
    EXPECT_EQ(terminal.row_cp437(kAppRow).substr(5, 11), "Application");
    EXPECT_EQ(terminal.row_cp437(kAppRow).substr(kDriveCol, 7), "C:\\APP\\");
    EXPECT_EQ(terminal.row_cp437(kSysRow).substr(5, 12), "System files");
    EXPECT_EQ(terminal.row_cp437(kSysRow).substr(kDriveCol, 9), "C:\\FIXED\\");
    EXPECT_EQ(terminal.attribute(kAppRow, kDriveCol), 0x70);  // the field being edited
    // 0x17 is the window colour, which a field keeps until it is edited.
    EXPECT_EQ(terminal.attribute(kAppRow, kDirectoryCol), 0x17);
    expect_cursor(kAppRow, kDriveCol);
}

// Needs a terminal of 30 rows and 100 columns, so it does without the fixture, whose terminal has
// the default size.
TEST(DestinationDialogLayout, FollowsTheTerminalSize) {
    HostTempDir drive_c;
    term::Terminal t(30, 100);
    ASSERT_TRUE(t.start({"--drive", "C=" + drive_c.str(), fixture("destinations")}));
    ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
    t.settle();
    // The title's h is (15 - 7) / 2 = 4, and its box spans the rows h - 1 to h + 1.
    EXPECT_EQ(t.row_of("Destination Directory Entry"), 4);  // title rows 3 to 5
    // The title box is 41 columns wide, and (100 - 41) / 2 gives 29. The entries window below has
    // 71 columns and starts at 14.
    EXPECT_EQ(t.cell(3, 29).cp437, 0xDA);
    EXPECT_EQ(t.cell(13, 14).cp437, 0xDA);  // entries rows 13 to 18, columns 14 to 84
    EXPECT_EQ(t.cell(18, 84).cp437, 0xD9);
    // The drive field is at 14 + 1 + 25 = 40, in the second interior row of a window that starts
    // on row 13.
    EXPECT_EQ(t.row_cp437(15).substr(40, 7), "C:\\APP\\");
    t.send_key("CtrlEnter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?"));
    t.settle();
    // The window's interior has rows 14 to 17, so the sum is 1 + 15 + 5 = 21 and the box starts
    // one row lower. The limit of 30 - 8 = 22 does not apply here.
    EXPECT_EQ(t.cell(22, 25).cp437, 0xDA);  // five rows below the middle: rows 22 to 26
    EXPECT_EQ(t.cell(26, 75).cp437, 0xD9);
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
}

struct DirectoryCase {
    const char* typed;
    const char* created;  // under drive C:, empty when the validator refuses it
};

// Adds the parameter to the dialog fixture, so each case starts a fresh installer and has its own
// drives.
class DirectoryField : public DestinationDialog,
                       public ::testing::WithParamInterface<DirectoryCase> {};

// Types one directory and finishes the form. A refused text must leave the cursor at the start of
// the directory field with no confirmation on the screen; an accepted one is installed and looked
// up on drive C.
TEST_P(DirectoryField, AcceptsDosNamesAndKeepsTheCursorOnOthers) {
    const DirectoryCase& c = GetParam();
    type_directory(c.typed);
    if (*c.created == '\0') {
        expect_cursor(kAppRow, kDirectoryCol);
        EXPECT_EQ(terminal.row_of("Are these entries okay?"), -1);
        return;
    }
    confirm_and_finish();
    EXPECT_TRUE(fs::is_directory(drive_c.path() / c.created)) << c.created;
    // Accepting the first entry's directory must not keep the second entry from being installed.
    EXPECT_TRUE(fs::is_directory(drive_c.path() / "FIXED"));
}

// Accepted are names in lower case, which are stored in capitals, a closing backslash and "$" in
// an extension. Refused are an underscore, a name of nine characters, an empty name between two
// backslashes, an extension of four characters and a second dot.
INSTANTIATE_TEST_SUITE_P(
    Typed, DirectoryField,
    ::testing::Values(DirectoryCase{"program\\data", "PROGRAM/DATA"},
                      DirectoryCase{"PROGRAM\\DATA\\", "PROGRAM/DATA"},
                      DirectoryCase{"APP.$$$", "APP.$$$"}, DirectoryCase{"MY_APP", ""},
                      DirectoryCase{"LONGNAME9", ""}, DirectoryCase{"PROGRAM\\\\DATA", ""},
                      DirectoryCase{"APP.TEXT", ""}, DirectoryCase{"APP.D.X", ""}));

TEST_F(DestinationDialog, AWholePathInTheDirectoryFieldSetsTheDrive) {
    type_directory("A:\\GAMES");  // the distribution diskette, refused as in the drive field
    wait("You cannot specify your distribution diskette");
    // A key closes the message box; the form then continues in the same field with the refused
    // text still in it.
    terminal.send_key("Space");
    ASSERT_TRUE(terminal.wait_for_text_gone("distribution diskette")) << terminal.screen_text();
    expect_cursor(kAppRow, kDirectoryCol);
    // "A:\GAMES" has eight characters, one Delete for each.
    for (int i = 0; i < 8; ++i) terminal.send_key("Delete");
    terminal.send_text("d:\\GAMES");
    terminal.send_key("CtrlEnter");
    wait("Are these entries okay?");
    // Below the entries window, at most 8 rows above the screen's end: rows 18 to 22.
    EXPECT_EQ(terminal.cell(18, 15).cp437, 0xDA);
    // The box is 51 columns wide around column 40, from 15 to 65.
    EXPECT_EQ(terminal.cell(22, 65).cp437, 0xD9);
    // 0xC3 is the piece that joins the separator to the left border. The separator is on interior
    // row 1, so on screen row 18 + 1 + 1 = 20.
    EXPECT_EQ(terminal.cell(20, 15).cp437, 0xC3);
    terminal.send_key("Enter");
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    EXPECT_TRUE(fs::is_directory(drive_d.path() / "GAMES"));
    // Had the prefix stayed in the directory, the path would have been made below drive C.
    EXPECT_FALSE(fs::exists(drive_c.path() / "D:"));
}

TEST_F(DestinationDialog, FixedEntryEditsOnlyItsDriveAndShowsTheNotice) {
    const std::string notice = "The directory portion of this entry cannot be changed";
    EXPECT_EQ(terminal.row_of(notice), -1);
    terminal.send_key("Tab");
    // The first Tab goes to the application's directory, the second to the drive of the fixed
    // entry.
    terminal.send_key("Tab");
    expect_cursor(kSysRow, kDriveCol);
    // Row 15 is the lower border of the entries window, which carries the notice. It starts at
    // column 13, nine columns from the window's left edge.
    ASSERT_TRUE(terminal.wait_for_text_at(15, notice)) << terminal.screen_text();
    EXPECT_EQ(terminal.row_cp437(15).substr(13, notice.size()), notice);
    EXPECT_EQ(terminal.attribute(15, 13), 0x70);
    terminal.send_key("Tab");  // the directory is skipped
    terminal.settle();
    EXPECT_NE(terminal.cursor(), std::make_pair(kSysRow, kDirectoryCol));
    EXPECT_EQ(terminal.row_of(notice), -1);  // the border is plain again
    // Going back also passes over the protected directory and ends in the drive field.
    terminal.send_key("ShiftTab");
    expect_cursor(kSysRow, kDriveCol);
    terminal.send_text("d");
    terminal.send_key("CtrlEnter");
    confirm_and_finish();
    // The drive changes for the second entry alone; its directory stays FIXED, and the first entry
    // remains on drive C.
    EXPECT_TRUE(fs::is_directory(drive_d.path() / "FIXED"));
    EXPECT_TRUE(fs::is_directory(drive_c.path() / "APP"));
}

// Tries a drive that does not exist, then the distribution drive, then a good one, all in the same
// form. After either refusal the cursor must be back in the drive field, ready to be typed over.
TEST_F(DestinationDialog, RefusesUnknownAndDistributionDrives) {
    // Only C and D are mapped at the start, so Q is unknown.
    terminal.send_text("q");
    terminal.send_key("CtrlEnter");
    wait("The destination drive you have entered does not exist on");
    // Eight rows centred on 25 start at (25 - 8) / 2 = 8, and 61 columns centred on 80 start at 9.
    // The box of nine rows below also starts on row 8 but ends one row lower.
    EXPECT_EQ(terminal.cell(8, 9).cp437, 0xDA);  // 8 x 61 centred
    EXPECT_EQ(terminal.cell(15, 69).cp437, 0xD9);
    EXPECT_EQ(terminal.attribute(9, 10), 0x47);
    EXPECT_TRUE(terminal.wait_for_text("Press a key to continue..."));
    terminal.send_key("Space");
    ASSERT_TRUE(terminal.wait_for_text_gone("does not exist")) << terminal.screen_text();
    expect_cursor(kAppRow, kDriveCol);

    terminal.send_text("a");
    terminal.send_key("CtrlEnter");
    wait("You cannot specify your distribution diskette");
    EXPECT_EQ(terminal.cell(8, 9).cp437, 0xDA);  // 9 x 61 centred
    EXPECT_EQ(terminal.cell(16, 69).cp437, 0xD9);
    // Row 15 is the last interior row, just above the lower border.
    EXPECT_TRUE(terminal.wait_for_text_at(15, "Press a key to continue..."));
    terminal.send_key("Space");
    ASSERT_TRUE(terminal.wait_for_text_gone("distribution diskette")) << terminal.screen_text();
    expect_cursor(kAppRow, kDriveCol);

    terminal.send_text("d");
    terminal.send_key("CtrlEnter");
    confirm_and_finish();
    EXPECT_TRUE(fs::is_directory(drive_d.path() / "APP"));
}

// After No the form starts from the edited values, while a declined Escape drops what was typed
// since that form began. The second Escape is confirmed and ends the program.
TEST_F(DestinationDialog, NoKeepsTheEditsAndEscapeRestoresThem) {
    type_directory("TOOLS");
    wait("Are these entries okay?");
    terminal.send_text("n");
    ASSERT_TRUE(terminal.wait_for_text_gone("Are these entries okay?"));
    terminal.settle();
    // The blank after TOOLS shows that nothing of a longer text is left behind it.
    EXPECT_EQ(terminal.row_cp437(kAppRow).substr(kDirectoryCol, 6), "TOOLS ");

    terminal.send_key("Tab");
    // These characters belong to the reading that Escape ends, so they must not turn up in the
    // next one.
    terminal.send_text("XX");
    terminal.send_key("Escape");
    wait("You have pressed the Escape key");
    terminal.send_text("k");
    ASSERT_TRUE(terminal.wait_for_text_gone("You have pressed")) << terminal.screen_text();
    terminal.settle();
    EXPECT_EQ(terminal.row_cp437(kAppRow).substr(kDirectoryCol, 6), "TOOLS ");
    // A new reading starts in the first field, not where the user was when Escape was pressed.
    expect_cursor(kAppRow, kDriveCol);

    terminal.send_key("Escape");
    wait("You have pressed the Escape key");
    // Escape inside the question confirms it, where "k" declined it above.
    terminal.send_key("Escape");
    EXPECT_EQ(terminal.wait_exit(), 6);
    // The screen must be handed back empty, with blanks in each row and the ordinary attribute
    // 0x07.
    for (int row = 0; row < terminal.rows(); ++row)
        ASSERT_EQ(terminal.row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(terminal.attribute(12, 40), 0x07);
    // Leaving at the dialog must not create the directory, although it had been confirmed as far
    // as the question.
    EXPECT_FALSE(fs::exists(drive_c.path() / "TOOLS"));
}

TEST_F(Installer, DirectoriesLongerThanTheFieldAreInstalledWhole) {
    // "C:" and the closing backslash make 45 characters of each path: 42 after "C:\", two
    // more than the directory field shows.
    start({fixture("long_paths")});
    accept_destinations();
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    const fs::path& c = drive_c.path();
    // Four names of 8, four separators and a name of 5 make 41 characters; the closing backslash
    // is the 42nd.
    EXPECT_TRUE(fs::is_directory(c / "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEE"));
    EXPECT_TRUE(fs::is_directory(c / "SYSTEM01/SYSTEM02/SYSTEM03/SYSTEM04/SYS56"));
    // Cut to the field's 40 characters, the path would end in EEEE, and the files would go to a
    // different directory.
    EXPECT_FALSE(fs::exists(c / "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEE"));
    EXPECT_FALSE(fs::exists(c / "SYSTEM01/SYSTEM02/SYSTEM03/SYSTEM04/SYS5"));
}

// Follows the marks through several readings of the list: set, kept after No, restored after a
// declined Escape, and at last used to decide which entries reach the destination dialog.
TEST_F(Installer, OptionalPartsAreChosenWithTheSpacebar) {
    start({fixture("options")});
    wait("Optional Installation Selection");
    // Three parts: a 9-row window at rows 8 to 16 (columns 9 to 69), the title at rows 3 to 5.
    EXPECT_EQ(terminal.cell(8, 9).cp437, 0xDA);
    EXPECT_EQ(terminal.cell(16, 69).cp437, 0xD9);
    EXPECT_EQ(terminal.cell(3, 9).cp437, 0xDA);
    EXPECT_EQ(terminal.cell(5, 69).cp437, 0xD9);
    EXPECT_EQ(terminal.row_of("Optional Installation Selection"), 4);
    EXPECT_EQ(terminal.row_of("Please press your spacebar"), 9);
    EXPECT_EQ(terminal.row_cp437(12).substr(21, 17), "( ) Documentation");
    EXPECT_EQ(terminal.row_cp437(13).substr(21, 15), "( ) Extra tools");
    EXPECT_EQ(terminal.row_cp437(14).substr(21, 9), "( ) Games");
    // The main program is not optional, so it is left out of this list and turns up in the
    // destination dialog.
    EXPECT_EQ(terminal.row_of("Main program"), -1);
    // The pop-up takes rows 20 to 22 of 25, with its text on the row between the borders.
    EXPECT_EQ(terminal.row_of("Manuals and examples"), 21);  // the description pop-up

    terminal.send_key("Space");
    ASSERT_TRUE(terminal.wait_for_text_at(12, "(•) Documentation")) << terminal.screen_text();
    terminal.send_text("x");  // refused by the field
    terminal.send_key("Tab");
    // Leaving the first part closes its description.
    ASSERT_TRUE(terminal.wait_for_text_gone("Manuals and examples"));
    terminal.send_key("Space");
    terminal.send_key("Tab");
    terminal.send_key("Space");
    // The spacebar toggles, so the second press takes the mark off again.
    terminal.send_key("Space");  // twice: not chosen
    terminal.send_key("CtrlEnter");
    wait("Are these entries okay?");
    terminal.send_text("n");  // the list comes back with the marks as they were left
    ASSERT_TRUE(terminal.wait_for_text_gone("Are these entries okay?"));
    wait("Optional Installation Selection");
    EXPECT_TRUE(terminal.wait_for_text_at(12, "(•) Documentation")) << terminal.screen_text();
    EXPECT_TRUE(terminal.wait_for_text_at(13, "(•) Extra tools"));
    EXPECT_TRUE(terminal.wait_for_text_at(14, "( ) Games"));

    // The new reading starts at the first part, so two Tabs reach Games.
    terminal.send_key("Tab");
    terminal.send_key("Tab");
    terminal.send_key("Space");
    ASSERT_TRUE(terminal.wait_for_text_at(14, "(•) Games"));
    terminal.send_key("Escape");  // declined: the marks of before this reading
    wait("You have pressed the Escape key");
    terminal.send_text("k");
    ASSERT_TRUE(terminal.wait_for_text_gone("You have pressed"));
    ASSERT_TRUE(terminal.wait_for_text_at(14, "( ) Games")) << terminal.screen_text();
    // Restoring goes back to the marks confirmed before this reading, not to an empty list.
    EXPECT_TRUE(terminal.wait_for_text_at(12, "(•) Documentation"));
    terminal.send_key("CtrlEnter");
    wait("Are these entries okay?");
    terminal.send_key("Enter");

    wait("Destination Directory Entry");
    EXPECT_GE(terminal.row_of("Main program"), 0);
    EXPECT_GE(terminal.row_of("Documentation"), 0);
    // Extra tools was chosen but has no destination of its own; its file is looked for under MAIN
    // below. Games was not chosen at all.
    EXPECT_EQ(terminal.row_of("Extra tools"), -1);
    EXPECT_EQ(terminal.row_of("Games"), -1);
    terminal.send_key("CtrlEnter");
    wait("Are these entries okay?");
    terminal.send_key("Enter");
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    const fs::path c = drive_c.path();
    EXPECT_TRUE(fs::exists(c / "MAIN" / "TOOL.TXT"));  // the attached part goes with MAIN
    EXPECT_TRUE(fs::is_directory(c / "DOCS"));
    EXPECT_FALSE(fs::exists(c / "GAMES"));
}

// Fourteen parts need 14 + 6 = 20 rows. With the three rows of the title that makes 23 of the 25,
// so the title has to move up to row 0.
TEST_F(Installer, ALongCheckListKeepsItsTitleOnTheScreen) {
    start({fixture("fourteen_options")});
    wait("Optional Installation Selection");
    EXPECT_EQ(terminal.row_of("Optional Installation Selection"), 1);  // rows 0 to 2
    EXPECT_EQ(terminal.cell(3, 9).cp437, 0xDA);  // 20 rows right below it: rows 3 to 22
    EXPECT_EQ(terminal.cell(22, 69).cp437, 0xD9);
    // The first part is four rows below the window's top, so the last is on row 3 + 4 + 13 = 20.
    EXPECT_EQ(terminal.row_of("Part13"), 20);
    // Marks the first part alone; P0 must be created and P1 must not.
    terminal.send_key("Space");
    terminal.send_key("CtrlEnter");
    wait("Are these entries okay?");
    terminal.send_key("Enter");
    wait("Destination Directory Entry");
    EXPECT_GE(terminal.row_of("Part0"), 0);
    EXPECT_GE(terminal.row_of("Wrenfold Installer"), 0);  // the installer screen is still there
    accept_destinations();
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    EXPECT_TRUE(fs::is_directory(drive_c.path() / "P0"));
    EXPECT_FALSE(fs::exists(drive_c.path() / "P1"));
}

TEST_F(Installer, SecondModuleIsReadFromTheNextDisk) {
    start({fixture("two_disks/disk1"), fixture("two_disks/disk2")});
    accept_destinations();
    wait("Please insert Disk 2 and press Enter...");
    // A box of 3 by 45 starts at (25 - 3) / 2 = 11 and (80 - 45) / 2 = 17.
    EXPECT_EQ(terminal.cell(11, 17).cp437, 0xDA);  // a 3 x 45 box
    EXPECT_EQ(terminal.cell(13, 61).cp437, 0xD9);
    terminal.send_key("Enter");
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    EXPECT_TRUE(fs::exists(drive_c.path() / "APP" / "ONE.TXT"));
    // A file from each disk in the same directory shows that the second module was installed after
    // the first.
    EXPECT_TRUE(fs::exists(drive_c.path() / "APP" / "TWO.TXT"));
}

TEST_F(Installer, MissingNextModuleAsksForTheDiskAgain) {
    // No directory is given for a second disk, so pressing Enter cannot succeed and the error box
    // must lead back to the same request.
    start({fixture("two_disks/disk1")});
    accept_destinations();
    wait("Please insert Disk 2 and press Enter...");
    terminal.send_key("Enter");
    wait("Incorrect disk or file not found.");
    EXPECT_TRUE(terminal.wait_for_text("Make sure that you have inserted the correct disk"));
    terminal.send_key("Enter");
    wait("Please insert Disk 2 and press Enter...");
    terminal.send_key("Escape");
    wait("You have pressed the Escape key");
    // The first Escape opens the question and this one confirms it, which ends the run with status
    // 6.
    terminal.send_key("Escape");
    EXPECT_EQ(terminal.wait_exit(), 6);
}

// After the first product the installer offers another module and, on Yes, starts the installation
// found on the next disk, with its own destination dialog.
TEST_F(Installer, ChainStartsTheNextInstallationFromItsDisk) {
    start({fixture("chain/disk1"), fixture("chain/disk2")});
    accept_destinations();
    wait("Do you want to install another module?");
    terminal.send_key("Escape");
    wait("You have pressed the Escape key");
    terminal.send_text("k");  // declined: the question comes back
    wait("Do you want to install another module?");
    terminal.send_key("Enter");  // Yes is the first answer
    wait("Please insert the next module's Install Disk and press Enter...");
    terminal.send_key("Enter");
    // Waiting for the second product's text keeps accept_destinations from acting on the first
    // product's screen.
    ASSERT_TRUE(terminal.wait_for_text("Second product")) << terminal.screen_text();
    accept_destinations();
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    EXPECT_TRUE(fs::is_directory(drive_c.path() / "FIRST"));
    EXPECT_TRUE(fs::is_directory(drive_c.path() / "SECOND"));
}

// The second disk is there and is used for Disk 2, but it holds no further installation to start.
// Each Enter therefore ends in the error box and the same request, until Escape is confirmed.
TEST_F(Installer, ChainWithoutAFurtherInstallationKeepsAskingForTheDisk) {
    start({fixture("chain_late/disk1"), fixture("chain_late/disk2")});
    accept_destinations();
    wait("Please insert Disk 2 and press Enter...");
    terminal.send_key("Enter");
    wait("Do you want to install another module?");
    terminal.send_text("y");
    wait("Please insert the next module's Install Disk and press Enter...");
    terminal.send_key("Enter");
    wait("Incorrect disk or file not found.");
    terminal.send_key("Enter");
    wait("Please insert the next module's Install Disk and press Enter...");
    terminal.send_key("Escape");
    wait("You have pressed the Escape key");
    terminal.send_key("Escape");
    EXPECT_EQ(terminal.wait_exit(), 6);
}

// No is an ordinary end with status 0, and nothing of the second product is installed.
TEST_F(Installer, ChainAnsweredNoEndsTheRun) {
    start({fixture("chain/disk1"), fixture("chain/disk2")});
    accept_destinations();
    wait("Do you want to install another module?");
    terminal.send_text("n");
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    EXPECT_FALSE(fs::exists(drive_c.path() / "SECOND"));
}

// Fourteen is the most that is allowed. On 25 rows the window starts at 12 - 7 - 1 = 4 and ends at
// 12 + 7 + 2 = 21, with the last entry on row 4 + 2 + 13 = 19.
TEST_F(Installer, FourteenEntriesFillTheDialog) {
    start({fixture("fourteen")});
    wait("Destination Directory Entry");
    EXPECT_EQ(terminal.cell(4, 4).cp437, 0xDA);  // rows 4 to 21 on 25 rows
    EXPECT_EQ(terminal.cell(21, 74).cp437, 0xD9);
    EXPECT_EQ(terminal.row_of("Part13"), 19);
    accept_destinations();
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    EXPECT_TRUE(fs::is_directory(drive_c.path() / "P13"));
}

// The limit is checked before a dialog opens, so the error is what the user sees instead of the
// selection. A key then ends the run with status 31.
TEST_F(Installer, MoreThanFourteenEntriesAreRefused) {
    start({fixture("too_many")});
    wait("Press a key to terminate...");
    EXPECT_GE(terminal.row_of("Too many USER entries: at most 14 are allowed"), 0)
        << terminal.screen_text();
    EXPECT_EQ(terminal.row_of("Optional Installation Selection"), -1);
    terminal.send_key("Space");
    EXPECT_EQ(terminal.wait_exit(), 31);
}

// Runs the same script twice over an existing README.TXT: Enter takes the preselected answer,
// which keeps the file, and "y" replaces it.
TEST_F(Installer, OverwriteQuestionKeepsTheFileUnlessTheAnswerIsYes) {
    struct Case {
        const char* key;
        const char* content;
    };
    for (const Case c : {Case{"Enter", "old"}, Case{"y", "new\r\n"}}) {
        // Each answer needs a fresh drive and terminal, since the first run has already ended and
        // left its files behind.
        HostTempDir drive;
        write_host_file(drive.path() / "APP" / "README.TXT", "old");
        term::Terminal t;
        ASSERT_TRUE(t.start({"--drive", "C=" + drive.str(), fixture("overwrite")}));
        ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
        t.send_key("CtrlEnter");
        ASSERT_TRUE(t.wait_for_text("Are these entries okay?"));
        t.send_key("Enter");
        ASSERT_TRUE(t.wait_for_text("<< File already exists >>")) << t.screen_text();
        EXPECT_TRUE(t.wait_for_text("C:\\APP\\README.TXT")) << t.screen_text();
        // Enter is a named key and goes through send_key, while "y" is sent as text.
        if (std::string(c.key) == "Enter")
            t.send_key(c.key);
        else
            t.send_text(c.key);
        EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
        EXPECT_EQ(read_host_file(drive.path() / "APP" / "README.TXT"), c.content) << c.key;
    }
}

}  // namespace
}  // namespace wf
