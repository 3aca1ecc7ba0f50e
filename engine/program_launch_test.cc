/*
 * Checks the text side of program launching against a sample set of destinations: marker
 * substitution, the choice between a direct start and the interpreter, and the splitting of a
 * direct command line. No program is started. The tables of cases print the input that failed, and
 * each substitution test builds its own destinations, since the calls take the list and the text
 * by reference.
 */
#include "engine/program_launch.h"

#include <gtest/gtest.h>

#include "script/markers.h"
#include "tests/support/destinations.h"

namespace wf {
namespace {

EntryList<DestinationEntry> sample_destinations() {
    EntryList<DestinationEntry> list;
    auto add = [&](const char* label, const char* path, OptionMode mode) {
        entry_list_append(make_destination(label, path, mode), list);
    };
    add("APP", "C:\\APP\\", OptionMode::Install);
    add("ROOT", "D:\\", OptionMode::Install);
    // The one entry with mode Option, so the case that names it expects result 1.
    add("EXTRAS", "C:\\EXTRAS\\", OptionMode::Option);
    add("TOOLS", "C:\\TOOLS\\", OptionMode::AttachInstall);
    add("SELF", "C:\\X!SELF\\", OptionMode::Install);
    add("ODD", "C:\\A&B$(X)\\", OptionMode::Install);
    add("SHORT", "C:\\PROGRA~1\\", OptionMode::Install);
    add("FIXED", "C:\\$SYS$\\", OptionMode::Install);
    // Changes the entry appended last, so it has to follow FIXED directly; a destination added in
    // between would take the mark instead.
    list.records.back().modifiable = 0;
    return list;
}

TEST(SubstitutePathMarkers, ReplacesLabelsHomeAndDoubleBackslashes) {
    struct Case {
        const char* text;
        const char* expected;
        int result;
    };
    const Case cases[] = {
        {"!APP\\SETUP.EXE /Q", "C:\\APP\\SETUP.EXE /Q", 0},
        {"!app", "C:\\APP", 0},
        {"!ROOT\\BIN", "D:\\BIN", 0},
        {"!ROOT", "D:\\", 0},
        {"!HOME\\SETUP.EXE", "A:\\DISK\\SETUP.EXE", 0},
        {"!home", "A:\\DISK\\", 0},
        {"copy !APP\\A !TOOLS\\B", "copy C:\\APP\\A C:\\TOOLS\\B", 0},
        {"x!APPLE", "xC:\\APPLE", 0},  // markers are found inside longer words
        {"!APP !APP", "C:\\APP C:\\APP", 0},
        {"C:\\\\\\DIR", "C:\\DIR", 0},
        {"!EXTRAS\\SETUP.EXE", "C:\\EXTRAS\\SETUP.EXE", 1},
        {"!SELF", "C:\\X!SELF", 0},  // a value holding its own marker is inserted once
        {"plain text", "plain text", 0},
    };
    for (const Case& c : cases) {
        EntryList<DestinationEntry> list = sample_destinations();
        std::string text = c.text;
        // !HOME stands for the directory part of this program path, hence A:\DISK\. At the end of
        // a text !APP loses its closing backslash, but !ROOT keeps it, as D: alone would not name
        // the root.
        EXPECT_EQ(substitute_path_markers(list, text, "A:\\DISK\\INSTALL.EXE"), c.result) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(SubstitutePathMarkers, RefusesResultsLongerThanTheField) {
    EntryList<DestinationEntry> list = sample_destinations();
    std::string fits = std::string(72, 'x') + "!APP";  // 72 + 6 = 78 characters
    EXPECT_EQ(substitute_path_markers(list, fits, "A:\\INSTALL.EXE", kPathFieldLimit), 0);
    EXPECT_EQ(fits.size(), 78u);

    std::string too_long = std::string(75, 'x') + "!APP";  // 81 characters after substitution
    const std::string before = too_long;
    EXPECT_EQ(substitute_path_markers(list, too_long, "A:\\INSTALL.EXE", kPathFieldLimit), -1);
    // A refused text must come back whole, not cut or half substituted, since the launch code logs
    // the same string afterwards.
    EXPECT_EQ(too_long, before);
}

TEST(SubstitutePathMarkers, TellsWhetherInsertedValuesAreShellSafe) {
    EntryList<DestinationEntry> list = sample_destinations();
    // Starts as false, so the first check passes only if the call sets it.
    bool safe = false;
    std::string text = "!HOME\\GO.SH !APP !ROOT !SHORT";
    EXPECT_EQ(substitute_path_markers(list, text, "A:\\INSTALL.EXE", kCommandLineLimit, safe), 0);
    EXPECT_TRUE(safe);

    // This directory holds &, $ and parentheses. The call still succeeds and inserts it as it
    // stands; only the flag turns false, and refusing is left to the launch.
    text = "echo !ODD";
    EXPECT_EQ(substitute_path_markers(list, text, "A:\\INSTALL.EXE", kCommandLineLimit, safe), 0);
    EXPECT_FALSE(safe);
    EXPECT_EQ(text, "echo C:\\A&B$(X)");

    text = "echo !FIXED";  // a NOMOD directory is the publisher's, not the user's
    EXPECT_EQ(substitute_path_markers(list, text, "A:\\INSTALL.EXE", kCommandLineLimit, safe), 0);
    EXPECT_TRUE(safe);
    EXPECT_EQ(text, "echo C:\\$SYS$");

    text = "echo ;rm -rf x";  // the publisher's own syntax is not a substituted value
    EXPECT_EQ(substitute_path_markers(list, text, "A:\\INSTALL.EXE", kCommandLineLimit, safe), 0);
    EXPECT_TRUE(safe);
}

TEST(StartsDirectly, OnlyExeAndComExtensionsOfTheFileName) {
    struct Case {
        const char* name;
        bool direct;
    };
    // V1.0 has its point before the last backslash, and A.B\C.COM has one on each side; only a
    // point in the file name counts.
    const Case cases[] = {
        {"SETUP.EXE", true},     {"setup.com", true}, {"C:\\APP\\SETUP.Exe", true},
        {"INSTALL2.BAT", false}, {"PROG", false},     {"C:\\V1.0\\SETUP", false},
        {"SETUP.EX", false},     {"SETUP.", false},   {"A.B\\C.COM", true},
    };
    for (const Case& c : cases) EXPECT_EQ(starts_directly(c.name), c.direct) << c.name;
}

TEST(SplitDirectCommand, ProgramAndAtMostEightArgumentsWithinTheTail) {
    std::vector<std::string> fields;
    EXPECT_TRUE(split_direct_command("SETUP.EXE /Q", fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"SETUP.EXE", "/Q"}));

    EXPECT_TRUE(split_direct_command("P.EXE 1 2 3 4 5 6 7 8 9 10", fields));
    EXPECT_EQ(fields.size(), 9u);  // the name and eight arguments; the rest is not passed
    EXPECT_EQ(fields.back(), "8");

    EXPECT_TRUE(split_direct_command("P.EXE a,,b", fields));  // an empty field ends the list
    EXPECT_EQ(fields, (std::vector<std::string>{"P.EXE", "a"}));

    // Two arguments of 62 characters take 2 x 63 = 126 characters with their blanks.
    std::string arg(62, 'x');
    EXPECT_TRUE(split_direct_command("P.EXE " + arg + " " + arg, fields));
    // One character more makes 63 + 64 = 127, just past the tail limit of 126.
    EXPECT_FALSE(split_direct_command("P.EXE " + arg + " " + arg + "y", fields));
}

}  // namespace
}  // namespace wf
