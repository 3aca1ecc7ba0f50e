// The boxes as a user sees them: each runs on a pseudo-terminal, keys are typed, the screen is
// read back, and the answer comes back as the exit status of the box's process.
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dos/dos_path.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"
#include "ui/window.h"

namespace wf {
namespace {

using term::Terminal;

// Runs the box on the terminal; the body's result is the exit status.
void start_box(Terminal& t, const std::function<int()>& body) {
    // The windows are initialised inside the new process, before the box draws. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_TRUE(t.start_function([body] {
        init_text_windows();
        return body();
    }));
}

// The box's frame corners at the given outer bounds.
void expect_frame(const Terminal& t, int top, int left, int bottom, int right) {
    // Code page 437 codes of the single-line corners. The bounds include the border, so the
    // interior starts one row and one column further in.
    EXPECT_EQ(t.cell(top, left).cp437, 0xDA) << t.screen_text();
    EXPECT_EQ(t.cell(top, right).cp437, 0xBF) << t.screen_text();
    EXPECT_EQ(t.cell(bottom, left).cp437, 0xC0) << t.screen_text();
    EXPECT_EQ(t.cell(bottom, right).cp437, 0xD9) << t.screen_text();
}

TEST(AskOverwrite, EnterAnswersNoAndQuickLettersChoose) {
    struct Case {
        std::vector<const char*> keys;
        int answer;
    };
    // Letters answer without Enter. Right moves the bar from No to Yes, so Right and Enter give 1.
    const Case cases[] = {
        {{"Enter"}, 0},          {{"y"}, 1},           {{"Y"}, 1}, {{"n"}, 0},
        {{"Right", "Enter"}, 1}, {{"Escape", "y"}, 1},  // Escape asks the same question again
    };
    for (const Case& c : cases) {
        // Each case needs its own terminal, because the process ends with the answer.
        Terminal t;
        start_box(t, [] { return ask_overwrite(kOverwriteFileExists, "README.TXT"); });
        ASSERT_TRUE(t.wait_for_text("Do you want to overwrite this file?")) << t.screen_text();
        for (const char* key : c.keys) {
            // The question must be back on the screen before the next key is sent. One-character
            // strings are typed as text, longer ones are names of keys.
            if (std::string(key) == "Escape") {
                t.send_key(key);
                t.settle();
                ASSERT_TRUE(t.wait_for_text("overwrite this file?")) << t.screen_text();
            } else if (std::string(key).size() == 1) {
                t.send_text(key);
            } else {
                t.send_key(key);
            }
        }
        EXPECT_EQ(t.wait_exit(), c.answer) << c.keys.back();
    }
}

TEST(AskOverwrite, BoxLayoutAndKinds) {
    Terminal t;
    start_box(t, [] { return ask_overwrite(kOverwriteNewerFile, "DATA.ZIP"); });
    ASSERT_TRUE(t.wait_for_text("DATA.ZIP")) << t.screen_text();
    t.settle();
    // 9 x 49 centred: rows 8 to 16, columns 15 to 63; the interior starts at (9, 16).
    expect_frame(t, 8, 15, 16, 63);
    EXPECT_NE(t.row_text(9).find("<< Newer File Exists >>"), std::string::npos);
    EXPECT_NE(t.row_text(11).find("DATA.ZIP"), std::string::npos);
    // Separator row 5 of the interior is screen row 9 + 5 = 14; 0xC3 and 0xB4 are the left and
    // right tees.
    EXPECT_EQ(t.cell(14, 15).cp437, 0xC3);  // the separator joins both side borders
    EXPECT_EQ(t.cell(14, 63).cp437, 0xB4);
    // The menu is on interior row 6, so screen row 15. No is at interior column 17, screen column
    // 16 + 17 = 33, and Yes at 16 + 26 = 42.
    EXPECT_EQ(t.row_cp437(15).substr(33, 4), " No ");
    EXPECT_EQ(t.attribute(15, 33), 0x70);  // No is selected first
    EXPECT_EQ(t.row_cp437(15).substr(42, 5), " Yes ");
    EXPECT_EQ(t.attribute(15, 42), 0x47);
    EXPECT_EQ(t.attribute(10, 20), 0x47);
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0);

    Terminal untitled;
    start_box(untitled, [] { return ask_overwrite(kOverwriteNoTitle, "DATA.ZIP"); });
    ASSERT_TRUE(untitled.wait_for_text("DATA.ZIP"));
    untitled.settle();
    // Row 9 is the title row. The first non-blank from column 16 on is the right border at 63, so
    // no title was printed.
    EXPECT_EQ(untitled.row_cp437(9).find_first_not_of(' ', 16), 63u) << untitled.screen_text();
    untitled.send_text("y");
    EXPECT_EQ(untitled.wait_exit(), 1);

    Terminal never;
    // The added 10 tells a returned 0 apart from a process that ended with status 0 for another
    // reason.
    start_box(never, [] { return 10 + ask_overwrite(kOverwriteNever, "DATA.ZIP"); });
    EXPECT_EQ(never.wait_exit(), 10);
    EXPECT_EQ(never.screen_text().find("overwrite"), std::string::npos);
}

