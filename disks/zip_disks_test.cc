/*
 * Makes a one-member archive with Python's zipfile, reads it back whole, then damages one field at
 * a time and checks the exact error text. The helper member_read lists the archive and decodes its
 * first member, returning the first error from either step. The tests need python3 on the host.
 */
#include "disks/zip_disks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/fat_images.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// A deflated archive of DISK1/A.TXT (3000 bytes) made by Python's zipfile.
fs::path make_archive(const fs::path& directory) {
    fs::path archive = directory / "set.zip";
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('DISK1/A.TXT', b'abc' * 1000)\n";
    write_host_file(directory / "zip.py", script);
    EXPECT_EQ(run_host_command("python3 " + shell_word((directory / "zip.py").string()) + " " +
                               shell_word(archive.string()))
                  .status,
              0);
    return archive;
}

// The member's text after the damage, or "" when it reads whole and right.
std::string member_read(const fs::path& archive, uint64_t limit = 1 << 20) {
    std::string error;
    std::unique_ptr<ImageBytes> bytes = open_image_file(archive.string(), error);
    std::vector<ZipMember> members;
    if (bytes == nullptr || !list_zip_members(*bytes, members, error)) return error;
    std::vector<uint8_t> data;
    // The at() call throws on an empty list, which fails the test instead of reading past the
    // vector.
    if (!read_zip_member(*bytes, members.at(0), limit, data, error)) return error;
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "abc";
    EXPECT_EQ(std::string(data.begin(), data.end()), expected);
    return "";
}

TEST(ZipDisksTest, MembersAreReadWholeAndDamageIsNamed) {
    HostTempDir dir;
    const fs::path archive = make_archive(dir.path());
    EXPECT_EQ(member_read(archive), "");
    EXPECT_EQ(member_read(archive, 1000),
              "DISK1/A.TXT is too large to read from the archive (3000 bytes, at most "
              "1000): unpack it first");

    // The good archive is kept in memory, since each case starts by writing it back.
    const std::string data = read_host_file(archive);
    const uint64_t central = data.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    struct Case {
        const char* what;
        uint64_t offset;
        uint64_t value;
        int bytes;
        const char* expected;
    };
    // Offsets from central are those of the member's central header: flags at 8, method at 10, CRC
    // at 16 and local header offset at 42. The end record has no comment, so it takes the last 22
    // bytes, and its directory offset at byte 16 lies 22 - 16 = 6 bytes before the end.
    const Case cases[] = {
        {"a wrong CRC", central + 16, 0x12345678, 4, "DISK1/A.TXT: bad data (CRC or size differs)"},
        {"an encrypted member", central + 8, 1, 2, "DISK1/A.TXT is encrypted"},
        {"a local header elsewhere", central + 42, 7, 4,
         "DISK1/A.TXT: its local header is not where the central directory says"},
        {"a method not read", central + 10, 99, 2,
         "DISK1/A.TXT: a compression method not read (99)"},
        {"a central directory past the end", data.size() - 6, 0x7FFFFFF0, 4,
         "a ZIP archive whose central directory lies outside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this rewrite the damage of one case would still be there in the next, and an
        // earlier check could answer for it.
        write_host_file(archive, data);
        patch_image(archive, c.offset, c.value, c.bytes);
        EXPECT_EQ(member_read(archive), c.expected);
    }
    // Cutting at the central directory also takes away the end record behind it.
    write_host_file(archive, data.substr(0, central));
    EXPECT_EQ(member_read(archive), "a ZIP archive without its end record");
}

}  // namespace
}  // namespace wf
