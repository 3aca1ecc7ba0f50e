// A long transfer log as a user sees it: an archive of thousands of tiny members scrolls the
// log window once per member, and the terminal gets frames at its own pace, not a screen per
// line, while every wait still shows the screen as it stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/installer_terminal.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::TestArchive;
using testing::TestMember;

constexpr int kMembers = 3000;
constexpr std::size_t kScreenCells = std::size_t{80} * 25;

std::string member_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", number);
    return name;
}

class TransferLogScreen : public InstallerTerminalTest {};

// The last member exists already, so VERIFY asks about it with the log of all the others
// behind the question: the log as it stands then must be on the screen.
TEST_F(TransferLogScreen, ThousandsOfMembersCostFarLessThanAScreenEach) {
    TestArchive archive;
    for (int number = 0; number < kMembers; ++number)
        archive.members.push_back(TestMember{.name = member_name(number), .data = "x"});
    archive.members.push_back(TestMember{.name = "LAST.TXT", .data = "new"});
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,APP,\"Application\",C:\\APP\r\n"
                    "FILE,APP,DATA.ZIP\r\n"
                    "UNZip,APP,DATA,VERIFY\r\n"
                    "END\r\n");
    write_host_file(disk(1) / "DATA.ZIP", archive.build());
    write_host_file(drive_c() / "APP" / "last.txt", "old");
    ASSERT_TRUE(terminal_->start({"--drive", "C=" + drive_c().string(), disk(1).string()}));
    accept_destinations();

    wait_for("<< File already exists >>");
    EXPECT_GE(terminal_->row_of("last.txt"), 0) << terminal_->screen_text();
    // The log window (rows 9 to 20) scrolled full: the last members below the question box,
    // the cursor's empty row under them, the others' lines cut by the box.
    for (int row = 17; row <= 19; ++row)
        EXPECT_EQ(terminal_->column_of(row, "Extracting: " + member_name(2980 + row)), 6)
            << terminal_->screen_text();
    EXPECT_EQ(terminal_->column_of(20, "Extracting"), -1) << terminal_->screen_text();
    for (int row = 9; row <= 16; ++row)
        EXPECT_EQ(terminal_->column_of(row, "Extractin"), 6) << terminal_->screen_text();
    terminal_->send_text("y");
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    // Written line by line the log cost about 200 bytes a member; a twentieth of a screen a
    // member leaves room for the frames of a slow run.
    EXPECT_LT(terminal_->output().size(), kMembers * kScreenCells / 20);

    EXPECT_EQ(read_host_file(drive_c() / "APP" / "last.txt"), "new");
    int installed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(drive_c() / "APP"))
        installed += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(installed, kMembers + 1);
}

}  // namespace
}  // namespace wf