TEST(YesNoBoxes, EnterAnswersYes) {
    Terminal t;
    start_box(t, [] {
        std::string path = "C:\\CONFIG.SYS";
        // With file_found true, Yes returns 1 straight away and no location window opens.
        return ask_system_file(true, kSystemFileConfig, path);
    });
    ASSERT_TRUE(t.wait_for_text("<< Config.sys may need updating >>")) << t.screen_text();
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 1);

    Terminal no;
    start_box(no, [] {
        std::string path = "C:\\AUTOEXEC.BAT";
        // The file counts as not found here, yet No must still end with 0 before the location is
        // asked for.
        return ask_system_file(false, kSystemFileAutoexecSet, path);
    });
    ASSERT_TRUE(no.wait_for_text("<< Autoexec.bat may need updating >>")) << no.screen_text();
    EXPECT_TRUE(no.wait_for_text("environmental variables"));
    no.send_key("Escape");  // asks again
    no.send_text("n");
    EXPECT_EQ(no.wait_exit(), 0);
}

TEST(ConfirmEscape, AnotherKeyGoesBackAndEscapeEndsWithStatus6) {
    Terminal t;
    start_box(t, [] {
        const int first = wait_key_or_abort();  // Escape, declined: 0
        const int second = wait_key_or_abort();
        // Status 20 needs both results: 0 for the declined Escape and the later key passed on
        // unchanged.
        return first == 0 && second == key_for_char('x') ? 20 : 30;
    });
    // Nothing is drawn before the first key, so there is no text to wait for.
    t.settle();
    t.send_key("Escape");
    ASSERT_TRUE(t.wait_for_text("You have pressed the Escape key")) << t.screen_text();
    // 7 x 61 centred: rows 9 to 15, columns 9 to 69; the key line on interior row 4.
    expect_frame(t, 9, 9, 15, 69);
    EXPECT_TRUE(t.wait_for_text_at(14, "Press a key to continue..."));
    EXPECT_NE(t.row_text(12).find("- otherwise"), std::string::npos) << t.screen_text();
    EXPECT_EQ(t.attribute(10, 10), 0x47);
    t.send_text("k");
    // The box must be gone before x is sent, so that the second wait reads it and not the box.
    ASSERT_TRUE(t.wait_for_text_gone("You have pressed")) << t.screen_text();
    t.send_text("x");
    EXPECT_EQ(t.wait_exit(), 20);

    Terminal quit;
    start_box(quit, [] {
        // Painting the screen 0x17 first lets the 0x07 checks below prove that the abort cleared
        // it.
        clear_screen(0x17);
        wait_key_or_abort();
        return 0;
    });
    quit.settle();
    quit.send_key("Escape");
    ASSERT_TRUE(quit.wait_for_text("You have pressed the Escape key"));
    quit.send_key("Escape");
    EXPECT_EQ(quit.wait_exit(), 6);
    // Samples rows 0, 6, 12, 18 and 24; row 12 lies where the box was, on rows 9 to 15.
    for (int row = 0; row < 25; row += 6) {
        EXPECT_EQ(quit.row_text(row), std::string(80, ' ')) << row;
        EXPECT_EQ(quit.attribute(row, 40), 0x07) << row;
    }
}

