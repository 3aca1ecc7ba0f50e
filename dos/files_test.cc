/*
 * Runs the DOS file layer against real files and compares the results with literal bytes,
 * permission bits and stamps. A typical test puts a file on a ScopedTestDrive, works on it through
 * DOS paths in a different case or with a drive letter, then looks at the host file itself, so
 * both sides of the mapping are checked. The drive is declared ahead of the File objects that use
 * it and therefore outlives them. The conversion tests depend on the process-wide TZ setting,
 * which their fixture puts back, while the wildcard test needs no files at all.
 */
#include "dos/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/system.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

// Collects the pieces read_line hands out until it returns false. The File closes itself on
// return.
std::vector<std::string> read_lines(const std::string& path, Translation translation,
                                    std::size_t capacity = 256) {
    File file;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(file.open(path, FileMode::Read, translation), 0);
    std::vector<std::string> lines;
    std::string line;
    while (file.read_line(line, capacity)) lines.push_back(line);
    return lines;
}

using Lines = std::vector<std::string>;

// Each case rewrites T.TXT with raw bytes and reads it back in text mode. The last check reads in
// binary mode, where CR and 0x1A must come through as data.
TEST(FileTextModeTest, ReadsLinesAsTheDosLibraryDoes) {
    ScopedTestDrive drive;
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // With the default capacity of 256 a piece holds at most 255 characters, so the 300 come as
    // 255 and then 45 followed by the line end.
    const std::string long_line(300, 'x');
    // A CR LF pair split over the read buffer's edge is still one line end.
    const std::string across_buffer = std::string(65535, 'y') + "\r\nz";
    // The strings with a NUL are built with an explicit length, since a plain literal would end at
    // the NUL. In that case five bytes on disk become four, the CR being dropped.
    const Case cases[] = {
        {"CR LF and a missing final line end", "one\r\ntwo\r\nthree", {"one\n", "two\n", "three"}},
        {"bare LF and lone CR", "a\nb\rc\r\n", {"a\n", "b\rc\n"}},
        {"0x1A ends the file", "a\r\nb\x1A\r\nhidden\r\n", {"a\n", "b"}},
        {"NUL bytes kept", std::string("a\0b\r\n", 5), {std::string("a\0b\n", 4)}},
        {"long line in pieces",
         long_line + "\r\n",
         {long_line.substr(0, 255), long_line.substr(255) + "\n"}},
        {"empty file", "", {}},
        {"CR LF across the buffer edge",
         across_buffer,
         {across_buffer.substr(0, 255)}},  // checked below in full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive.write("T.TXT", c.bytes);
        Lines lines = read_lines("T.TXT", Translation::Text);
        // Joining the pieces avoids listing them: 65535 is 257 times 255, so the y's fill 257
        // pieces exactly, the line end comes as a piece of its own and "z" as the last. The CR
        // lies at offset 65535 and its LF at 65536.
        if (c.bytes == across_buffer) {
            std::string joined;
            for (const std::string& line : lines) joined += line;
            EXPECT_EQ(joined, std::string(65535, 'y') + "\nz");
        } else {
            EXPECT_EQ(lines, c.lines);
        }
    }
    drive.write("T.TXT", "a\r\nb\x1A");
    EXPECT_EQ(read_lines("T.TXT", Translation::Binary), (Lines{"a\r\n", "b\x1A"}));
}

