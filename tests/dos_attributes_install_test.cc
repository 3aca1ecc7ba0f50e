// ATTRIBSAVE on a Linux drive: the hidden, system and archive bits of archive members and of
// copied files in user.DOSATTRIB as DOSBox Staging and Samba read it, none without ATTRIBSAVE,
// and no host execute bit on any installed file, whatever the disk's files had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/command_run.h"
#include "tests/support/fat_images.h"
#include "tests/support/host_files.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// The value of user.DOSATTRIB, or nullopt without one.
std::optional<std::string> dos_attribute_of(const fs::path& path) {
    char value[256];
    const ssize_t length = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    if (length < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(length));
}

class AttributeInstall : public ::testing::Test, protected InstallRoot {
  protected:
    void make_disk(bool attribsave) {
        fs::remove_all(disk(1));
        fs::remove_all(drive_c());
        fs::create_directories(drive_c());
        const testing::TestArchive archive{
            .members = {{.name = "HIDDEN.DAT", .data = "h", .external_attributes = 0x22},
                        {.name = "SYSTEM.DAT", .data = "s", .external_attributes = 0x24},
                        {.name = "PLAIN.DAT", .data = "p", .external_attributes = 0x20}}};
        write_host_file(disk(1) / "PARTS.ZIP", archive.build());
        write_host_file(disk(1) / "RUNME.COM", "\xCD\x20");
        write_host_file(disk(1) / "IO.SYS", "io");
        fs::permissions(disk(1) / "RUNME.COM", fs::perms(0755));
        setxattr((disk(1) / "IO.SYS").c_str(), "user.DOSATTRIB", "0x27", 4, 0);
        fs::permissions(disk(1) / "IO.SYS", fs::perms(0444));
        write_host_file(disk(1) / "INSTALL.001",
                        std::string(attribsave ? "ATTRIBSAVE\r\n" : "") +
                            "USER,APP,\"App\",C:\\APP\r\nFILE,APP,PARTS.ZIP\r\n"
                            "UNZip,APP,PARTS\r\nFILE,APP,RUNME.COM\r\nFILE,APP,IO.SYS\r\nEND\r\n");
    }
    CommandRun install() {
        return run_host_command(std::string(WF_BINARY) +
                                " --unattended --drive C=" + shell_word(drive_c().string()) + " " +
                                shell_word(disk(1).string()) + " </dev/null 2>&1");
    }
};

TEST_F(AttributeInstall, HiddenAndSystemKeptInUserDosAttribOnlyWithAttribSave) {
    make_disk(true);
    CommandRun run = install();
    ASSERT_EQ(run.status, 0) << run.out;
    const fs::path app = drive_c() / "APP";
    // Members of an MS-DOS archive come out in lower case.
    EXPECT_EQ(dos_attribute_of(app / "hidden.dat"), "0x22");
    EXPECT_EQ(dos_attribute_of(app / "system.dat"), "0x24");
    EXPECT_EQ(dos_attribute_of(app / "plain.dat"), "0x20");
    EXPECT_EQ(dos_attribute_of(app / "IO.SYS"), "0x26");  // the source's hidden and system
    EXPECT_EQ(fs::status(app / "IO.SYS").permissions() & fs::perms::owner_write,
              fs::perms::none);  // read-only as the mode bit

    make_disk(false);
    run = install();
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* name : {"hidden.dat", "system.dat", "plain.dat", "RUNME.COM", "IO.SYS"})
        EXPECT_EQ(dos_attribute_of(app / name), std::nullopt) << name;
}

TEST_F(AttributeInstall, NoInstalledFileGetsAnExecuteBit) {
    for (const bool attribsave : {false, true}) {
        make_disk(attribsave);
        const CommandRun run = install();
        ASSERT_EQ(run.status, 0) << run.out;
        for (const auto& entry : fs::recursive_directory_iterator(drive_c())) {
            if (!entry.is_regular_file()) continue;
            const fs::perms execute =
                fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
            EXPECT_EQ(entry.status().permissions() & execute, fs::perms::none)
                << entry.path() << (attribsave ? " with ATTRIBSAVE" : "");
        }
    }
}

}  // namespace
}  // namespace wf