TEST(PromptInsertDisk, DiskTwoGivesA3By45BoxAndAnyKeyGoesOn) {
    Terminal t;
    start_box(t, [] {
        prompt_insert_disk("Disk 2");
        return 4;
    });
    ASSERT_TRUE(t.wait_for_text("Please insert Disk 2 and press Enter...")) << t.screen_text();
    // The text has 39 characters, so the box is 2 * 19 + 7 = 45 columns wide. On the 80 by 25
    // screen it starts at column (80 - 45) / 2 = 17 and row (25 - 3) / 2 = 11.
    expect_frame(t, 11, 17, 13, 61);
    // The interior is 43 columns wide from column 18, so the centred text starts at 18 + (43 - 39)
    // / 2 = 20.
    EXPECT_EQ(t.row_cp437(12).substr(20, 39), "Please insert Disk 2 and press Enter...");
    EXPECT_EQ(t.attribute(12, 30), 0x17);
    t.send_text("q");
    EXPECT_EQ(t.wait_exit(), 4);
}

TEST(ShowRebootReminder, WaitsForAnyKey) {
    Terminal t;
    start_box(t, [] {
        show_reboot_reminder();
        return 5;
    });
    ASSERT_TRUE(t.wait_for_text("<< Reminder >>")) << t.screen_text();
    t.settle();
    expect_frame(t, 9, 9, 15, 69);  // 7 x 61 centred
    EXPECT_NE(t.row_text(10).find("<< Reminder >>"), std::string::npos);
    EXPECT_NE(t.row_text(12).find("You will need to reboot your computer"), std::string::npos);
    // The key line is on interior row 4, screen row 10 + 4 = 14, just above the bottom border.
    EXPECT_NE(t.row_text(14).find("Press a key to continue..."), std::string::npos);
    EXPECT_EQ(t.attribute(10, 10), 0x17);
    t.send_key("Escape");  // any key, Escape too
    EXPECT_EQ(t.wait_exit(), 5);
}

TEST(ShowStatusNote, StaysAboutOneAndAHalfSeconds) {
    Terminal t;
    start_box(t, [] {
        show_status_note("Updating Config.sys...");
        // 44 characters exactly fill the interior of the 46-column box; the 45 of the next note
        // are one too many.
        show_status_note(std::string(44, 'a'));
        show_status_note(std::string(45, 'b'));
        return 0;
    });
    ASSERT_TRUE(t.wait_for_text("Updating Config.sys...")) << t.screen_text();
    // The clock runs from the first note's appearance to the second's, so it measures how long the
    // first one stayed. The limits leave room around 1.5 seconds for delays in drawing and reading
    // the screen.
    const auto shown = std::chrono::steady_clock::now();
    expect_frame(t, 10, 17, 14, 62);  // 5 x 46 centred
    EXPECT_TRUE(t.wait_for_text_at(12, std::string(44, 'a')));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
    EXPECT_GT(seconds, 1.2);
    EXPECT_LT(seconds, 2.5);
    // The 45-character text is too wide: its box stays empty.
    EXPECT_TRUE(t.wait_for_text_gone(std::string(44, 'a')));
    // Gives the third box time to draw, so that the missing text is not merely late.
    t.settle(300);
    EXPECT_EQ(t.screen_text().find("bbbb"), std::string::npos);
    EXPECT_EQ(t.wait_exit(), 0);
}

// A drive C: in a temporary directory for the location dialog.
class SystemFileLocation : public ::testing::Test {
  protected:
    // Only DOS exists on the drive: a path there reaches the Create choice, while any other
    // directory gets the plain retry.
    void SetUp() override { std::filesystem::create_directories(drive_c_ / "DOS"); }

    void start(Terminal& t, int kind) {
        const std::string drive = drive_c_.string();
        start_box(t, [drive, kind] {
            // The drive map is set up inside the box's process. Drive number 2 is C:, counting
            // from A: as 0.
            reset_drive_map_for_tests();
            map_drive(2, drive);
            select_drive(2);
            std::string path = "C:\\AUTOEXEC.BAT";
            const int result = ask_system_file(false, kind, path);
            // The exit status holds only a small number, so the path comes back through a file.
            // The temporary stream closes at the end of this statement, before the process returns
            // its result.
            std::ofstream(drive + "/result") << result << '|' << path;
            return result;
        });
    }
    // Meaningful only after wait_exit, once the box's process has written the file.
    std::string result() { return read_host_file(drive_c_ / "result"); }

    // Has to be declared before drive_c_, which is initialised from it; members are initialised in
    // the order of declaration.
    HostTempDir drive_c_dir_;
    const std::filesystem::path drive_c_ = drive_c_dir_.path();
};