TEST(FileTextModeTest, WritesLineEndsAsCrLf) {
    ScopedTestDrive drive;
    File file;
    ASSERT_EQ(file.open("C:\\OUT.TXT", FileMode::Write, Translation::Text), 0);
    // The count is of bytes taken from the caller, not of bytes stored: 9 + 12 = 21 here, although
    // the two added CRs make it 23 on disk.
    EXPECT_EQ(file.write("FILES=30\nPATH C:\\DOS\n"), 21);
    EXPECT_EQ(file.write("no end"), 6);
    ASSERT_EQ(file.close(), 0);
    EXPECT_EQ(drive.read("OUT.TXT"), "FILES=30\r\nPATH C:\\DOS\r\nno end");
    EXPECT_EQ(read_lines("out.txt", Translation::Text),
              (Lines{"FILES=30\n", "PATH C:\\DOS\n", "no end"}));

    // Appending in binary mode to a file written as text: the new LF must stay a single byte, and
    // the existing content must stay in place.
    ASSERT_EQ(file.open("C:\\OUT.TXT", FileMode::Append, Translation::Binary), 0);
    EXPECT_EQ(file.write("\n!"), 2);
    file.close();
    EXPECT_EQ(drive.read("OUT.TXT"), "FILES=30\r\nPATH C:\\DOS\r\nno end\n!");
}

