/*
 * Builds small ZIP archives in memory, or loads ready-made ones from the test data, puts them on a
 * scoped test drive and runs extract_archive on them as the installer would, with no flags set.
 * Each case is then judged by up to three things: the result code, the text that reached a
 * RecordingOutput, and the files now on the drive. TestArchive writes a sound archive unless one
 * of its fields is set to falsify a count, a size or an offset. Loops that reuse member names take
 * a new drive and output for each round where a file or line left by an earlier one could pass for
 * a result.
 */
#include "unzip/zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/test_drive.h"
#include "unzip/memory_streams.h"
#include "unzip/test_archive.h"
#include "unzip/zip64.h"

namespace wf {
namespace {

using testing::TestArchive;
using testing::TestMember;

// A file that cannot be opened comes back as an empty string, not as an error, so callers need a
// check of their own, such as the member count of 8 below.
std::string data_file(const std::string& relative) {
    std::ifstream in(std::string(WF_TEST_DATA) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 0 is zlib's starting value for a CRC, so this is the CRC-32 of the whole string in one call;
// the length is narrowed to uInt, which is enough for these small members.
uint32_t crc_of(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// googletest builds a new fixture for each test, so drive and output start empty every time.
// Within one test they are shared: before comparing the printed text of a second extraction, clear
// output.printed or use another RecordingOutput.
class ZipArchiveTest : public ::testing::Test {
  protected:
    ZipResult run(const TestArchive& archive, OverwritePolicy mode = OverwritePolicy::Replace) {
        drive.write("T.ZIP", archive.build());
        return extract_archive("T.ZIP", mode, output);
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(drive.host(relative));
    }

    ScopedTestDrive drive;
    RecordingOutput output;
};

// The line of a member extracted without trouble.
std::string extracted(const std::string& name, const char* label = " Extracting: ") {
    std::string padded = name;
    // The name column is at least 22 wide and a longer name is kept whole: "a.txt" gets 17 spaces,
    // a name of 79 characters none. Tests compare this text byte for byte, so the width must match
    // the engine's.
    padded.resize(std::max<std::size_t>(22, name.size()), ' ');
    return label + padded + " \n";
}

TEST_F(ZipArchiveTest, ArchivesOfOtherToolsExtractToTheirInputs) {
    // Made by Python's zipfile (varied.tsv holds zlib's CRCs), and by an independent compressor.
    drive.write("VARIED.ZIP", data_file("zip/varied.zip"));
    EXPECT_EQ(extract_archive("VARIED.ZIP", OverwritePolicy::Replace, output), ZipResult::ok);
    // The twentieth character is the space that opens the next line, so this also shows that the
    // directory's line comes first and that no blank line follows it.
    EXPECT_EQ(output.printed.substr(0, 20), "   Creating: docs/\n ");
    EXPECT_NE(output.printed.find(extracted("readme.txt", "  Inflating: ")), std::string::npos);
    std::istringstream manifest(data_file("zip/varied.tsv"));
    std::string name;
    std::size_t size;
    std::string crc;
    int members = 0;
    // Fields are split at white space, and the CRC is read as text because it is hexadecimal and
    // converted below.
    while (manifest >> name >> size >> crc) {
        std::string bytes = drive.read(name);
        EXPECT_EQ(bytes.size(), size) << name;
        EXPECT_EQ(crc_of(bytes), std::stoul(crc, nullptr, 16)) << name;
        ++members;
    }
    // Without this count a missing or cut manifest would end the loop early and leave the test
    // passing on nothing.
    EXPECT_EQ(members, 8);
    EXPECT_TRUE(std::filesystem::is_directory(drive.host("docs")));

    std::istringstream fixtures(data_file("zip/MANIFEST.tsv"));
    std::string line;
    // Drops the first line, so the rows start with the second.
    std::getline(fixtures, line);
    std::set<std::string> done;
    while (std::getline(fixtures, line)) {
        std::istringstream fields(line);
        std::string archive, member, method, variant, sha;
        fields >> archive >> member >> method >> variant >> size >> crc >> sha;
        // Only stored (0) and deflated (8) members are tried, since other methods are among the
        // additions that need ExtractionFlags::tool, which is null here.
        if (method != "0" && method != "8") continue;
        // A new drive for each archive, so that a member of the same name from an earlier one
        // cannot stand in for this one's.
        ScopedTestDrive fresh;
        RecordingOutput quiet;
        fresh.write("A.ZIP", data_file("zip/" + archive));
        ASSERT_EQ(extract_archive("A.ZIP", OverwritePolicy::Replace, quiet), ZipResult::ok)
            << archive;
        std::string bytes = fresh.read(member);
        // A file that is not there reads as empty, so the name is tried again in lower case, the
        // form in which names such as A.TXT arrive on the drive. A member that really is empty
        // just reads as empty twice.
        if (bytes.empty()) {
            for (char& c : member)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            bytes = fresh.read(member);
        }
        EXPECT_EQ(bytes.size(), size) << archive << " " << member;
        EXPECT_EQ(crc_of(bytes), std::stoul(crc, nullptr, 16)) << archive << " " << member;
    }
}

TEST_F(ZipArchiveTest, EndRecordAndCentralDirectoryChecks) {
    // One stored and one deflated member, so every case that extracts both goes through both ways
    // of decoding and both labels.
    const TestMember a{.name = "A.TXT", .data = std::string(300, 'a')};
    const TestMember b{.name = "B.TXT", .data = std::string(5000, 'b'), .method = 8};
    const std::string members = extracted("a.txt") + extracted("b.txt", "  Inflating: ");
    const std::string two_part =
        "\n     Warning:  zipfile claims to be disk 2 of a two-part archive;\n"
        "     attempting to process anyway.  If no further errors occur, this\n"
        "     archive was probably created by PAK v2.51 or earlier.  This bug\n"
        "     was reported to NoGate in March 1991 and was supposed to have been\n"
        "     fixed by mid-1991; as of mid-1992 it still hadn't been.\n\n";
    // The 90-character name in the last case is cut to 79. Its warning is expected twice: ahead of
    // a.txt's line, when the central directory is read, and again just before the member's own
    // line.
    const std::string truncated =
        "warning:  filename too long--truncating.\n[ " + std::string(79, 'n') + " ]\n";
    // The printed text must match in full, with warnings ahead of the members' lines.
    // members_written speaks of b.txt alone, the last member: with a total of 1 the engine stops
    // after a.txt, so it is false although a file came out. With a total of 3 both members are
    // extracted before the missing third entry turns the result into severe_error.
    struct Case {
        const char* what;
        TestArchive archive;
        ZipResult result;
        std::string printed;
        bool members_written;
    } cases[] = {
        {"plain", {.members = {a, b}}, ZipResult::ok, members, true},
        {"100 bytes in front",
         {.members = {a, b}, .prefix = std::string(100, 'x')},
         ZipResult::warning,
         "\nwarning:  extra 100 bytes at beginning or within zipfile\n"
         "          (attempting to process anyway)\n\n" +
             members,
         true},
        {"central directory size 100 too large",
         {.members = {a, b}, .central_size_delta = 100},
         ZipResult::archive_error,
         "\nerror:  missing 100 bytes in zipfile (attempting to process anyway)\n\n"
         "error:  reported length of central directory is 100 bytes too\n"
         "        long (Atari STZIP zipfile?  K.P. Ostby ZIPSPLIT zipfile?).\n"
         "        Compensating...\n\n" +
             members,
         true},
        {"zero central directory offset",
         {.members = {a, b}, .zero_central_offset = true},
         ZipResult::archive_error,
         "\nerror:  NULL central directory offset (attempting to process anyway)\n\n" + members,
         true},
        {"empty archive", {}, ZipResult::warning, "warning:  zipfile is empty\n", false},
        {"disk 2 of two",
         {.members = {a, b}, .this_disk = 1, .central_disk = 1},
         ZipResult::warning,
         two_part + members,
         true},
        {"part of a multi-disk archive",
         {.members = {a, b}, .this_disk = 1},
         ZipResult::multi_disk,
         "\nerror:  zipfile is part of multi-disk archive (sorry, not supported).\n",
         false},
        {"one entry more than there are",
         {.members = {a, b}, .total_entries = 3},
         ZipResult::severe_error,
         members,
         true},
        {"one entry fewer: no end record after the last",
         {.members = {a, b}, .total_entries = 1},
         ZipResult::warning,
         extracted("a.txt"),
         false},
        {"comments after the end record and each member",
         {.members = {TestMember{
                          .name = "A.TXT", .data = std::string(300, 'a'), .comment = "about a"},
                      TestMember{.name = "B.TXT",
                                 .data = std::string(5000, 'b'),
                                 .method = 8,
                                 .extra = std::string("UT\x05\x00\x01\x01\x02\x03\x04", 9)}},
          .prefix = "",
          .comment = "archive comment"},
         ZipResult::ok,
         members,
         true},
        {"comments and a truncated name behind 100 bytes in front",
         {.members = {TestMember{
                          .name = "A.TXT", .data = std::string(300, 'a'), .comment = "about a"},
                      TestMember{.name = std::string(90, 'N'), .data = "n", .comment = "long"}, b},
          .prefix = std::string(100, 'x')},
         ZipResult::warning,
         "\nwarning:  extra 100 bytes at beginning or within zipfile\n"
         "          (attempting to process anyway)\n\n" +
             truncated + extracted("a.txt") + truncated + extracted(std::string(79, 'n')) +
             extracted("b.txt", "  Inflating: "),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTestDrive fresh;
        RecordingOutput out;
        fresh.write("T.ZIP", c.archive.build());
        EXPECT_EQ(extract_archive("T.ZIP", OverwritePolicy::Replace, out), c.result);
        EXPECT_EQ(out.printed, c.printed);
        // Comparing two booleans checks both directions: b.txt must be whole where it is expected,
        // and missing or different where it is not.
        EXPECT_EQ(fresh.read("b.txt") == std::string(5000, 'b'), c.members_written);
    }
}

TEST_F(ZipArchiveTest, ArchivesThatCannotBeRead) {
    std::string good = TestArchive{.members = {{.name = "A", .data = "a"}}}.build();
    // The bound of 65557 is the 22-byte end record plus the longest comment, 65535 bytes; 70000
    // bytes behind the record exceed it. Cutting 30 bytes takes away the end record and the last 8
    // bytes of the central directory.
    struct Case {
        const char* what;
        std::string bytes;
        ZipResult result;
    } cases[] = {
        {"shorter than an end record", "PK\x05\x06 short", ZipResult::archive_error},
        {"no end record", std::string(5000, 'z'), ZipResult::archive_error},
        {"end record farther than 65557 bytes from the end", good + std::string(70000, 0),
         ZipResult::archive_error},
        {"cut inside the central directory", good.substr(0, good.size() - 30),
         ZipResult::archive_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOutput out;
        drive.write("BAD.ZIP", c.bytes);
        EXPECT_EQ(extract_archive("BAD.ZIP", OverwritePolicy::Replace, out), c.result);
        // These failures print no line; the result code alone reports them.
        EXPECT_EQ(out.printed, "");
    }
    // Within the bound, behind a long comment of other data, the record is still found.
    drive.write("NEAR.ZIP", good + std::string(60000, 0));
    EXPECT_EQ(extract_archive("NEAR.ZIP", OverwritePolicy::Replace, output), ZipResult::ok);
    EXPECT_EQ(drive.read("a"), "a");
}

TEST_F(ZipArchiveTest, FindsTheArchiveWithZipAppended) {
    EXPECT_EQ(extract_archive("NOPE", OverwritePolicy::Replace, output),
              ZipResult::archive_not_found);
    EXPECT_EQ(output.printed, "error:  can't find zipfile [ NOPE.zip ]\n");
    drive.write("DATA.zip", TestArchive{.members = {{.name = "IN.TXT", .data = "x"}}}.build());
    EXPECT_EQ(extract_archive("DATA", OverwritePolicy::Replace, output), ZipResult::ok);
    // The bare name now exists but is a directory, so PACK.zip has to be tried just as for a
    // missing file.
    std::filesystem::create_directory(drive.host("PACK"));
    drive.write("PACK.zip", TestArchive{.members = {{.name = "P.TXT", .data = "p"}}}.build());
    EXPECT_EQ(extract_archive("PACK", OverwritePolicy::Replace, output), ZipResult::ok);
    EXPECT_EQ(drive.read("p.txt"), "p");
    RecordingOutput long_path;
    // 76 characters and ".zip" make 80, one over the limit of 79; a name of 75 would be the
    // longest to fit.
    EXPECT_EQ(extract_archive(std::string(76, 'L'), OverwritePolicy::Replace, long_path),
              ZipResult::archive_not_found);
}

TEST_F(ZipArchiveTest, EndRecordAcrossABlockBoundary) {
    // The four-byte signature starts three, two and one bytes before a multiple of 2048, so it is
    // split 3+1, 2+2 and 1+3; at 2048 it starts right on the boundary.
    for (std::size_t offset : {2045, 2046, 2047, 2048}) {
        SCOPED_TRACE(offset);
        TestArchive archive{.members = {{.name = "A.TXT", .data = "across"}}};
        std::size_t plain = archive.build().size() - 22;
        // The member's comment lies in the central directory, ahead of the end record, and so
        // moves that record by its own length. If plain were 92, offset 2045 would take 1953
        // bytes. Adding 2048 keeps the sum positive when plain's remainder is larger than the
        // offset.
        archive.members[0].comment = std::string((offset - plain % 2048 + 2048) % 2048, 'c');
        // Puts the end record more than one 2048-byte block before the end of the file, so it is
        // not in the last stretch read.
        archive.comment = std::string(3000, 'k');
        std::string bytes = archive.build();
        // 3022 is the end record's 22 bytes plus the 3000 of the comment; this confirms the record
        // starts where the round needs it before anything is concluded from the extraction.
        ASSERT_EQ((bytes.size() - 3022) % 2048, offset % 2048);
        ScopedTestDrive fresh;
        RecordingOutput out;
        fresh.write("T.ZIP", bytes);
        EXPECT_EQ(extract_archive("T.ZIP", OverwritePolicy::Replace, out), ZipResult::ok);
        EXPECT_EQ(fresh.read("a.txt"), "across");
    }
}

TEST_F(ZipArchiveTest, WalksTheCentralDirectoryInBlocksOf64) {
    TestArchive archive;
    for (int i = 0; i < 134; ++i) {
        // The squares give each member contents of its own, so data written under the wrong name
        // shows up.
        TestMember m{.name = "F" + std::to_string(i), .data = std::to_string(i * i)};
        if (i % 33 == 5) m.flags = 1;  // encrypted: rejected, and takes no place in a block
        archive.members.push_back(m);
    }
    EXPECT_EQ(run(archive), ZipResult::warning);  // for the rejected members
    for (int i = 0; i < 134; ++i)
        EXPECT_EQ(drive.read("f" + std::to_string(i)), i % 33 == 5 ? "" : std::to_string(i * i));
    // 130 accepted members: blocks f0-f65, f66-f131 and f132-f133 (f5, f38, f71 and f104 are
    // rejected). A block's skip messages come before its members' lines.
    auto at = [&](const char* name) { return output.printed.find(extracted(name)); };
    auto skipped = [&](const char* name) {
        return output.printed.find(
            format_text(" Skipping: %-22s  (Encryption not supported)\n", name));
    };
    // f38 is refused while the first block is gathered, before f0 is extracted; f71 belongs to the
    // second block, which is not read until f65, the last of the first, is done.
    EXPECT_LT(skipped("f38"), at("f0"));
    EXPECT_LT(at("f65"), skipped("f71"));
    EXPECT_LT(skipped("f104"), at("f66"));
    // find gives npos, the largest value, for a missing line, so this simply says that f133's line
    // is there.
    EXPECT_LT(at("f133"), std::string::npos);
}

// The installer reads no ZIP64 archive: one whose end record leans on the ZIP64 end record
// (the member count saturated, as past 65,535 members) ends before any member with the
// archive error and the line saying why; a ZIP64 locator beside an end record that holds the
// true values changes nothing.
TEST_F(ZipArchiveTest, AZip64ArchiveEndsWithItsReason) {
    const std::string plain = TestArchive{.members = {{.name = "A.TXT", .data = "a"}}}.build();
    // Where the end record starts, and so also the offset at which the ZIP64 record is inserted
    // below.
    const std::size_t end = plain.size() - 22;
    const std::string central_end = plain.substr(0, end);
    std::string record = "PK\x06\x06" + std::string(52, '\0');
    std::string locator = "PK\x06\x07" + std::string(16, '\0');
    // The offset is stored low byte first and only its two lowest bytes are set, so end must stay
    // below 65536, which a one-member archive does easily.
    locator[8] = static_cast<char>(end & 0xFF);  // the ZIP64 end record's offset
    locator[9] = static_cast<char>(end >> 8);
    // Both rounds carry the same ZIP64 records, so the refusal can only come from the end record.
    // The saturated round has to run first: they share a drive, and a.txt from the other round
    // would break its check that nothing was extracted.
    for (const bool saturated : {true, false}) {
        SCOPED_TRACE(saturated);
        std::string end_record = plain.substr(end);
        // Bytes 10 and 11 of the end record hold the total number of members; both at 0xFF make
        // 65535, the value that refers a reader to the ZIP64 record.
        if (saturated) end_record[10] = end_record[11] = '\xFF';
        std::string bytes = central_end;
        bytes += record;
        bytes += locator;
        bytes += end_record;
        drive.write("T.ZIP", bytes);
        output.printed.clear();
        const ZipResult result = extract_archive("T.ZIP", OverwritePolicy::Replace, output);
        if (saturated) {
            EXPECT_EQ(result, ZipResult::archive_error);
            EXPECT_EQ(output.printed, kZip64Refusal);
            EXPECT_FALSE(exists("a.txt"));
        } else {
            // The records between the central directory and the end record are only bytes
            // where they should not be, as before.
            EXPECT_EQ(output.printed.find(kZip64Refusal), std::string::npos);
            EXPECT_TRUE(exists("a.txt")) << output.printed << static_cast<int>(result);
        }
    }
}

// An archive over 4 GiB (here a sparse file) is a ZIP64 one for the installer too.
TEST_F(ZipArchiveTest, AnArchiveOver4GiBEndsWithTheZip64Line) {
    // resize_file needs a file that exists, so an empty one is made first.
    drive.write("BIG.ZIP", "");
    std::error_code error;
    // uint64_t{1} makes the shift a 64-bit one; shifting a plain int by 32 would be undefined.
    std::filesystem::resize_file(drive.host("BIG.ZIP"), (uint64_t{1} << 32) + 100, error);
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    // The file holds only zeros and has no end record, yet the ZIP64 line is expected where the
    // smaller file without one printed nothing: the size alone must decide, before any search for
    // the record.
    EXPECT_EQ(extract_archive("BIG.ZIP", OverwritePolicy::Replace, output),
              ZipResult::archive_error);
    EXPECT_EQ(output.printed, kZip64Refusal);
    std::filesystem::remove(drive.host("BIG.ZIP"));
}

}  // namespace
}  // namespace wf
