/*
 * Checks the handlers of the data keywords one script line at a time: the records they build, the
 * lengths they cut fields to, and the codes with which bad lines end the run. The fixture owns the
 * lists a script would fill and declares the destination APP before each test, so label lookups
 * have an entry to find. A line goes through next_token for its keyword, then to that keyword's
 * handler with the position reached, and the test reads what was left in the lists. Functions that
 * return a value are called directly, with a position counted by hand.
 */
#include "script/handlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "script/fatal_error_testing.h"
#include "script/tokenizer.h"

namespace wf {
namespace {

// Calls the handler of a line's keyword the way the interpreter does: from the position after
// the keyword.
class Handlers : public ::testing::Test {
  protected:
    EntryList<DestinationEntry> destinations;
    EntryList<ProgramItem> programs;
    EntryList<ViewItem> views;
    EntryList<TextLine> text_lines;
    EntryList<std::string> path_labels;
    EntryList<std::string> set_lines;
    std::string banner;

    // The map's keys are compared exactly, so a test line must spell its keyword as the map does;
    // any other spelling makes at() throw. next_token has moved position past the keyword before a
    // handler reads it.
    void run(const std::string& line) {
        std::string keyword;
        uint16_t position = 0;
        next_token(keyword, 81, line, position);
        const std::map<std::string, std::function<void()>> handlers = {
            {"USER", [&] { handle_user(line, position, OptionMode::Install, destinations); }},
            {"DESCRIBE", [&] { handle_describe(line, position, destinations); }},
            {"SUBDIR", [&] { handle_subdir(line, position, destinations); }},
            {"FILE", [&] { handle_file(line, position, destinations); }},
            {"SPACE", [&] { handle_space(line, position, destinations); }},
            {"UNZip", [&] { handle_unzip(line, position, destinations); }},
            {"RUN", [&] { handle_program(line, position, programs); }},
            {"VIEW", [&] { handle_view(line, position, views); }},
            {"HELLO", [&] { handle_text_line(line, position, text_lines); }},
            {"BANNER", [&] { handle_banner(line, position, banner); }},
            {"PATH", [&] { handle_path(line, position, destinations, path_labels); }},
            {"CONFIGFILES", [&] { read_config_files(line, position); }},
        };
        handlers.at(keyword)();
    }

    // This is the entry SetUp declared, unless the test has replaced the list; the list must not
    // be empty.
    DestinationEntry& app() { return destinations.records.front(); }