TEST(FileTest, ReadWriteSeekAndLength) {
    ScopedTestDrive drive;
    File file;
    ASSERT_EQ(file.open("RW.BIN", FileMode::ReadWriteCreate, Translation::Binary), 0);
    EXPECT_EQ(file.write("0123456789"), 10);
    EXPECT_EQ(file.length(), 10);
    EXPECT_EQ(file.seek(2, SEEK_SET), 2);
    char buffer[4] = {};
    EXPECT_EQ(file.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(file.tell(), 5);
    // A write after a read goes where the reading stopped, not behind the read-ahead.
    EXPECT_EQ(file.write("ab"), 2);
    // Offset 9 is the last of ten bytes, so a read of four gets one and the next gets 0, which
    // means the end and not an error.
    EXPECT_EQ(file.seek(-1, SEEK_END), 9);
    EXPECT_EQ(file.read(buffer, 4), 1);
    EXPECT_EQ(file.read(buffer, 4), 0);
    // The move hands the descriptor over: the source must report closed, and closing the new owner
    // must still succeed.
    File moved = std::move(file);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from file is what is checked
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(moved.close(), 0);
    EXPECT_EQ(drive.read("RW.BIN"), "01234ab789");
}

TEST(FileTest, SmallAndLargeReadsKeepTheByteOrder) {
    ScopedTestDrive drive;
    std::string bytes(200000, '\0');
    // The pattern repeats every 251 bytes, a prime, so a block that is lost, doubled or shifted by
    // a power of two shows up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    drive.write("BIG.BIN", bytes);
    File file;
    ASSERT_EQ(file.open("BIG.BIN", FileMode::Read, Translation::Binary), 0);
    std::string got;
    // The sizes mix small reads with ones of 65536 bytes and more, so bytes left over from one
    // read must come before those of the next. The first five take 165554 bytes, and the last asks
    // for 100000 but gets the remaining 34446.
    for (std::size_t piece : {10, 100000, 7, 65536, 1, 100000}) {
        std::string buffer(piece, '\0');
        long count = file.read(buffer.data(), piece);
        ASSERT_GE(count, 0);
        got.append(buffer, 0, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(got, bytes);
    char byte;
    EXPECT_EQ(file.read(&byte, 1), 0);

    // Opens on the handle that is still open, which closes BIG.BIN first.
    ASSERT_EQ(file.open("OUT.BIN", FileMode::Write, Translation::Binary), 0);
    EXPECT_EQ(file.read(&byte, 1), -1);  // a write-only handle
    EXPECT_EQ(last_error_number(), EBADF);
}

TEST(FileTest, OpenErrors) {
    ScopedTestDrive drive;
    drive.write("SUB/X", "x");
    File file;
    EXPECT_EQ(file.open("MISSING.TXT", FileMode::Read, Translation::Text), ENOENT);
    EXPECT_EQ(file.open("SUB", FileMode::Read, Translation::Binary), EISDIR);
    EXPECT_EQ(file.open("NODIR\\NEW.TXT", FileMode::Write, Translation::Binary), ENOENT);
    // A path that climbs above the drive's root is refused with EACCES, not reported as missing.
    EXPECT_EQ(file.open("C:\\..\\ESCAPE", FileMode::Write, Translation::Binary), EACCES);
    EXPECT_EQ(file.open("SUB\\X", FileMode::CreateNew, Translation::Binary), EEXIST);
    EXPECT_EQ(last_error_number(), EEXIST);
    EXPECT_FALSE(file.is_open());
}

TEST(FileTest, StatusDeleteAndRename) {
    ScopedTestDrive drive;
    drive.write("Dir/File.txt", "12345");
    FileStatus status;
    ASSERT_EQ(file_status("DIR\\FILE.TXT", status), 0);
    EXPECT_TRUE(status.exists);
    EXPECT_FALSE(status.is_directory);
    EXPECT_EQ(status.size, 5u);
    EXPECT_NEAR(static_cast<double>(status.modified), static_cast<double>(std::time(nullptr)), 60);
    ASSERT_EQ(file_status("DIR", status), 0);
    EXPECT_TRUE(status.is_directory);
    // The same status object still holds the directory found before, so a failed look-up has to
    // reset `exists` itself.
    EXPECT_EQ(file_status("NONE", status), ENOENT);
    EXPECT_FALSE(status.exists);

    drive.write("CONFIG.SYS", "FILES=8\r\n");
    std::filesystem::permissions(drive.host("CONFIG.SYS"), std::filesystem::perms(0755));
    drive.write("COPY.SYS", "x");
    ASSERT_EQ(copy_permission_bits("CONFIG.SYS", "COPY.SYS"), 0);
    EXPECT_EQ(std::filesystem::status(drive.host("COPY.SYS")).permissions(),
              std::filesystem::perms(0755));
    EXPECT_EQ(delete_file("copy.sys"), 0);
    EXPECT_EQ(delete_file("COPY.SYS"), ENOENT);
}

// Saves TZ before each test and restores it afterwards, even when an ASSERT ends the test early,
// so that a zone set here does not leak into later tests.
class TimeZoneTest : public ::testing::Test {
  protected:
    // tzset makes the C library take up the changed variable; without it local time conversions
    // could go on using the previous zone.
    void use_zone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    void SetUp() override {
        const char* saved = std::getenv("TZ");
        had_zone_ = saved != nullptr;
        // Copied into a string because a later setenv may invalidate the pointer getenv returned.
        if (had_zone_) saved_zone_ = saved;
    }
    void TearDown() override {
        if (had_zone_) {
            setenv("TZ", saved_zone_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    bool had_zone_ = false;
    std::string saved_zone_;
};

// Packs years since 1980 from bit 9, the month from bit 5 and the day from bit 0: 1994-07-01 is 14
// * 512 + 7 * 32 + 1 = 7393.
constexpr uint16_t dos_date(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are stored halved to fit five bits, so an odd second is rounded down: 59 is stored as 29
// and reads back as 58.
constexpr uint16_t dos_time(int hour, int minute, int second) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

TEST_F(TimeZoneTest, DosStampsAreLocalTime) {
    // In a POSIX zone string the sign is reversed: -1 means one hour east of UTC. Summer time runs
    // from the last Sunday in March at 2:00 to the last Sunday in October at 3:00.
    use_zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 1994-07-01 12:00:00 in summer time is 10:00 UTC.
    EXPECT_EQ(dos_time_to_unix(dos_date(1994, 7, 1), dos_time(12, 0, 0)), 773056800);
    LocalTimeRules summer = local_time_rules(773056800);
    EXPECT_EQ(summer.utc_offset, 7200);
    EXPECT_TRUE(summer.daylight_saving);
    // This moment falls on 1994-01-31, in standard time.
    EXPECT_FALSE(local_time_rules(760000000).daylight_saving);

    uint16_t date = 0, time = 0;
    unix_to_dos_time(773056800 + 59, date, time);
    EXPECT_EQ(date, dos_date(1994, 7, 1));
    EXPECT_EQ(time, dos_time(12, 0, 58));  // two-second steps
    unix_to_dos_time(0, date, time);       // before 1980: the earliest DOS stamp
    EXPECT_EQ(date, dos_date(1980, 1, 1));
    EXPECT_EQ(time, 0);

    use_zone("UTC0");
    // The stamp from the first check now gives a value 7200 seconds later, so a result remembered
    // for the old zone must not be reused.
    EXPECT_EQ(dos_time_to_unix(dos_date(1994, 7, 1), dos_time(12, 0, 0)), 773064000);
}

TEST_F(TimeZoneTest, DosStampsConvertAsTheCLibraryDoes) {
    const char* const central = "CET-1CEST,M3.5.0,M10.5.0/3";
    // Clocks go from 1:30 to 2:30, so 2:00 does not exist but 2:40 does: one offset for a whole
    // hour would be wrong here.
    const char* const half_hour = "XST-1XDT,M3.5.0/1:30,M10.5.0/3";  // jumps inside an hour
    struct Case {
        const char* zone;
        int year, month, day, hour, minute, second;
    };
    // Covers both sides of the spring jump, the skipped 2:30, and fields beyond the calendar that
    // still fit their bits. mktime carries those over: 12:63 becomes 13:03, hour 31 is 7:00 on the
    // next day, day 0 is 30 June and month 0 is December 1993.
    const Case cases[] = {
        {central, 1993, 3, 28, 1, 0, 0},    {central, 1993, 3, 28, 1, 59, 58},
        {central, 1993, 3, 28, 2, 30, 0},   {central, 1993, 3, 28, 3, 0, 2},
        {central, 1994, 7, 1, 12, 0, 0},    {central, 1994, 7, 1, 12, 59, 58},
        {central, 1994, 10, 30, 3, 30, 0},  {central, 1994, 7, 1, 12, 63, 0},
        {central, 1994, 7, 1, 31, 0, 0},    {central, 1994, 7, 1, 12, 0, 62},
        {central, 1994, 7, 0, 12, 0, 0},    {central, 1994, 0, 1, 12, 0, 0},
        {central, 1994, 15, 31, 12, 0, 0},  {half_hour, 1993, 3, 28, 1, 0, 0},
        {half_hour, 1993, 3, 28, 1, 20, 0}, {half_hour, 1993, 3, 28, 2, 0, 0},
        {half_hour, 1993, 3, 28, 2, 40, 0},
    };
    // Twice over, so that the second round meets each hour converted already.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.zone << " " << c.year << "-" << c.month << "-" << c.day << " "
                         << c.hour << ":" << c.minute << ":" << c.second);
            use_zone(c.zone);
            uint16_t date = static_cast<uint16_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
            uint16_t time =
                static_cast<uint16_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
            std::tm tm{};
            tm.tm_year = c.year - 1900;
            tm.tm_mon = c.month - 1;
            tm.tm_mday = c.day;
            tm.tm_hour = c.hour;
            tm.tm_min = c.minute;
            tm.tm_sec = c.second;
            // Lets mktime decide whether summer time applies, as a DOS stamp carries no such flag.
            tm.tm_isdst = -1;
            EXPECT_EQ(dos_time_to_unix(date, time), static_cast<int64_t>(std::mktime(&tm)));
        }
    }
}

TEST_F(TimeZoneTest, FileStampsRoundTrip) {
    use_zone("CET-1CEST,M3.5.0,M10.5.0/3");
    ScopedTestDrive drive;
    drive.write("A.TXT", "a");
    // The last stamp before the spring jump, two seconds short of 2:00.
    ASSERT_EQ(set_file_time("a.txt", dos_date(1993, 3, 28), dos_time(1, 59, 58)), 0);
    uint16_t date = 0, time = 0;
    ASSERT_EQ(get_file_time("A.TXT", date, time), 0);
    EXPECT_EQ(date, dos_date(1993, 3, 28));
    EXPECT_EQ(time, dos_time(1, 59, 58));
    FileStatus status;
    file_status("A.TXT", status);
    EXPECT_EQ(status.modified, dos_time_to_unix(date, time));

    File file;
    ASSERT_EQ(file.open("B.TXT", FileMode::Write, Translation::Binary), 0);
    file.write("data");
    ASSERT_EQ(file.set_dos_time(dos_date(2001, 12, 31), dos_time(23, 59, 0)), 0);
    ASSERT_EQ(file.get_dos_time(date, time), 0);
    // The stamp is read again by path after closing, to show that closing a written file leaves it
    // alone.
    file.close();
    EXPECT_EQ(date, dos_date(2001, 12, 31));
    ASSERT_EQ(get_file_time("B.TXT", date, time), 0);
    EXPECT_EQ(time, dos_time(23, 59, 0));
    EXPECT_EQ(get_file_time("NONE", date, time), ENOENT);
}

TEST(FileAttributesTest, MapToPermissionsAndNames) {
    ScopedTestDrive drive;
    drive.write("Sub/file.txt", "x");
    drive.write(".hidden", "x");
    unsigned attributes = 0;
    ASSERT_EQ(get_file_attributes("SUB\\FILE.TXT", attributes), 0);
    EXPECT_EQ(attributes, kAttrArchive);
    ASSERT_EQ(get_file_attributes("SUB", attributes), 0);
    EXPECT_EQ(attributes, kAttrDirectory);
    ASSERT_EQ(get_file_attributes(".HIDDEN", attributes), 0);
    EXPECT_EQ(attributes, kAttrArchive | kAttrHidden);

    std::filesystem::permissions(drive.host("Sub/file.txt"), std::filesystem::perms(0664));
    ASSERT_EQ(set_file_attributes("SUB\\FILE.TXT", kAttrReadOnly | kAttrArchive), 0);
    EXPECT_EQ(std::filesystem::status(drive.host("Sub/file.txt")).permissions(),
              std::filesystem::perms(0444));
    get_file_attributes("SUB\\FILE.TXT", attributes);
    EXPECT_EQ(attributes, kAttrReadOnly | kAttrArchive);
    // Clearing read-only gives write permission to the owner alone: 0664 became 0444 and now comes
    // back as 0644, the group's write bit being lost.
    ASSERT_EQ(set_file_attributes("SUB\\FILE.TXT", kAttrArchive), 0);
    EXPECT_EQ(std::filesystem::status(drive.host("Sub/file.txt")).permissions(),
              std::filesystem::perms(0644));
    EXPECT_EQ(set_file_attributes("NONE", 0), ENOENT);

    File file;  // the same through an open handle
    ASSERT_EQ(file.open("SUB\\FILE.TXT", FileMode::Write, Translation::Binary), 0);
    EXPECT_EQ(file.set_attributes(kAttrReadOnly), 0);
    EXPECT_EQ(std::filesystem::status(drive.host("Sub/file.txt")).permissions(),
              std::filesystem::perms(0444));
    EXPECT_EQ(file.set_attributes(0), 0);
    EXPECT_EQ(std::filesystem::status(drive.host("Sub/file.txt")).permissions(),
              std::filesystem::perms(0644));
    file.close();
    EXPECT_EQ(file.set_attributes(0), EBADF);
}

TEST(MakeDirectoryTest, ReportsExistingDistinctly) {
    ScopedTestDrive drive;
    EXPECT_EQ(make_directory("C:\\APP"), 0);
    EXPECT_EQ(make_directory("C:\\app"), EEXIST);  // found without regard to case
    EXPECT_TRUE(std::filesystem::is_directory(drive.host("APP")));
    EXPECT_EQ(make_directory("C:\\NO\\SUB"), ENOENT);
    EXPECT_EQ(make_directory("C:\\..\\UP"), EACCES);
}

TEST(WildcardTest, MatchesNameAndExtensionApart) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The extension starts at the last dot, so A.TAR.GZ splits into A.TAR and GZ. A ? stands for
    // one character or, at the end of a part, for none: SETUP? matches SETUP, but SET? cannot
    // cover two letters.
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "SETUP.EXE", true},
        {"*", "README", true},
        {"*", "SETUP.EXE", false},
        {"*.exe", "setup.EXE", true},
        {"*.EXE", "SETUP.EX", false},
        {"S?TUP.*", "SETUP.EXE", true},
        {"SETUP?.EXE", "SETUP.EXE", true},
        {"SET?.EXE", "SETUP.EXE", false},
        {"?", "", true},
        {"DATA.TXT", "data.txt", true},
        {"DATA", "DATA.TXT", false},
        {"*.GZ", "A.TAR.GZ", true},
        {"A*Z.*", "ABCZ.1", true},
        {"A*Z", "ABCY", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
}

TEST(FindFirstTest, HonoursPatternAndAttributeMask) {
    ScopedTestDrive drive;
    drive.write("Dir/README", "r");
    drive.write("Dir/SETUP.EXE", "setup");
    drive.write("Dir/data.txt", "d");
    drive.write("Dir/.hidden", "h");
    std::filesystem::create_directories(drive.host("Dir/SubDir"));
    struct Case {
        const char* pattern;
        unsigned mask;
        const char* found;  // nullptr: none
        unsigned attributes;
    };
    // A mask of 0xFF admits every attribute, so those misses come from the path or pattern alone.
    // For "*.*" with mask 0 three files qualify and README must be returned; it is first in byte
    // order, whereas ignoring case would put data.txt first.
    const Case cases[] = {
        {"C:\\DIR\\*.*", 0, "README", kAttrArchive},
        {"C:\\DIR\\*.EXE", 0, "SETUP.EXE", kAttrArchive},
        {"C:\\DIR\\DATA.TXT", 0, "data.txt", kAttrArchive},
        {"C:\\DIR\\SUBDIR", 0, nullptr, 0},
        {"C:\\DIR\\SUBDIR", kAttrDirectory, "SubDir", kAttrDirectory},
        {"C:\\DIR\\.*", 0, nullptr, 0},
        {"C:\\DIR\\.*", kAttrHidden, ".hidden", kAttrArchive | kAttrHidden},
        {"C:\\DIR\\*.BAT", 0xFF, nullptr, 0},
        {"C:\\DIR\\", 0xFF, nullptr, 0},
        {"C:\\NONE\\*.*", 0xFF, nullptr, 0},
        {"C:DIR", kAttrDirectory, "Dir", kAttrDirectory},
        {"C:\\DIR\\README.", 0, "README", kAttrArchive},  // explicitly no extension
        {"C:\\DIR\\DATA.TXT\\X", 0xFF, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        FindResult result;
        int error = find_first(c.pattern, c.mask, result);
        if (c.found == nullptr) {
            EXPECT_EQ(error, ENOENT);
        } else {
            // Stops the test here, since the result's fields mean nothing after a failed search.
            ASSERT_EQ(error, 0);
            EXPECT_EQ(result.name, c.found);
            EXPECT_EQ(result.attributes, c.attributes);
        }
    }
    FindResult setup;
    // Forward slashes must work as separators too.
    ASSERT_EQ(find_first("DIR/SETUP.EXE", 0, setup), 0);
    EXPECT_EQ(setup.size, 5u);
    // Even the earliest stamp, 1980-01-01, packs to 33, so zero would mean the date was never
    // filled in.
    EXPECT_NE(setup.dos_date, 0);
}

}  // namespace
}  // namespace wf
