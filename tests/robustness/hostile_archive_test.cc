// Archives made to attack the installer: names that try to leave the destination, links that
// point outside it, huge counts and sizes, and directories that point where nothing is.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "tests/support/test_drive.h"
#include "unzip/memory_streams.h"
#include "unzip/test_archive.h"
#include "unzip/zip_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::TestArchive;
using testing::TestMember;

std::vector<std::string> names_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(directory))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> tree_of(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(directory))
        names.push_back(e.path().lexically_relative(directory).string());
    std::sort(names.begin(), names.end());
    return names;
}

void put32_at(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The destination C:\DEST, current directory of the extraction, holds symbolic links to a
// directory "outside" beside the drive: LINK to the directory, FILELINK to the file KEEP.TXT
// in it and DANGLING to a file not yet there. Nothing may arrive beside the drive or through
// a link.
class HostileArchive : public ::testing::Test {
  protected:
    void SetUp() override {
        outside_ = drive_.root().parent_path() / "outside";
        fs::create_directory(outside_);
        write_host(outside_ / "KEEP.TXT", "keep");
        fs::create_directory(drive_.host("DEST"));
        fs::create_directory_symlink(outside_, drive_.host("DEST/LINK"));
        fs::create_symlink(outside_ / "KEEP.TXT", drive_.host("DEST/FILELINK"));
        fs::create_symlink(outside_ / "NEW.TXT", drive_.host("DEST/DANGLING"));
        ASSERT_EQ(change_directory("C:\\DEST"), 0);
    }
    ZipResult extract(const std::string& bytes, bool test_only = false) {
        write_host(drive_.host("T.ZIP"), bytes);
        return extract_archive("C:\\T.ZIP", OverwritePolicy::Replace, output_,
                               {.test_only = test_only});
    }
    static void write_host(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void expect_confined() const {
        EXPECT_EQ(names_in(drive_.root().parent_path()),
                  (std::vector<std::string>{"disk", "drive_c", "outside"}));
        EXPECT_EQ(names_in(outside_), std::vector<std::string>{"KEEP.TXT"});
        std::ifstream keep(outside_ / "KEEP.TXT");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keep), {}), "keep");
        EXPECT_EQ(names_in(drive_.root()), (std::vector<std::string>{"DEST", "T.ZIP"}));
        EXPECT_TRUE(fs::is_symlink(drive_.host("DEST/LINK")));
    }

    TestDrive drive_;
    fs::path outside_;
    RecordingOutput output_;
};

TEST_F(HostileArchive, NamesThatTryToLeaveTheDestinationStayInsideIt) {
    TestArchive archive;
    for (const char* name : {"../x", "..\\..\\y", "/abs", "\\abs2", "C:\\X", "ctl\x01\x1b[2Jz",
                             "LINK/in.txt", "LINK\\in2.txt", "FILELINK", "DANGLING", "ok/../../w"})
        archive.members.push_back(TestMember{.name = name, .data = "payload"});
    extract(archive.build());
    expect_confined();
    // What stays is written below the destination, under names the mapping made harmless (an
    // MS-DOS archive's names in lower case); a member named as a link to a file replaces the
    // link under the link's own spelling, as it would replace a file, and the file it pointed to
    // is untouched.
    EXPECT_EQ(
        tree_of(drive_.host("DEST")),
        (std::vector<std::string>{"DANGLING", "FILELINK", "LINK", "_.", "_./_.", "_./_./y", "_./x",
                                  "c_", "c_/x", "ctl", "ok", "ok/_.", "ok/_./_.", "ok/_./_./w"}));
    EXPECT_FALSE(fs::is_symlink(drive_.host("DEST/FILELINK")));
    EXPECT_NE(output_.printed.find("mapname:  link exists but is not a directory\n"
                                   "mapame:  unable to process [link/in.txt]\n"),
              std::string::npos)
        << output_.printed;
}