    void SetUp() override { run("USER,APP,Application,C:\\APP\n"); }
};

TEST_F(Handlers, UserEntries) {
    struct Case {
        std::string line, label, caption, path;
        uint16_t modifiable;
    };
    // A missing or empty path becomes " :\", one that starts with a backslash gets the drive C:,
    // and a closing backslash is added when absent. Of the words tried, nomod clears modifiable
    // and other does not. The last row overruns its fields: 30 L are cut to 24, 30 c to 23, and
    // the finished path holds 45 characters, which are C:\, 41 letters and the closing backslash.
    const Case cases[] = {
        {"USER,APP,Application\n", "APP", "Application", " :\\", 1},
        {"USER,APP,Application,\n", "APP", "Application", " :\\", 1},
        {"USER,APP,Application,c:\\prog\n", "APP", "Application", "C:\\PROG\\", 1},
        {"USER,APP,Application,\\prog\\\n", "APP", "Application", "C:\\PROG\\", 1},
        {"USER,APP,Application,C:\\APP,nomod\n", "APP", "Application", "C:\\APP\\", 0},
        {"USER,APP,Application,C:\\APP,other\n", "APP", "Application", "C:\\APP\\", 1},
        {"USER," + std::string(30, 'L') + "," + std::string(30, 'c') + ",\\" +
             std::string(50, 'd') + "\n",
         std::string(24, 'L'), std::string(23, 'c'), "C:\\" + std::string(41, 'D') + "\\", 1},
    };
    for (const Case& c : cases) {
        // SetUp has already declared APP, so the list is emptied to leave the row's own entry at
        // the front, where app() looks.
        destinations = {};
        run(c.line);
        ASSERT_EQ(destinations.records.size(), 1u) << c.line;
        EXPECT_EQ(app().label, c.label) << c.line;
        EXPECT_EQ(app().caption, c.caption) << c.line;
        EXPECT_EQ(app().path, c.path) << c.line;
        EXPECT_EQ(app().modifiable, c.modifiable) << c.line;
        EXPECT_EQ(app().option_mode, OptionMode::Install);
        EXPECT_EQ(app().space_needed, 0);
    }
    destinations = {};
    // Position 12 is the D of DOCS: ATTACH and its comma take 0 to 6, USER and its comma 7 to 11.
    // The attached path is upper-cased and closed with a backslash but gets no drive.
    handle_user("ATTACH,USER,DOCS,Manual,app\n", 12, OptionMode::Attach, destinations);
    EXPECT_EQ(app().option_mode, OptionMode::Attach);
    EXPECT_EQ(app().path, "APP\\");
}

TEST_F(Handlers, BadLinesEndTheRunWithTheirCode) {
    struct Case {
        const char* line;
        int code;
        const char* subject;
    };
    // Code 3 answers a missing or unusable field, 11 a label that no entry has, with the label as
    // subject, and 13 a SPACE number that reads as zero. Handlers differ on an empty label: SUBDIR
    // gives 3, while FILE looks it up and gives 11. A subdirectory of a single backslash is also
    // 3, because nothing remains once it is taken off.
    const Case cases[] = {
        {"USER\n", 3, ""},
        {"USER,,Caption\n", 3, ""},
        {"USER,APP\n", 3, ""},
        {"USER,APP,,C:\\X\n", 3, ""},
        {"DESCRIBE\n", 3, ""},
        {"DESCRIBE,NONE,text\n", 11, "NONE"},
        {"DESCRIBE,APP\n", 3, ""},
        {"SUBDIR,,DATA\n", 3, ""},
        {"SUBDIR,MAIN,DATA\n", 11, "MAIN"},
        {"SUBDIR,APP\n", 3, ""},
        {"SUBDIR,APP,\\\n", 3, ""},
        {"SUBDIR,APP,\n", 3, ""},
        {"FILE\n", 3, ""},
        {"FILE,MAIN,SETUP.EXE\n", 11, "MAIN"},
        {"FILE,,SETUP.EXE\n", 11, ""},
        {"FILE,APP\n", 3, ""},
        {"UNZip,MAIN,DATA.ZIP\n", 11, "MAIN"},
        {"UNZip,APP\n", 3, ""},
        {"SPACE,APP\n", 3, ""},
        {"SPACE,NONE,100\n", 11, "NONE"},
        {"SPACE,APP,0\n", 13, ""},
        {"SPACE,APP,abc\n", 13, ""},
        {"RUN\n", 3, ""},
        {"VIEW\n", 3, ""},
        {"HELLO\n", 3, ""},
        {"BANNER\n", 3, ""},
        {"PATH\n", 3, ""},
        {"PATH,MAIN\n", 11, "MAIN"},
        {"CONFIGFILES\n", 3, ""},
    };
    for (const Case& c : cases) {
        const FatalError error = fatal_error_of([&] { run(c.line); });
        EXPECT_EQ(status_of(error.code), c.code) << c.line;
        EXPECT_EQ(error.subject, c.subject) << c.line;
    }
    // The bad lines all ran against the same lists, so these checks hold only if a failing PATH or
    // FILE line adds nothing before its error.
    EXPECT_TRUE(path_labels.empty());
    EXPECT_TRUE(app().files.empty());
}

TEST_F(Handlers, FilesAndArchivesWithModes) {
    // One leading backslash is dropped from the name, the mode word is matched in either case, and
    // an empty or unknown mode counts as None. A name declared twice is kept twice, in script
    // order.
    run("FILE,app,\\SETUP.EXE\n");
    run("FILE,APP,SETUP.EXE,verify\n");
    run("FILE,APP,A.DAT,Upgrade\n");
    run("FILE,APP,B.DAT,PROTECT\n");
    run("FILE,APP,C.DAT,sometimes\n");
    run("FILE,APP,D.DAT,\n");
    run("FILE,APP,\\\\X\n");
    std::vector<std::pair<std::string, TransferMode>> files;
    for (const FileItem& f : app().files) files.emplace_back(f.name, f.mode);
    EXPECT_EQ(files, (std::vector<std::pair<std::string, TransferMode>>{
                         {"SETUP.EXE", TransferMode::None},
                         {"SETUP.EXE", TransferMode::Verify},
                         {"A.DAT", TransferMode::Upgrade},
                         {"B.DAT", TransferMode::Protect},
                         {"C.DAT", TransferMode::None},
                         {"D.DAT", TransferMode::None},
                         {"\\X", TransferMode::None}}));

    run("UNZip,APP,\\DATA.ZIP,upgrade\n");
    // The name of 45 characters is cut to 39.
    run("UNZip,APP," + std::string(45, 'Z') + "\n");
    ASSERT_EQ(app().archives.records.size(), 2u);
    EXPECT_EQ(app().archives.records.front().name, "DATA.ZIP");
    EXPECT_EQ(app().archives.records.front().mode, TransferMode::Upgrade);
    EXPECT_EQ(app().archives.records.back().name, std::string(39, 'Z'));
}

TEST_F(Handlers, LabelsFindTheFirstEntryWithoutRegardToCase) {
    // A second entry may reuse a label. It goes to the back of the list, and lines that name the
    // label still reach the first.
    run("USER,app,Second,D:\\OTHER\n");
    run("FILE,App,X.EXE\n");
    run("DESCRIBE,aPP,First text\n");
    // A later DESCRIBE replaces the text, and the quotes make the comma part of it.
    run("DESCRIBE,APP,\"Last, it counts\"\n");
    EXPECT_EQ(app().files.records.size(), 1u);
    EXPECT_EQ(app().description, "Last, it counts");
    EXPECT_TRUE(destinations.records.back().files.empty());
}

TEST_F(Handlers, SubdirectoriesLoseOneBackslashEachSide) {
    run("SUBDIR,APP,\\DATA\\\n");
    run("SUBDIR,APP,FONTS\\BIG\n");
    // Only one backslash goes from each end, so a doubled one leaves one behind.
    run("SUBDIR,APP,\\\\X\\\\\n");
    std::vector<std::string> names;
    for (const SubdirItem& s : app().subdirectories) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"DATA", "FONTS\\BIG", "\\X\\"}));
}