TEST_F(SystemFileLocation, MissingDirectoryRetriesAndExistingOneOffersCreate) {
    Terminal t;
    start(t, kSystemFileConfig);
    ASSERT_TRUE(t.wait_for_text("<< Config.sys may need updating >>")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("Config.sys file is")) << t.screen_text();
    ASSERT_TRUE(t.wait_for_text("Path:"));
    t.send_text("c:\\nothere");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("<< Config.sys not found >>")) << t.screen_text();
    EXPECT_TRUE(t.wait_for_text("Press a key to retry..."));
    // Create and Try Again must not be offered for a directory that does not exist.
    EXPECT_EQ(t.screen_text().find("Try Again"), std::string::npos);
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text_gone("<< Config.sys not found >>")) << t.screen_text();
    // The whole path is typed again because the field starts empty after a retry.
    t.send_text("C:\\DOS");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text(" Try Again ")) << t.screen_text();
    EXPECT_EQ(t.screen_text().find("Press a key to retry"), std::string::npos);
    // The menu starts on Create, so Right moves the bar to Try Again.
    t.send_key("Right");
    t.send_key("Enter");  // Try Again: the location is asked for again
    ASSERT_TRUE(t.wait_for_text_gone(" Try Again ")) << t.screen_text();
    // The trailing backslash must not be doubled in the resulting path, checked at the end.
    t.send_text("C:\\DOS\\");
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text(" Create ")) << t.screen_text();
    t.send_text("c");
    EXPECT_EQ(t.wait_exit(), 1);
    // Create makes the file itself, so it must be on the host drive when the box ends.
    EXPECT_TRUE(std::filesystem::exists(drive_c_ / "DOS" / "Config.sys"));
    EXPECT_EQ(result(), "1|C:\\DOS\\Config.sys");
}

TEST_F(SystemFileLocation, FoundFileAndEscape) {
    std::ofstream(drive_c_ / "DOS" / "AUTOEXEC.BAT") << "@ECHO OFF\r\n";
    Terminal t;
    start(t, kSystemFileAutoexecPath);
    ASSERT_TRUE(t.wait_for_text("<< Autoexec.bat may need updating >>")) << t.screen_text();
    t.send_text("y");
    ASSERT_TRUE(t.wait_for_text("Autoexec.bat file is")) << t.screen_text();
    t.send_text("c:\\dos");
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 1);
    // The directory typed in lower case comes back in upper case, and the file name is spelled
    // Autoexec.bat although the file on the drive is AUTOEXEC.BAT.
    EXPECT_EQ(result(), "1|C:\\DOS\\Autoexec.bat");

    // Uses the same drive, so this run overwrites the first one's result file.
    Terminal gives_up;
    start(gives_up, kSystemFileAutoexecSet);
    ASSERT_TRUE(gives_up.wait_for_text("may need updating"));
    gives_up.send_key("Enter");
    // The location window must be up before Escape is sent, since at the question before it Escape
    // would only ask again.
    ASSERT_TRUE(gives_up.wait_for_text("(Escape aborts.)")) << gives_up.screen_text();
    gives_up.send_key("Escape");
    EXPECT_EQ(gives_up.wait_exit(), 0);
    // Giving up returns 0 and leaves the caller's default path unchanged.
    EXPECT_EQ(result(), "0|C:\\AUTOEXEC.BAT");
}

TEST(ShowLaunchFailure, ShowsTheSystemTextAndWaits) {
    Terminal t;
    start_box(t, [] {
        show_launch_failure(ENOENT);
        return 3;
    });
    ASSERT_TRUE(t.wait_for_text("An attempt to execute an external program has failed."))
        << t.screen_text();
    t.settle();
    // 11 x 61 centred: rows 7 to 17; the system's text on interior row 3.
    expect_frame(t, 7, 9, 17, 69);
    // Interior row 3 is screen row 8 + 3 = 11, and the key line on interior row 7 is row 15.
    EXPECT_NE(t.row_text(11).find("No such file or directory"), std::string::npos)
        << t.screen_text();
    EXPECT_TRUE(t.wait_for_text_at(15, "Press a key to continue, or Escape to quit..."));
    // Enter ends the wait directly; Escape would bring up the confirmation box first.
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 3);
}

}  // namespace
}  // namespace wf