// A deflated member that inflates far past the size its headers state writes no more than that
// size, and the CRC check reports it, as for explode and expand.
TEST_F(HostileArchive, DeflatedOutputIsHeldToTheStatedSize) {
    const std::string bomb(4 << 20, 'z');
    for (bool descriptor : {false, true}) {
        SCOPED_TRACE(descriptor ? "sizes in the central header" : "sizes in the local header");
        TestArchive archive;
        archive.members.push_back(TestMember{.name = "BOMB.BIN",
                                             .data = bomb,
                                             .method = 8,
                                             .descriptor = descriptor,
                                             .stated_size = 10});
        output_.printed.clear();
        EXPECT_EQ(extract(archive.build()), ZipResult::warning);
        EXPECT_EQ(fs::file_size(drive_.host("DEST/bomb.bin")), 10u);
        EXPECT_NE(output_.printed.find(" Bad CRC "), std::string::npos) << output_.printed;
    }
}

TEST_F(HostileArchive, SixtyFiveThousandMembersInBoundedMemory) {
    TestArchive archive;
    archive.members.reserve(65535);
    for (int i = 0; i < 65535; ++i)
        archive.members.push_back(TestMember{.name = "F" + std::to_string(i), .data = "x"});
    const std::string bytes = archive.build();
    write_host(drive_.host("T.ZIP"), bytes);
    // Counted in a child, so that the suite's own memory does not blur the figure.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rusage before {};
        getrusage(RUSAGE_SELF, &before);
        RecordingOutput output;
        ZipResult result =
            extract_archive("C:\\T.ZIP", OverwritePolicy::Replace, output, {.test_only = true});
        struct rusage after {};
        getrusage(RUSAGE_SELF, &after);
        const long grown_kb = after.ru_maxrss - before.ru_maxrss;
        const bool all_tested =
            std::count(output.printed.begin(), output.printed.end(), '\n') >= 65535;
        _exit(result == ZipResult::ok && all_tested ? (grown_kb < 64L * 1024 ? 0 : 2) : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not every member tested, 2: memory grew";
}

TEST_F(HostileArchive, DirectoryAndSizesPointingPastTheEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        ZipResult result;
    };
    TestArchive one;
    one.members.push_back(TestMember{.name = "A.TXT", .data = "alpha"});
    const std::string good = one.build();
    const std::size_t end_record = good.rfind("PK\x05\x06");
    const std::size_t central = good.find("PK\x01\x02");

    std::vector<Case> cases;
    cases.push_back({"central directory past the end", good, ZipResult::severe_error});
    put32_at(cases.back().bytes, end_record + 16, 0xFFFFFF00);
    cases.push_back({"central directory larger than the file", good, ZipResult::severe_error});
    put32_at(cases.back().bytes, end_record + 12, 0x7FFFFFFF);
    cases.push_back({"local header past the end", good, ZipResult::severe_error});
    put32_at(cases.back().bytes, central + 42, 0xFFFFFFF0);
    // The stored member's data is not read beyond the archive: its CRC tells the damage.
    cases.push_back({"huge stated sizes", good, ZipResult::warning});
    for (std::size_t at : {std::size_t{18}, std::size_t{22}, central + 20, central + 24})
        put32_at(cases.back().bytes, at, 0xFFFFFFF0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output_ = RecordingOutput();
        const ZipResult result = extract(c.bytes);
        EXPECT_EQ(result, c.result) << output_.printed;
        expect_confined();
        // Nothing larger than the archive itself was written.
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(drive_.host("DEST")))
            if (e.is_regular_file()) {
                EXPECT_LE(e.file_size(), c.bytes.size()) << e.path();
            }
        std::error_code ignored;
        fs::remove(drive_.host("DEST/A.TXT"), ignored);
    }
}