TEST_F(Handlers, SpaceIsReplacedByTheLastLine) {
    run("SPACE,APP,750\n");
    EXPECT_EQ(app().space_needed, 750);
    // The quotes keep the leading blank, which the number's reading skips before it stops at the
    // k. A negative amount is stored as read.
    run("SPACE,APP,\" 1200kb\"\n");
    EXPECT_EQ(app().space_needed, 1200);
    run("SPACE,APP,-5\n");
    EXPECT_EQ(app().space_needed, -5);
}

TEST(ParseDecimal, ReadsAsAtolAndHoldsTheRange) {
    // The digits must follow the sign directly, so "- 5" is 0. 2147483648 is one above the largest
    // signed 32-bit value and is held there instead of wrapping to a negative number.
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42},
        {"  +7x", 7},
        {"-12", -12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"2147483648", INT32_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_decimal(text), value) << text;
}

TEST_F(Handlers, ProgramsViewsTextsAndBanner) {
    run("RUN,\"SETUP.EXE /Q\",C:\\APP\n");
    run("RUN,GO.BAT\n");
    // The command line is cut to 255 characters. The missing working directory of GO.BAT is stored
    // as an empty string.
    run("RUN," + std::string(300, 'r') + "\n");
    ASSERT_EQ(programs.records.size(), 3u);
    EXPECT_EQ(programs.records.front().command_line, "SETUP.EXE /Q");
    EXPECT_EQ(programs.records.front().working_directory, "C:\\APP");
    EXPECT_EQ(std::next(programs.records.begin())->working_directory, "");
    EXPECT_EQ(programs.records.back().command_line, std::string(255, 'r'));

    run("VIEW,!APP\\README.TXT\n");
    EXPECT_EQ(views.records.front().file, "!APP\\README.TXT");
    EXPECT_EQ(views.records.front().skip, 0);

    run("HELLO,\"  Welcome, friend\"\n");
    run("HELLO," + std::string(90, 't') + "\n");
    // A page break is a record of its own in the same list, with empty text and the flag 1, so it
    // keeps its place among the text lines.
    handle_page_break(text_lines);
    std::vector<std::pair<std::string, uint16_t>> lines;
    for (const TextLine& l : text_lines) lines.emplace_back(l.text, l.page_break);
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, uint16_t>>{
                         {"  Welcome, friend", 0}, {std::string(76, 't'), 0}, {"", 1}}));

    run("BANNER,\"Stars 2.0\"\n");
    EXPECT_EQ(banner, "Stars 2.0");
}

