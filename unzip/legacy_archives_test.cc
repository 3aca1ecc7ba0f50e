// Shrunk, reduced and imploded members through the whole engine: extract_archive into a
// temporary drive, sound archives of an independent compressor and damaged members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_drive.h"
#include "unzip/method_test_support.h"
#include "unzip/test_archive.h"
#include "unzip/zip_archive.h"

namespace wf {
namespace {

// Goes through a byte vector and back, so that NUL bytes inside a file survive and the result
// compares directly with what the drive reads back.
std::string test_file(const std::string& relative) {
    std::vector<uint8_t> bytes = testing::read_test_file(relative);
    return std::string(bytes.begin(), bytes.end());
}

struct Extracted {
    const char* path;   // as written: names from MS-DOS are lower-cased
    const char* input;  // below tests/data/zip/legacy/inputs/
};

// The test walks this list and not the archive, so a member left out here is extracted but its
// bytes are not compared.
struct ArchiveCase {
    const char* archive;  // below tests/data/zip/
    std::vector<Extracted> files;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArchiveCase. A failing case is then named by its archive.
void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.archive; }

// An empty file and a one-byte file stand beside the larger ones to cover members that end before
// a decoder gets going. These vectors must be defined above kArchives, which copies them while the
// globals are initialised in order.
const std::vector<Extracted> kSet = {{"text.txt", "TEXT.TXT"},
                                     {"binary.bin", "BINARY.BIN"},
                                     {"empty.dat", "EMPTY.DAT"},
                                     {"one.bin", "ONE.BIN"}};
const std::vector<Extracted> kShortestMatches = {
    {"text.txt", "TEXT.TXT"}, {"binary.bin", "BINARY.BIN"}, {"one.bin", "ONE.BIN"}};
// The expected path keeps its mixed case, unlike the lower-cased names in the other sets.
const std::vector<Extracted> kRepeat = {{"Repeat.Dat", "REPEAT.DAT"}};

std::vector<Extracted> zeros(const char* input) { return {{"zeros.bin", input}}; }

const ArchiveCase kArchives[] = {
    {"legacy/shrink.zip", kSet},
    {"legacy/reduce1.zip", kSet},
    {"legacy/reduce2.zip", kSet},
    {"legacy/reduce3.zip", kSet},
    {"legacy/reduce4.zip", kSet},
    {"legacy/implode4.zip", kSet},
    {"legacy/implode4lit.zip", kSet},
    {"legacy/implode8.zip", kSet},
    {"legacy/implode8lit.zip", kSet},
    {"legacy/min_reduce1.zip", kShortestMatches},
    {"legacy/min_reduce4.zip", kShortestMatches},
    {"legacy/min_implode4.zip", kShortestMatches},
    {"legacy/min_implode8lit.zip", kShortestMatches},
    {"legacy/rep_shrink.zip", kRepeat},
    {"legacy/rep_reduce2.zip", kRepeat},
    {"legacy/rep_reduce3.zip", kRepeat},
    {"legacy/rep_implode4lit.zip", kRepeat},
    {"legacy/rep_implode8.zip", kRepeat},
    {"legacy/zeros_reduce2.zip", zeros("zeros/REDUCE2.BIN")},
    {"legacy/zeros_reduce3.zip", zeros("zeros/REDUCE3.BIN")},
    {"legacy/zeros_implode8.zip", zeros("zeros/IMPLODE8.BIN")},
    {"allmethods.zip",
     {{"docs/manual.txt", "mixed/DOCS/MANUAL.TXT"},
      {"data/red1.dat", "mixed/DATA/RED1.DAT"},
      {"data/red2.dat", "mixed/DATA/RED2.DAT"},
      {"data/sub/red3.dat", "mixed/DATA/SUB/RED3.DAT"},
      {"data/sub/red4.dat", "mixed/DATA/SUB/RED4.DAT"},
      {"bin/imp4.bin", "mixed/BIN/IMP4.BIN"},
      {"bin/imp4l.bin", "mixed/BIN/IMP4L.BIN"},
      {"bin/x/imp8.bin", "mixed/BIN/X/IMP8.BIN"},
      {"bin/data.bin", "mixed/BIN/DATA.BIN"}}},
};

class LegacyArchive : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(LegacyArchive, ExtractsEveryMemberToItsInput) {
    ScopedTestDrive drive;
    RecordingOutput output;
    drive.write("T.ZIP", test_file(std::string("zip/") + GetParam().archive));
    // A failed expectation does not end the test, so the members are still compared and show which
    // of them went wrong.
    EXPECT_EQ(extract_archive("T.ZIP", OverwritePolicy::Replace, output), ZipResult::ok)
        << output.printed;
    for (const Extracted& file : GetParam().files) {
        EXPECT_EQ(drive.read(file.path), test_file(std::string("zip/legacy/inputs/") + file.input))
            << file.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LegacyArchive, ::testing::ValuesIn(kArchives));

// Damaged copies of a fixture member's data, in an archive that states the sound CRC.
class DamagedLegacyMember : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedLegacyMember, EndsWithTheCrcReportAndAWarning) {
    const std::string input = test_file("zip/legacy/inputs/TEXT.TXT");
    // The flags travel with the raw data because imploded members need them: two of their bits
    // select the window size and whether literals have a tree of their own.
    testing::StoredMember member = testing::find_member(
        testing::read_test_file(std::string("zip/legacy/") + GetParam()), "TEXT.TXT");
    const std::string sound(member.data.begin(), member.data.end());
    std::string flipped = sound;
    // The XOR flips bits 2 and 5 of the byte one third of the way in: in 900 bytes of data, the
    // one at index 300.
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x24);
    const std::string truncated = sound.substr(0, sound.size() / 2);

    // Both kinds of damage get a new drive and output, so the second round cannot pass on a file
    // or message left by the first.
    for (const std::string& damaged : {flipped, truncated}) {
        testing::TestArchive archive;
        archive.members.push_back({.name = "TEXT.TXT",
                                   .data = input,
                                   .method = member.method,
                                   .compressed = damaged,
                                   .flags = member.flags});
        ScopedTestDrive drive;
        RecordingOutput output;
        drive.write("T.ZIP", archive.build());
        // The decoders report no failure of their own. Damage comes to light in the CRC
        // comparison, which gives a warning.
        EXPECT_EQ(extract_archive("T.ZIP", OverwritePolicy::Replace, output), ZipResult::warning);
        // The name is padded to 22 columns before the colon. The computed CRC is left out of the
        // match, since it depends on what the decoder made of the damage.
        EXPECT_NE(output.printed.find("text.txt              :  Bad CRC "), std::string::npos)
            << output.printed;
        // This is the CRC of the undamaged TEXT.TXT, hence the same value for each of the methods.
        EXPECT_NE(output.printed.find("(should be 8b4029a3)\n"), std::string::npos);
        // Damage may leave the output short, but must not carry it past the size stated in the
        // header.
        EXPECT_LE(drive.read("text.txt").size(), input.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, DamagedLegacyMember,
                         ::testing::Values("shrink.zip", "reduce1.zip", "reduce4.zip",
                                           "implode4.zip", "implode8lit.zip"));

}  // namespace
}  // namespace wf