// Entries whose bytes overlap are refused before anything is written, wherever the overlap
// lies: entries sharing a local header (the same megabyte inflated again for each), a local
// header inside another member's data, data running into the central directory; also behind
// bytes in front of the archive, which shift every offset.
TEST_F(HostileArchive, OverlappingMembersAreRefusedBeforeAnythingIsWritten) {
    TestArchive lone;
    lone.members.push_back(TestMember{.name = "B.TXT", .data = "hidden"});
    const std::string lone_bytes = lone.build();
    const std::string hidden_local = lone_bytes.substr(0, lone_bytes.find("PK\x01\x02"));
    TestArchive three;
    three.members = {TestMember{.name = "A", .data = "xy" + hidden_local},
                     TestMember{.name = "BOMB", .data = std::string(1 << 20, 'b'), .method = 8},
                     TestMember{.name = "C.TXT", .data = "last"}};
    const auto built = [&](const std::string& prefix) {
        TestArchive archive = three;
        archive.prefix = prefix;
        return archive.build();
    };
    // The archive-relative offsets of the local headers, and where the central headers are.
    const std::string plain = built("");
    std::vector<std::size_t> local;
    std::vector<std::size_t> central;
    for (std::size_t at = plain.find("PK\x01\x02"); at != std::string::npos;
         at = plain.find("PK\x01\x02", at + 4)) {
        central.push_back(at);
        local.push_back(static_cast<uint8_t>(plain[at + 42]) |
                        static_cast<uint8_t>(plain[at + 43]) << 8 |
                        static_cast<uint8_t>(plain[at + 44]) << 16);
    }
    ASSERT_EQ(local.size(), 3u);
    const std::size_t hidden_at = local[0] + 30 + 1 + 2;  // inside A's data
    const std::size_t c_size = central[2] - (local[2] + 30 + 5);

    struct Case {
        const char* name;
        std::string prefix;
        std::vector<std::pair<std::size_t, uint32_t>> patches;  // in the archive, not the prefix
    };
    std::vector<Case> cases = {
        {"ten entries share one local header", "", {}},
        {"a local header inside another member's data", "", {{central[1] + 42, hidden_at}}},
        {"data running into the central directory", "", {{local[2] + 18, c_size + 1}}},
        {"entries sharing a header behind 100 other bytes",
         std::string(100, 'p'),
         {{central[2] + 42, local[1]}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        if (c.patches.empty()) {
            TestArchive bomb;
            for (int i = 0; i < 10; ++i) bomb.members.push_back(three.members[1]);
            bytes = bomb.build();
            for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos;
                 at = bytes.find("PK\x01\x02", at + 4))
                put32_at(bytes, at + 42, 0);
        } else {
            bytes = built(c.prefix);
            for (const auto& [at, value] : c.patches) put32_at(bytes, c.prefix.size() + at, value);
        }
        output_ = RecordingOutput();
        EXPECT_EQ(extract(bytes), ZipResult::archive_error);
        EXPECT_EQ(extract(bytes, true), ZipResult::archive_error);
        expect_confined();
        EXPECT_EQ(tree_of(drive_.host("DEST")),
                  (std::vector<std::string>{"DANGLING", "FILELINK", "LINK"}));
        // The same lines as before the walk: none, or the warning about the bytes in front.
        EXPECT_EQ(output_.printed.find("Inflating"), std::string::npos) << output_.printed;
        EXPECT_EQ(output_.printed.find("Extracting"), std::string::npos) << output_.printed;
    }
    // Unpatched, with and without the bytes in front, all three are extracted.
    EXPECT_EQ(extract(plain), ZipResult::ok);
    EXPECT_EQ(fs::file_size(drive_.host("DEST/bomb")), 1u << 20);
    EXPECT_EQ(extract(built(std::string(100, 'p'))), ZipResult::warning);  // the extra bytes
    EXPECT_EQ(read_host_file(drive_.host("DEST/c.txt")), "last");
}

}  // namespace
}  // namespace wf
