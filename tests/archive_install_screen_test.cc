// UNZip lines as a user sees them: the installer in a terminal, the engine's lines in the
// transfer log, the extracted tree in the directory that stands for drive C:.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/installer_terminal.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::TestArchive;

// The script first copies DATA.ZIP to C:\APP and then unpacks that copy, which UNZip names without
// its extension. install() returns while the program is still running, so each test has to wait
// for its end.
class ArchiveInstallation : public InstallerTerminalTest {
  protected:
    void install(const std::string& archive) {
        write_host_file(disk(1) / "INSTALL.001",
                        "USER,APP,\"Application\",C:\\APP\r\n"
                        "FILE,APP,DATA.ZIP\r\n"
                        "UNZip,APP,DATA\r\n"
                        "END\r\n");
        write_host_file(disk(1) / "DATA.ZIP", archive);
        ASSERT_TRUE(terminal_->start({"--drive", "C=" + drive_c().string(), "--log",
                                      install_log().string(), disk(1).string()}));
        accept_destinations();
    }
};

TEST_F(ArchiveInstallation, UnpacksIntoTheDestinationWithItsLinesInTheLog) {
    // Every fifth byte is replaced by its index divided by 8, cut to one byte: index 40 gives 5
    // and index 2050 gives 256, which becomes 0. The data is thus not one long run, yet repeats
    // enough to compress.
    std::string big(60000, 'd');
    for (std::size_t i = 0; i < big.size(); i += 5) big[i] = static_cast<char>(i >> 3);
    // DOCS/ has an entry of its own, but BIN/ appears only within a file's name and must be
    // created on the way. Method 8 is deflate, hence "Inflating" for PROG.EXE.
    install(TestArchive{.members = {{.name = "DOCS/", .data = ""},
                                    {.name = "DOCS/README.TXT", .data = "Read me.\r\n"},
                                    {.name = "BIN/PROG.EXE", .data = big, .method = 8}}}
                .build());
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    expect_logged({"Transferring A:\\DATA.ZIP to C:\\APP\\DATA.ZIP", "Searching DATA",
                   "Creating: docs/", "Extracting: docs/readme.txt", "Inflating: bin/prog.exe"});
    const fs::path app = drive_c() / "APP";
    // The archive's upper-case names arrive in lower case, both directories and files.
    EXPECT_EQ(read_host_file(app / "docs" / "readme.txt"), "Read me.\r\n");
    EXPECT_EQ(read_host_file(app / "bin" / "prog.exe"), big);
    std::set<std::string> installed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(drive_c()))
        installed.insert(fs::relative(entry.path(), drive_c()).string());
    // DATA.ZIP is not in the set: the copy on C: is removed once it has been unpacked.
    EXPECT_EQ(installed, (std::set<std::string>{"APP", "APP/docs", "APP/docs/readme.txt", "APP/bin",
                                                "APP/bin/prog.exe"}));
}

TEST_F(ArchiveInstallation, ADamagedArchiveEndsWithCode17) {
    // The stored checksum 1 does not match the data, although the data itself can be read in full.
    install(TestArchive{.members = {{.name = "A.TXT", .data = "damaged", .crc = 1}}}.build());
    wait_for("Error decompressing");
    EXPECT_NE(terminal_->screen_text().find("C:\\APP\\DATA.zip"), std::string::npos)
        << terminal_->screen_text();
    terminal_->send_key("Enter");
    EXPECT_EQ(terminal_->wait_exit(), 17);
    // The file stays on the drive with all its bytes even though its checksum failed.
    EXPECT_EQ(read_host_file(drive_c() / "APP" / "a.txt"), "damaged");
    EXPECT_TRUE(fs::exists(drive_c() / "APP" / "DATA.ZIP"));  // kept for a manual installation
}

}  // namespace
}  // namespace wf
