// UNZip lines as a user sees them: the installer in a terminal, the engine's lines in the
// transfer log, the extracted tree in the directory that stands for drive C:.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "tests/term/term_harness.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::TestArchive;

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ArchiveInstallation : public ::testing::Test {
  protected:
    ArchiveInstallation() {
        std::string pattern = (fs::temp_directory_path() / "wf-unzip-install-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(drive_c());
    }
    ~ArchiveInstallation() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path disk() const { return root_ / "disk1"; }
    fs::path drive_c() const { return root_ / "drive_c"; }

    void install(const std::string& archive) {
        write_file(disk() / "INSTALL.001",
                   "USER,APP,\"Application\",C:\\APP\r\n"
                   "FILE,APP,DATA.ZIP\r\n"
                   "UNZip,APP,DATA\r\n"
                   "END\r\n");
        write_file(disk() / "DATA.ZIP", archive);
        ASSERT_TRUE(terminal_->start({"--drive", "C=" + drive_c().string(), disk().string()}));
        wait_for("Destination Directory Entry");
        terminal_->send_key("Enter");
        terminal_->send_key("Enter");
        wait_for("Are these entries okay?");
        terminal_->send_key("Enter");
    }
    void wait_for(const std::string& text) {
        ASSERT_TRUE(terminal_->wait_for_text(text)) << "missing: " << text << "\n"
                                                    << terminal_->screen_text();
        terminal_->settle(50);
    }

    fs::path root_;
    std::unique_ptr<term::Terminal> terminal_ = std::make_unique<term::Terminal>();
};

TEST_F(ArchiveInstallation, UnpacksIntoTheDestinationWithItsLinesInTheLog) {
    std::string big(60000, 'd');
    for (std::size_t i = 0; i < big.size(); i += 5) big[i] = static_cast<char>(i >> 3);
    install(TestArchive{.members = {{.name = "DOCS/", .data = ""},
                                    {.name = "DOCS/README.TXT", .data = "Read me.\r\n"},
                                    {.name = "BIN/PROG.EXE", .data = big, .method = 8}}}
                .build());
    EXPECT_EQ(terminal_->wait_exit(), 0) << terminal_->screen_text();
    const std::string& shown = terminal_->output();
    for (const char* line :
         {"Transferring A:\\DATA.ZIP to C:\\APP\\DATA.ZIP", "Searching DATA", "Creating: docs/",
          "Extracting: docs/readme.txt", "Inflating: bin/prog.exe"})
        EXPECT_NE(shown.find(line), std::string::npos) << line;
    const fs::path app = drive_c() / "APP";
    EXPECT_EQ(read_file(app / "docs" / "readme.txt"), "Read me.\r\n");
    EXPECT_EQ(read_file(app / "bin" / "prog.exe"), big);
    std::set<std::string> installed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(drive_c()))
        installed.insert(fs::relative(entry.path(), drive_c()).string());
    EXPECT_EQ(installed, (std::set<std::string>{"APP", "APP/docs", "APP/docs/readme.txt", "APP/bin",
                                                "APP/bin/prog.exe"}));
}

TEST_F(ArchiveInstallation, ADamagedArchiveEndsWithCode17) {
    install(TestArchive{.members = {{.name = "A.TXT", .data = "damaged", .crc = 1}}}.build());
    wait_for("Error decompressing");
    EXPECT_NE(terminal_->screen_text().find("C:\\APP\\DATA.zip"), std::string::npos)
        << terminal_->screen_text();
    terminal_->send_key("Enter");
    EXPECT_EQ(terminal_->wait_exit(), 17);
    EXPECT_EQ(read_file(drive_c() / "APP" / "a.txt"), "damaged");
    EXPECT_TRUE(fs::exists(drive_c() / "APP" / "DATA.ZIP"));
}

}  // namespace
}  // namespace wf
