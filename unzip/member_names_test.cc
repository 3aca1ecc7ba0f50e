// Member names of modern archives: bit 11 and the Unicode path extra field, against the code
// page 437 names of the old ones. The archives are made by Python's zipfile
// (tests/data/zip/make_names.py); bsdtar reads their names the same way.
#include "unzip/member_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tests/support/test_drive.h"
#include "unzip/memory_streams.h"
#include "unzip/test_archive.h"
#include "unzip/zip_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the archive bytes arrive unaltered. A file that cannot be opened gives
// an empty string rather than an error here, so it shows up only as a failed extraction in the
// test that uses it.
std::string data_file(const std::string& relative) {
    std::ifstream in(std::string(WF_TEST_DATA) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The conversion to `uint8_t` keeps the byte's bits even where `char` is signed: '\x81' becomes
// 0x81. The caller must keep the vector alive while a span looks at it.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// A Unicode path extra field for `header_name` naming `utf8`, with its version byte.
std::string unicode_path(const std::string& header_name, const std::string& utf8,
                         uint8_t version = 1) {
    // Starting from all ones and inverting the result must match what `unicode_path_field` does,
    // or each field built here would count as stale.
    const uint32_t crc = ~update_crc(
        0xFFFFFFFF, reinterpret_cast<const uint8_t*>(header_name.data()), header_name.size());
    // The tag is stored low byte first: 'u' is 0x75 and 'p' is 0x70, which `get_le16` reads as
    // 0x7075.
    std::string field = "up";
    // The size counts the version byte, four CRC bytes and the name, but not the tag and size
    // themselves. "für.txt" is 8 bytes in UTF-8, so its size is 13 and the whole field takes 17
    // bytes.
    const auto size = static_cast<uint16_t>(5 + utf8.size());
    field += static_cast<char>(size & 0xFF), field += static_cast<char>(size >> 8);
    field += static_cast<char>(version);
    for (int shift = 0; shift < 32; shift += 8) field += static_cast<char>(crc >> shift);
    return field + utf8;
}

TEST(MemberNames, UnicodeNameFromTheFlagOrAMatchingField) {
    // The explicit length 9 keeps the zero byte from ending the string. The five data bytes begin
    // with 1, just as a Unicode path field does, so only the tag tells the two apart.
    const std::string other_field = std::string("UT\x05\x00\x01\x01\x02\x03\x04", 9);
    struct Case {
        const char* what;
        std::string header_name;
        uint16_t flags;
        std::string extra;
        std::optional<std::string> unicode;
    };
    // A stale, unknown or damaged field yields no name, and the flag then decides, so "stale
    // field, bit 11" still gives "neu.txt". In the cut case 12 bytes remain of 17: the size says
    // 13 but only 8 follow it, which ends the search.
    const Case cases[] = {
        {"no flag, no field", "F\x81R.TXT", 0, "", std::nullopt},
        {"bit 11", "für.txt", kUtf8NameFlag, "", "für.txt"},
        {"matching field", "F_R.TXT", 0, unicode_path("F_R.TXT", "für.txt"), "für.txt"},
        {"field behind another", "F_R.TXT", 0, other_field + unicode_path("F_R.TXT", "für.txt"),
         "für.txt"},
        {"field wins over bit 11", "fuer.txt", kUtf8NameFlag, unicode_path("fuer.txt", "für.txt"),
         "für.txt"},
        {"stale field", "NEW.TXT", 0, unicode_path("OLD.TXT", "alt.txt"), std::nullopt},
        {"stale field, bit 11", "neu.txt", kUtf8NameFlag, unicode_path("x", "alt.txt"), "neu.txt"},
        {"unknown version", "F_R.TXT", 0, unicode_path("F_R.TXT", "für.txt", 2), std::nullopt},
        {"field cut short", "F_R.TXT", 0, unicode_path("F_R.TXT", "für.txt").substr(0, 12),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> extra = bytes_of(c.extra);
        EXPECT_EQ(unicode_member_name(c.header_name, c.flags, extra), c.unicode) << c.what;
    }
    std::string dos;
    EXPECT_EQ(dos_member_name("F\x81R.TXT", 0, {}, dos), DosNameForm::cp437);
    EXPECT_EQ(dos, "F\x81R.TXT");
    EXPECT_EQ(member_name_utf8("F\x81R.TXT", 0, {}), "FüR.TXT");
    EXPECT_EQ(member_name_utf8("für.txt", kUtf8NameFlag, {}), "für.txt");
    // 0x81 cannot begin a UTF-8 character, so the name falls back to code page 437, where that
    // byte is ü.
    EXPECT_EQ(member_name_utf8("F\x81R.TXT", kUtf8NameFlag, {}), "FüR.TXT");  // not UTF-8
    EXPECT_EQ(dos_member_name("für.txt", kUtf8NameFlag, {}, dos), DosNameForm::from_unicode);
    EXPECT_EQ(dos, "f\x81r.txt");
    EXPECT_EQ(dos_member_name("€.txt", kUtf8NameFlag, {}, dos), DosNameForm::no_spelling);
    // One '?' stands for the whole character, though € takes three bytes in UTF-8.
    EXPECT_EQ(dos, "?.txt");
}

// Every entry below the root: its name as the host has it.
std::vector<std::string> tree_of(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(entry.path(), root).string());
    // Directory iteration has no specified order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// The literal is split after \xE1 because the following 'e' is a hex digit and would be taken into
// the escape.
TEST(MemberNames, TheThreeSpellingsOfANameMakeOneHostName) {
    // The engine's line holds the DOS name, which the screen shows as its glyphs and the log
    // and standard output write as UTF-8.
    const std::string dos_line =
        " Extracting: Gr\x81\xE1"
        "e/f\x81r.txt          \n";
    for (const char* archive : {"names_flag.zip", "names_extra.zip", "names_cp437.zip"}) {
        // A new drive for each archive keeps one round's files from satisfying or upsetting the
        // next.
        ScopedTestDrive drive;
        drive.write("N.ZIP", data_file(std::string("zip/") + archive));
        RecordingOutput output;
        EXPECT_EQ(extract_archive("N.ZIP", OverwritePolicy::Replace, output), ZipResult::ok)
            << archive << "\n"
            << output.printed;
        // The archive lies in the tree being listed, so it goes before the comparison.
        fs::remove(drive.host("N.ZIP"));
        std::vector<std::string> expected = {"Grüße", "Grüße/für.txt"};
        if (std::string(archive) == "names_extra.zip") expected.emplace_back("stale.txt");
        EXPECT_EQ(tree_of(drive.host()), expected) << archive;
        EXPECT_EQ(drive.read("Grüße/für.txt"), "fuer dich\r\n") << archive;
        EXPECT_NE(output.printed.find(dos_line), std::string::npos) << archive << output.printed;
        EXPECT_NE(cp437_text_to_utf8(output.printed).find("Grüße/für.txt"), std::string::npos);
    }
}

// A refused member raises the result to `archive_error` but does not end the run: ok.txt is still
// extracted, and nothing is created for the refused name.
TEST(MemberNames, AUnicodeNameWithoutADosSpellingIsRefused) {
    ScopedTestDrive drive;
    drive.write("N.ZIP", data_file("zip/names_refused.zip"));
    RecordingOutput output;
    EXPECT_EQ(extract_archive("N.ZIP", OverwritePolicy::Replace, output), ZipResult::archive_error);
    EXPECT_EQ(output.printed,
              "mapname:  conversion of [?uro.txt] failed\n"
              " Extracting: ok.txt                 \n");
    fs::remove(drive.host("N.ZIP"));
    EXPECT_EQ(tree_of(drive.host()), std::vector<std::string>{"ok.txt"});
}

TEST(MemberNames, AUnicodeNameIsMappedAsAnyOtherName) {
    // The field's name goes through the same mapping: it cannot climb out of the destination.
    ScopedTestDrive drive;
    // The same string serves as header name and CRC input, so the field matches and its "../ü.txt"
    // is used. With a mismatch the member would land as safe.txt and the mapping would go
    // untested.
    const std::string header_name = "safe.txt";
    drive.write("N.ZIP",
                testing::TestArchive{.members = {{.name = header_name,
                                                  .data = "x",
                                                  .host = 3,
                                                  .extra = unicode_path(header_name, "../ü.txt")}}}
                    .build());
    RecordingOutput output;
    EXPECT_EQ(extract_archive("N.ZIP", OverwritePolicy::Replace, output), ZipResult::ok);
    EXPECT_EQ(drive.read("_./ü.txt"), "x");
    // This is where "../ü.txt" would land if the parent step were followed.
    EXPECT_FALSE(fs::exists(fs::path(drive.host()).parent_path() / "ü.txt"));
}

TEST(MemberNames, TheNameLimitCountsDosCharactersNotUtf8Bytes) {
    // 70 characters in 144 bytes of UTF-8: within the limit of 79.
    std::string utf8;
    // Each ü is two bytes in UTF-8 but one in code page 437. With ".txt" the name comes to 144
    // bytes and 74 DOS characters, so a limit applied to the bytes would show here.
    for (int i = 0; i < 70; ++i) utf8 += "ü";
    ScopedTestDrive drive;
    drive.write(
        "N.ZIP",
        testing::TestArchive{
            .members = {{.name = utf8 + ".txt", .data = "x", .host = 3, .flags = kUtf8NameFlag}}}
            .build());
    RecordingOutput output;
    EXPECT_EQ(extract_archive("N.ZIP", OverwritePolicy::Replace, output), ZipResult::ok)
        << output.printed;
    // Reading by the full name also shows that nothing was cut from it.
    EXPECT_EQ(drive.read(utf8 + ".txt"), "x");
}

}  // namespace
}  // namespace wf
