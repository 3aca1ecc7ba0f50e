#include "script/choices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dos/dos_path.h"
#include "platform/machine_probes.h"
#include "script/questions.h"
#include "tests/support/destinations.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

TEST(CheckDestinationPath, AcceptsAndRejectsDirectories) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},  // the root directory
        {"PROGRAM\\DATA", true},
        {"PROGRAM\\DATA\\", true},  // a closing backslash
        {"APP.$$$", true},          // an extension takes any character but a dot or blank
        {"APP", true},
        {"ABCDEFGH", true},           // eight characters fill a name
        {"ABCDEFGH.TXT\\SUB", true},  // the count restarts after an extension
        {"D:\\GAMES", true},          // a drive prefix is skipped
        {"D:\\", true},
        {"APP   ", true},    // trailing blanks are not part of the text
        {"\x80\xE1", true},  // characters of code 128 and above count as letters
        {"MY_APP", false},
        {"LONGNAME9", false},
        {"PROGRAM\\\\DATA", false},  // two backslashes in a row
        {"\\APP", false},            // a leading backslash
        {"D:\\\\APP", false},        // a leading backslash after the drive prefix
        {"APP.TEXT", false},         // a four-character extension
        {"APP.D.X", false},          // a second dot
        {"..", false},
        {"MY APP", false},  // white space inside
        {"APP-1", false},
        {"A$", false},
        {"1:\\APP", false},  // a drive prefix needs a letter
        {"C:APP", false},    // and a backslash after its colon
        {"C:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_destination_path(c.text) == 0, c.accepted) << '"' << c.text << '"';
}

// Drives A, B and C mapped to one temporary directory; the installer started as given.
class DriveCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_settings_ = machine_settings();
        for (int drive : {0, 1, 2}) map_drive(drive, directory_.str());
    }
    void TearDown() override { set_machine_settings(saved_settings_); }
    void start_with(int floppies) {
        MachineSettings settings = saved_settings_;
        settings.floppies = floppies;
        set_machine_settings(settings);
    }

    HostTempDir directory_;
    ScopedDriveMap drive_map_;
    MachineSettings saved_settings_;
};

TEST_F(DriveCheckTest, RefusesTheDistributionDisketteAndUnmappedDrives) {
    struct Case {
        const char* program;
        int floppies;
        char drive;
        DriveCheck expected;
    };
    const Case cases[] = {
        {"A:\\WRENFOLD.EXE", 2, 'A', DriveCheck::DistributionDrive},
        {"A:\\WRENFOLD.EXE", 2, 'a', DriveCheck::DistributionDrive},
        {"A:\\WRENFOLD.EXE", 2, 'B', DriveCheck::Accepted},
        {"A:\\WRENFOLD.EXE", 2, 'C', DriveCheck::Accepted},
        {"B:\\WRENFOLD.EXE", 2, 'B', DriveCheck::DistributionDrive},
        {"B:\\WRENFOLD.EXE", 1, 'B', DriveCheck::Accepted},  // B is no diskette drive then
        {"C:\\WRENFOLD.EXE", 2, 'C', DriveCheck::Accepted},  // started from a hard disk
        {"A:\\WRENFOLD.EXE", 2, 'D', DriveCheck::NoSuchDrive},
        {"A:\\WRENFOLD.EXE", 2, ' ', DriveCheck::NoSuchDrive},
        {"A:\\WRENFOLD.EXE", 2, '1', DriveCheck::NoSuchDrive},
    };
    for (const Case& c : cases) {
        start_with(c.floppies);
        EXPECT_EQ(classify_destination_drive(c.drive, c.program), c.expected)
            << c.program << " floppies " << c.floppies << " drive " << c.drive;
    }
}

TEST(ApplyDestinationEdits, SetsDrivesClosesPathsAndAttaches) {
    EntryList<DestinationEntry> entries;
    entry_list_append(make_destination("extra", "MAIN\\", OptionMode::AttachInstall), entries);
    entry_list_append(make_destination("main", "C:\\APP  ", OptionMode::Install), entries);
    entry_list_append(make_destination("skip", "C:\\OPT\\", OptionMode::Option), entries);
    entry_list_append(make_destination("lost", "NOWHERE\\", OptionMode::AttachInstall), entries);
    entry_list_append(make_destination("help", "E:\\HELP\\", OptionMode::Attach), entries);

    apply_destination_edits(entries, " D X  ");

    auto it = entries.begin();
    EXPECT_EQ(it++->path, "D:\\APP\\");   // attached before its host, yet gets the final path
    EXPECT_EQ(it++->path, "D:\\APP\\");   // new drive letter, trailing blanks gone, backslash
    EXPECT_EQ(it++->path, "C:\\OPT\\");   // not chosen: left alone
    EXPECT_EQ(it++->path, "NOWHERE");     // no such host label: only shortened
    EXPECT_EQ(it++->path, "E:\\HELP\\");  // unchosen ATTACH: left alone
}

TEST(EditDestinations, WithoutShownEntriesAttachmentsStillTakeTheirHostPath) {
    EntryList<DestinationEntry> entries;
    entry_list_append(make_destination("main", "C:\\MAIN\\", OptionMode::Option), entries);
    entry_list_append(make_destination("extra", "MAIN\\", OptionMode::AttachInstall), entries);
    SilentQuestions front_end;
    edit_destinations(entries, front_end);  // no entry to show: nothing is asked
    EXPECT_EQ(entries.begin()->path, "C:\\MAIN\\");
    EXPECT_EQ(std::next(entries.begin())->path, "C:\\MAIN\\");
}

}  // namespace
}  // namespace wf
