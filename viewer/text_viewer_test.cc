/*
 * Runs the viewer on a headless screen of 25 rows and 80 columns, with files on a scratch drive
 * and key presses queued before each call. The fixture fills row 3 with '#' in attribute 0x4E, so
 * a rectangle that was not put back shows up as a changed cell. The tests cover the result codes,
 * the return of screen and cursor, and the marks that stop a file from being shown twice.
 */
#include "viewer/text_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>

#include "app/screen_questions.h"
#include "engine/view_files.h"
#include "script/run_state.h"
#include "tests/support/destinations.h"
#include "tests/support/test_drive.h"
#include "ui/keys.h"
#include "ui/screens.h"
#include "ui/view_screen.h"
#include "ui/window.h"

namespace wf {
namespace {

class TextViewer : public ::testing::Test {
  protected:
    void SetUp() override {
        init_text_windows_headless(25, 80);
        print_on_screen(3, 0, 0x4E, std::string(80, '#'));
        drive.write("README.TXT", "first\r\nsecond\r\n");
        // Opening a FIFO for reading normally blocks until a writer appears, so an open that
        // waited would hang the test here.
        mkfifo(drive.host("FIFO.TXT").c_str(), 0600);
        run_.program_arguments = {"A:\\WRENFOLD.EXE"};
    }
    ScopedTestDrive drive;
    ScreenQuestions screen_;
    RunState run_{screen_};
};

TEST_F(TextViewer, RefusesBadArgumentsAndMissingFiles) {
    struct Case {
        const char* name;
        std::string file;
        int left, top, right, bottom;
        std::size_t buffer_size;
        int result;
    };
    // The sizes and edges sit just past their limits: 8191 is one below the smallest buffer, and
    // column 80 and row 25 are the first ones off the screen. No keys are queued, since every case
    // must return before the key loop.
    const Case cases[] = {
        {"buffer too small", "C:\\README.TXT", 2, 2, 75, 20, 8191, kViewBadArguments},
        {"left not before right", "C:\\README.TXT", 10, 2, 10, 20, 8192, kViewBadArguments},
        {"top not above bottom", "C:\\README.TXT", 2, 9, 75, 9, 8192, kViewBadArguments},
        {"negative", "C:\\README.TXT", -1, 2, 75, 20, 8192, kViewBadArguments},
        {"right off the screen", "C:\\README.TXT", 2, 2, 80, 20, 8192, kViewBadArguments},
        {"bottom off the screen", "C:\\README.TXT", 2, 2, 75, 25, 8192, kViewBadArguments},
        {"missing file", "C:\\NONE.TXT", 2, 2, 75, 20, 8192, kViewCannotOpen},
        {"a directory", "C:\\", 2, 2, 75, 20, 8192, kViewCannotOpen},
        {"a FIFO, not waited for", "C:\\FIFO.TXT", 2, 2, 75, 20, 8192, kViewCannotOpen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view_text_file(c.file, c.left, c.top, c.right, c.bottom, 7, 1, c.buffer_size),
                  c.result)
            << c.name;
        // The cursor is already hidden when show_file fails, so this checks that the early returns
        // bring it back too.
        EXPECT_FALSE(cursor_shape().hidden) << c.name;
        EXPECT_EQ(screen_cell(3, 5).character, '#') << c.name;
    }
}

TEST_F(TextViewer, LeavesTheScreenAndCursorAsTheyWere) {
    // Hidden beforehand, so that restoring the old state can be told apart from simply showing the
    // cursor.
    hide_cursor();
    // Escape has to come last, as it is what ends the key loop.
    feed_keys({kKeyDown, kKeyRight, kKeyEscape});
    // The buffer is never larger than the file, whatever size is asked for.
    EXPECT_EQ(view_text_file("C:\\README.TXT", 0, 0, 79, 24, 15, 1, SIZE_MAX), kViewShown);
    EXPECT_TRUE(cursor_shape().hidden);
    EXPECT_EQ(screen_cell(3, 5).character, '#');
    EXPECT_EQ(screen_cell(3, 5).attribute, 0x4E);
    EXPECT_EQ(screen_cell(0, 0).character, ' ');
}

TEST_F(TextViewer, ShowsEachChosenViewFileOnce) {
    EntryList<DestinationEntry> destinations;
    auto add = [&](const char* label, const char* path, OptionMode mode) {
        entry_list_append(make_destination(label, path, mode), destinations);
    };
    add("APP", "C:\\", OptionMode::Install);
    add("DOCS", "C:\\DOCS\\", OptionMode::Option);
    EntryList<ViewItem> views;
    entry_list_append(ViewItem{"!docs\\readme.txt"}, views);
    entry_list_append(ViewItem{"!app\\readme.txt"}, views);
    entry_list_append(ViewItem{"!HOME\\" + std::string(80, 'X')}, views);  // too long
    feed_keys({kKeyEscape});  // the one file shown; a second would find no key and abort
    show_view_files(views, destinations, run_);
    std::vector<ViewItem> items(views.begin(), views.end());
    EXPECT_EQ(items[0].skip, 1);
    EXPECT_EQ(items[1].file, "C:\\README.TXT");
    EXPECT_EQ(items[1].skip, 1);
    EXPECT_EQ(items[2].skip, 1);
    // The only Escape is used up by now, so this call passes only if the skip marks keep each file
    // from being shown again.
    show_view_files(views, destinations, run_);
    EXPECT_EQ(screen_cell(1, 1).character, ' ');  // the window is closed
}

}  // namespace
}  // namespace wf
