/*
 * Tests the name mapping, the date conversion and the comparison with an existing file against
 * literal results, real directories and the C library's clock. map_name gives every name a fresh
 * ExtractionState, so what carries over between the cases of one test is on disk, not in
 * known_directories. The time tests build their packed values with dos_date and dos_time and run
 * under the LocalZone fixture, because the conversion depends on the process's time zone. There a
 * zone has to be chosen with use() before anything is converted.
 */
#include "unzip/output_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "dos/files.h"
#include "tests/support/test_drive.h"
#include "unzip/memory_streams.h"

namespace wf {
namespace {

struct Mapped {
    int answer;
    std::string path;
    std::string printed;
    std::string errors;
};

// The path is state.name after the call. mapname replaces it only when it answers 0 with a changed
// name; otherwise it is still the name given.
Mapped map_name(const std::string& name, bool test_only = false) {
    RecordingOutput output;
    ExtractionState state;
    state.output = &output;
    state.test_only = test_only;
    state.name = name;
    int answer = mapname(state);
    return {answer, state.name, output.printed, output.errors};
}

TEST(Mapname, CharacterRules) {
    ScopedTestDrive drive;
    struct Case {
        std::string name;
        int answer;
        std::string path;
    } cases[] = {
        {"a.b.c", 0, "a_b.c"},
        {"sub.dir/x.y.z", 0, "sub.dir/x_y.z"},
        {"c:\\temp\\f.txt", 0, "c_/temp/f.txt"},
        {"[VMS]NAME.TXT;1", 0, "NAME.TXT"},
        {"../x", 0, "_./x"},
        {"..\\..\\up", 0, "_./_./up"},
        {"dots...", 0, "dots__."},
        {"with blank<and a span>.txt", 0, "with blank.txt"},
        {std::string("ctl\x01\x1b\x7f\xff.txt"), 0, "ctl.txt"},
        {std::string("\xe4rger.txt"), 0, "\xe4rger.txt"},
        {"semi\x16;colon", 0, "semi;colon"},  // quoted: no longer ends the name
        {"quoted\x16[x]", 0, "quoted[x]"},
        {"q\x16/d\x16.e", 0, "q/d.e"},              // a quoted "/" and "." still act
        {std::string("esc\x16\x1b[2J"), 0, "esc"},  // control characters go, quoted or not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapped mapped = map_name(c.name);
        EXPECT_EQ(mapped.answer, c.answer);
        EXPECT_EQ(mapped.path, c.path);
        EXPECT_EQ(mapped.printed, "");
    }
    // The answer and path alone would not show that the directories on the way were really made.
    EXPECT_TRUE(std::filesystem::is_directory(drive.host("sub.dir")));
    EXPECT_TRUE(std::filesystem::is_directory(drive.host("c_/temp")));
    EXPECT_TRUE(std::filesystem::is_directory(drive.host("_./_.")));
}

// The order of the cases counts: the first "docs/" makes the directory and announces it, the
// second finds it on disk and prints nothing. "ends\" is refused because only a trailing "/" marks
// a directory entry; the backslash closes the component and leaves no file name.
TEST(Mapname, RefusedNamesAndDirectoryEntries) {
    ScopedTestDrive drive;
    drive.write("plain", "a file");
    // The process id keeps test processes that run at the same time from sharing this directory.
    std::filesystem::create_directory(drive.host("../outside-" + std::to_string(getpid())));
    std::string outside = drive.host("../outside-" + std::to_string(getpid()));
    // The link leads to a real directory, so the refusal has to come from the check for a link,
    // not from the target's status.
    std::filesystem::create_directory_symlink(outside, drive.host("link"));
    struct Case {
        std::string name;
        int answer;
        std::string printed;
        bool error_text;  // the system's text on the standard error stream
    } cases[] = {
        {"ends\\", 3, "mapname:  conversion of [ends\\] failed\n", false},
        {"", 3, "mapname:  conversion of [] failed\n", false},
        {"[only a span]", 3, "mapname:  conversion of [[only a span]] failed\n", false},
        {"plain/x", 3,
         "mapname:  plain exists but is not a directory\nmapame:  unable to process [plain/x]\n",
         false},
        {"link/x", 3,
         "mapname:  link exists but is not a directory\nmapame:  unable to process [link/x]\n",
         false},
        {"/abs/x", 3, "mapame:  unable to process [/abs/x]\n", true},
        {"\\abs\\x", 3, "mapame:  unable to process [\\abs\\x]\n", true},
        {"docs/", 2, "   Creating: docs/\n", false},
        {"docs/", 2, "", false},  // already there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapped mapped = map_name(c.name);
        EXPECT_EQ(mapped.answer, c.answer);
        EXPECT_EQ(mapped.printed, c.printed);
        // Only the presence of an error text is compared, as its wording is the system's.
        EXPECT_EQ(!mapped.errors.empty(), c.error_text) << mapped.errors;
    }
    EXPECT_FALSE(std::filesystem::exists(outside + "/x"));
    EXPECT_FALSE(std::filesystem::exists(drive.host("abs")));
    std::filesystem::remove_all(outside);
}

TEST(Mapname, TestingMakesNoDirectories) {
    ScopedTestDrive drive;
    Mapped mapped = map_name("new/dir/file.txt", true);
    EXPECT_EQ(mapped.answer, 0);
    EXPECT_EQ(mapped.path, "new/dir/file.txt");
    EXPECT_FALSE(std::filesystem::exists(drive.host("new")));
}

class LocalZone : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // The text is copied because a later setenv may overwrite what getenv points to.
        if (old) saved_ = old;
        had_ = old != nullptr;
    }
    void TearDown() override {
        // An unset TZ is not the same as an empty one, hence the separate flag.
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

  private:
    std::string saved_;
    bool had_ = false;
};

// Year since 1980 in the top seven bits, then four for the month and five for the day: 17 May 1994
// gives 14 * 512 + 5 * 32 + 17 = 7345. Years outside 1980 to 2107 do not fit.
constexpr uint16_t dos_date(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
// Seconds are stored halved, so an odd one is lost: 10:30:42 gives 10 * 2048 + 30 * 32 + 21 =
// 21461.
constexpr uint16_t dos_time(int hour, int minute, int second) {
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

TEST_F(LocalZone, PackedTimesAreLocalTimeWithSummerTime) {
    struct Date {
        uint16_t date, time;
    } dates[] = {
        {dos_date(1980, 1, 1), dos_time(0, 0, 0)},
        {dos_date(1994, 5, 17), dos_time(10, 30, 42)},  // summer time
        {dos_date(1994, 12, 24), dos_time(23, 59, 58)},
        {dos_date(2096, 2, 29), dos_time(12, 0, 0)},  // beyond 32-bit seconds
        {dos_date(2100, 3, 1), dos_time(0, 0, 0)},    // 2100 is no leap year
        {dos_date(2101, 7, 1), dos_time(8, 0, 0)},
        {dos_date(2107, 12, 31), dos_time(23, 59, 58)},
    };
    for (const char* zone : {"UTC0", "Europe/Berlin", "America/New_York"}) {
        use(zone);
        for (const Date& d : dates) {
            // The C library's own conversion of the same local date and time.
            std::tm tm{};
            // tm_year counts from 1900 and the packed year from 1980, so 1994 is 14 + 80 = 94.
            tm.tm_year = (d.date >> 9) + 80;
            tm.tm_mon = ((d.date >> 5) & 15) - 1;
            tm.tm_mday = d.date & 31;
            tm.tm_hour = d.time >> 11;
            tm.tm_min = (d.time >> 5) & 63;
            tm.tm_sec = (d.time & 31) * 2;
            // A negative value makes mktime decide itself whether summer time holds on that date.
            tm.tm_isdst = -1;
            EXPECT_EQ(packed_time_to_seconds(d.date, d.time), std::mktime(&tm))
                << zone << " " << d.date << " " << d.time;
        }
    }
}

TEST_F(LocalZone, ExistingFilesAreComparedInEvenSeconds) {
    use("Europe/Berlin");
    ScopedTestDrive drive;
    uint16_t date = dos_date(1995, 8, 1);
    uint16_t time = dos_time(9, 15, 30);
    // An even number of seconds, so the file times one and two seconds earlier fall on different
    // sides of the rounding.
    int64_t member = packed_time_to_seconds(date, time);
    drive.write("F", "x");
    auto with_time = [&](int64_t seconds) {
        std::filesystem::last_write_time(
            drive.host("F"), std::filesystem::file_time_type::clock::from_sys(
                                 std::chrono::sys_seconds(std::chrono::seconds(seconds))));
        return compare_with_existing("F", date, time);
    };
    EXPECT_EQ(with_time(member), 1);
    EXPECT_EQ(with_time(member - 1), 1);  // an odd second rounds up to the member's
    EXPECT_EQ(with_time(member - 2), 0);
    EXPECT_EQ(with_time(member + 100), 1);
    EXPECT_EQ(compare_with_existing("MISSING", date, time), -1);
}

}  // namespace
}  // namespace wf