TEST_F(Handlers, DiskLabels) {
    // Here position 5 is past the line feed, so there is no field and the number makes the label.
    // With a comma, position 5 is the line feed itself: the field is present but empty, and the
    // empty label is kept.
    EXPECT_EQ(read_disk_label("DISK\n", 5, 4), "Disk 4");
    EXPECT_EQ(read_disk_label("DISK,\n", 5, 4), "");
    EXPECT_EQ(read_disk_label("DISK,\"Fonts disk\"\n", 5, 4), "Fonts disk");
    EXPECT_EQ(read_disk_label("DISK," + std::string(50, 'x') + "\n", 5, 2), std::string(39, 'x'));
}

TEST_F(Handlers, PathAndSetLines) {
    run("PATH,app\n");
    // The lookup ignores case, but the label is stored as typed.
    EXPECT_EQ(path_labels.records.front(), "app");

    const std::string long_set = "ISVGA SET STARS=" + std::string(100, 'v') + "\n";
    // The 116 characters before the line feed are kept uncut, and a line without a line feed loses
    // nothing.
    handle_set(long_set, set_lines);
    handle_set("SET A=1", set_lines);
    EXPECT_EQ(set_lines.records.front(), long_set.substr(0, long_set.size() - 1));
    EXPECT_EQ(set_lines.records.back(), "SET A=1");
}

// 65535 has all its low 16 bits set, which is -1 as a signed value. 99999 leaves 34463 after 65536
// is taken off, and so becomes -31073. Of 7000012 only 70000 is read, and 70000 - 65536 = 4464.
TEST_F(Handlers, ConfigFilesKeepsTheLow16Bits) {
    EXPECT_EQ(read_config_files("CONFIGFILES,30\n", 12), 30);
    EXPECT_EQ(read_config_files("CONFIGFILES,-1\n", 12), -1);
    EXPECT_EQ(read_config_files("CONFIGFILES,65535\n", 12), -1);
    EXPECT_EQ(read_config_files("CONFIGFILES,99999\n", 12), static_cast<int16_t>(99999 & 0xFFFF));
    EXPECT_EQ(read_config_files("CONFIGFILES,7000012\n", 12), 4464);  // only 5 characters read
    EXPECT_EQ(read_config_files("CONFIGFILES,none\n", 12), 0);
}

}  // namespace
}  // namespace wf
