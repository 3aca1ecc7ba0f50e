// The cursor, editing and function keys in each common encoding, under a TERM whose terminfo
// names other sequences (vt100 knows few keys, the Linux console its own): in the text viewer
// and in the destination dialog every encoding acts as its key, and none moves the run on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

const std::vector<std::string> kHome = {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"};
const std::vector<std::string> kEnd = {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"};
const std::vector<std::string> kUp = {"\x1b[A", "\x1bOA"};
const std::vector<std::string> kDown = {"\x1b[B", "\x1bOB"};
const std::vector<std::string> kRight = {"\x1b[C", "\x1bOC"};
const std::vector<std::string> kLeft = {"\x1b[D", "\x1bOD"};
const std::vector<std::string> kPgUp = {"\x1b[5~"};
const std::vector<std::string> kPgDn = {"\x1b[6~"};
// Keys that neither screen acts on, and sequences of no key at all: each must vanish whole.
const std::vector<std::string> kWithoutEffect = {
    "\x1bOP",   "\x1b[11~", "\x1b[[A",  "\x1bOQ",    "\x1b[12~", "\x1b[[B",  "\x1bOR",   "\x1b[13~",
    "\x1b[[C",  "\x1bOS",   "\x1b[14~", "\x1b[[D",   "\x1b[15~", "\x1b[[E",  "\x1b[17~", "\x1b[18~",
    "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[1;5H", "\x1b[99~", "\x1b[200~"};

class KeyEncodings : public ::testing::TestWithParam<const char*> {
  protected:
    HostTempDir drive_c;
    term::Terminal t{term::Options{25, 80, {}, {{"TERM", GetParam()}}}};

    void start(const std::string& disk) {
        ASSERT_TRUE(t.start({"--drive", "C=" + drive_c.str(), std::string(WF_TEST_DATA) + disk}));
        ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
        t.settle();
    }
    void send(const std::string& sequence) {
        t.send_text(sequence);
        t.settle(60);
    }
};

// The viewer's text rows are 2 to 20 of the 80 x 25 screen, from column 2.
std::string viewer_row(term::Terminal& t, int row) { return t.row_cp437(row).substr(2, 7); }

TEST_P(KeyEncodings, ActAsTheirKeysInTheViewer) {
    start("/viewer/readme");
    t.send_key("CtrlEnter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for_text("C:\\APP\\README.TXT")) << t.screen_text();
    t.settle();
    auto expect_top = [&](const std::vector<std::string>& encodings, const std::string& top,
                          const std::string& back) {
        for (const std::string& sequence : encodings) {
            send(sequence);
            EXPECT_EQ(viewer_row(t, 2), top) << sequence.substr(1) << "\n" << t.screen_text();
            send(back);
        }
    };
    expect_top(kEnd, "Line 22", kHome[0]);
    send(kEnd[0]);
    expect_top(kHome, "Line 01", kEnd[0]);
    send(kHome[0]);
    expect_top(kPgDn, "Line 20", kHome[0]);
    expect_top(kDown, "Line 02", kHome[0]);
    send(kEnd[0]);
    expect_top(kUp, "Line 21", kEnd[0]);
    send(kHome[0]);
    for (const std::string& sequence : kRight) {
        send(sequence);
        EXPECT_EQ(t.row_cp437(6).substr(2, 3), "cde") << sequence.substr(1);
        send(kLeft[0]);
    }
    send(kRight[0]);
    for (const std::string& sequence : kLeft) {
        send(sequence);
        EXPECT_EQ(t.row_cp437(6).substr(2, 3), "Lin") << sequence.substr(1);
        send(kRight[0]);
    }
    send(kLeft[0]);
    send(kPgDn[0]);
    expect_top(kPgUp, "Line 01", kPgDn[0]);
    send(kHome[0]);
    // Insert and Delete, the function keys and the unknown: nothing moves, nothing closes.
    for (const std::string& sequence : kWithoutEffect) send(sequence);
    send("\x1b[2~");
    send("\x1b[3~");
    t.settle(300);
    EXPECT_EQ(viewer_row(t, 2), "Line 01") << t.screen_text();
    EXPECT_NE(t.row_of("C:\\APP\\README.TXT"), -1) << t.screen_text();
    send(kDown[0]);
    EXPECT_EQ(viewer_row(t, 2), "Line 02") << t.screen_text();
    t.send_key("Escape");
    ASSERT_TRUE(t.wait_for_text("All done")) << t.screen_text();
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
}

// The destination dialog's directory field of the application ("APP\") on row 12 from column
// 33; its drive field is at column 30, and the system files' drive field below it.
constexpr int kRow = 12;
constexpr int kDirectoryCol = 33;
constexpr int kDriveCol = 30;

TEST_P(KeyEncodings, ActAsTheirKeysInAForm) {
    start("/ui/destinations");
    t.send_key("Tab");
    t.settle();
    auto expect_cursor = [&](const std::vector<std::string>& encodings, int col,
                             const std::string& back, int row = kRow) {
        for (const std::string& sequence : encodings) {
            send(sequence);
            EXPECT_EQ(t.cursor(), std::make_pair(row, col))
                << sequence.substr(1) << t.screen_text();
            send(back);
        }
    };
    expect_cursor(kEnd, kDirectoryCol + 4, kHome[0]);
    send(kEnd[0]);
    expect_cursor(kHome, kDirectoryCol, kEnd[0]);
    send(kHome[0]);
    expect_cursor(kRight, kDirectoryCol + 1, kHome[0]);
    send(kRight[0]);
    expect_cursor(kLeft, kDirectoryCol, kRight[0]);
    send(kLeft[0]);
    expect_cursor(kDown, kDriveCol, "\x1b[Z", kRow + 1);  // the system files' drive
    expect_cursor(kUp, kDriveCol, "\t");
    EXPECT_EQ(t.cursor(), std::make_pair(kRow, kDirectoryCol));
    for (const std::string& sequence : kPgUp) send(sequence);
    for (const std::string& sequence : kPgDn) send(sequence);
    for (const std::string& sequence : kWithoutEffect) send(sequence);
    t.settle(300);
    EXPECT_EQ(t.row_cp437(kRow).substr(kDirectoryCol, 5), "APP\\ ") << t.screen_text();
    EXPECT_EQ(t.cursor(), std::make_pair(kRow, kDirectoryCol));
    send("\x1b[3~");  // Delete: "PP\"
    send("\x1b[2~");  // Insert mode, so that X goes before them
    send("X");
    EXPECT_EQ(t.row_cp437(kRow).substr(kDirectoryCol, 5), "XPP\\ ") << t.screen_text();
    t.send_key("CtrlEnter");
    ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
    t.send_key("Enter");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
    EXPECT_TRUE(std::filesystem::is_directory(drive_c.path() / "XPP"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyEncodings, ::testing::Values("vt100", "linux"));

}  // namespace
}  // namespace wf
