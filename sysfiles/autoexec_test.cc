/*
 * Tests the Autoexec.bat code at two levels. The AutoexecText cases call the pure text functions
 * on strings whose lines end in "\n". The update cases run update_autoexec_path and
 * update_autoexec_set on files with "\r\n" line ends in a TestDrive, while a ScriptedDialogs
 * object supplies the user's answers, can make one replace step fail, and records the questions
 * and notes. An update is judged by its result, by the bytes left in the file and by what the user
 * was asked or told.
 */
#include "sysfiles/autoexec.h"

#include <gtest/gtest.h>

#include "script/markers.h"
#include "sysfiles/system_file_testing.h"
#include "tests/support/destinations.h"
#include "tests/support/test_drive.h"
#include "ui/prompts.h"

namespace wf {
namespace {

using LabelPaths = std::vector<std::pair<const char*, const char*>>;

// Keeps the pairs in the order given, because the order of the list decides which label is
// replaced first when one label begins another.
EntryList<DestinationEntry> destinations_of(const LabelPaths& label_paths) {
    EntryList<DestinationEntry> list;
    for (const auto& [label, path] : label_paths)
        entry_list_append(make_destination(label, path), list);
    return list;
}

// The substitution changes the items in place, so it works on a local list and the results are
// copied into a vector that EXPECT_EQ can compare. The texts themselves stay untouched and can be
// named in a failure message.
std::vector<std::string> substituted(EntryList<DestinationEntry>& destinations,
                                     std::initializer_list<const char*> texts,
                                     SubstitutionMode mode) {
    EntryList<std::string> items;
    for (const char* text : texts) items.records.push_back(text);
    substitute_destination_labels(destinations, items, mode);
    return {items.begin(), items.end()};
}

// One marker rule for PATH, SET, RUN, PRERUN and VIEW: plain text in destination-list order, so
// a label is also found at the start of a longer one, and inserted text is not searched again.
TEST(AutoexecText, SubstitutesMarkersInListOrderForEveryKeyword) {
    // Each case sends one destination list through three routes: PATH items, where the label
    // stands alone, SET items and RUN texts, where "!" comes before it. The expected texts may
    // differ between the routes, mainly for a root directory.
    struct Case {
        LabelPaths destinations;
        const char* path_item;
        const char* path_expected;
        const char* set_item;
        const char* set_expected;
        const char* run_text;  // a RUN, PRERUN or VIEW text
        const char* run_expected;
    };
    // The same two destinations in both orders. With APP first, "!APPS\BIN" matches "!APP" and the
    // "S" stays behind, which gives C:\PROGS\BIN; with APPS first the whole label matches and
    // gives C:\SUITE\BIN.
    const LabelPaths app_first{{"APP", "C:\\PROG\\"}, {"APPS", "C:\\SUITE\\"}};
    const LabelPaths apps_first{{"APPS", "C:\\SUITE\\"}, {"APP", "C:\\PROG\\"}};
    // ROOT is a drive root, which keeps or loses its backslash by the mode. The value of SELF
    // contains "!SELF", and the label C also occurs as plain text in other values. If inserted
    // text were searched again, the PATH item APP would first become C:\APP and then C:\C:\APP.
    const LabelPaths mixed{
        {"APP", "C:\\APP\\"}, {"ROOT", "D:\\"}, {"SELF", "C:\\X!SELF\\"}, {"C", "C:\\C\\"}};
    const Case cases[] = {
        // The label of the first destination found at the start of the longer one.
        {app_first, "APPS", "C:\\PROGS", "SET X=!APPS\\BIN", "SET X=C:\\PROGS\\BIN",
         "!APPS\\BIN\\GO.EXE", "C:\\PROGS\\BIN\\GO.EXE"},
        {app_first, "APP", "C:\\PROG", "SET X=!APP", "SET X=C:\\PROG", "!APP", "C:\\PROG"},
        {apps_first, "APPS", "C:\\SUITE", "SET X=!APPS\\BIN", "SET X=C:\\SUITE\\BIN",
         "!APPS\\BIN\\GO.EXE", "C:\\SUITE\\BIN\\GO.EXE"},
        {apps_first, "app", "C:\\PROG", "set x=!app", "set x=C:\\PROG", "!app", "C:\\PROG"},
        // A root: C:\ where it stands alone or ends the item, C: before anything else (a
        // following backslash then gives C:\BIN); RUN keeps C:\ and collapses "\\".
        {mixed, "ROOT", "D:\\", "SET Y=!ROOT\\BIN", "SET Y=D:\\BIN", "!ROOT\\BIN", "D:\\BIN"},
        {mixed, "ROOT", "D:\\", "SET Z=!ROOT !ROOT", "SET Z=D:\\ D:\\", "!ROOT", "D:\\"},
        {mixed, "ROOT", "D:\\", "SET W=!app;!ROOT;", "SET W=C:\\APP;D:;", "!ROOT;", "D:\\;"},
        // A value that holds its own marker, or a later label ("C" in C:\APP), goes in once.
        {mixed, "APP", "C:\\APP", "SET S=!SELF", "SET S=C:\\X!SELF", "!SELF", "C:\\X!SELF"},
        {mixed, "C", "C:\\C", "SET C=!C!APP", "SET C=C:\\CC:\\APP", "!C!APP", "C:\\CC:\\APP"},
        // A text that names no destination stays as it is.
        {mixed, "NONE", "NONE", "SET N=!NOPE!", "SET N=!NOPE!", "!NOPE", "!NOPE"},
    };
    for (const Case& c : cases) {
        EntryList<DestinationEntry> destinations = destinations_of(c.destinations);
        EXPECT_EQ(substituted(destinations, {c.path_item}, SubstitutionMode::PathItems),
                  std::vector<std::string>{c.path_expected})
            << c.path_item;
        EXPECT_EQ(substituted(destinations, {c.set_item}, SubstitutionMode::SetItems),
                  std::vector<std::string>{c.set_expected})
            << c.set_item;
        std::string run = c.run_text;
        // RUN texts go through substitute_path_markers, which changes its string in place, hence
        // the copy in run. It has to return 0 in every case here, also for "!NOPE", which names no
        // destination and stays as it is.
        EXPECT_EQ(substitute_path_markers(destinations, run, "A:\\INSTALL.EXE"), 0) << c.run_text;
        EXPECT_EQ(run, c.run_expected);
    }
}

// Positions count from 0 and include leading blanks. In "  PATH = ;C:\DOS" the word takes 2 to 5,
// "=" is at 7 and the value starts at 9, with the ";" as part of it. A PATH line without a value
// counts as no PATH line, and so does a longer word such as PATHS or SETPATH.
TEST(AutoexecText, FindsThePathLineValue) {
    struct Case {
        const char* line;
        int value;  // -1: not a PATH line
    } cases[] = {
        {"PATH C:\\DOS", 5},     {"path=C:\\DOS", 5},         {"  PATH = ;C:\\DOS", 9},
        {"SET PATH=C:\\DOS", 9}, {"set  path = C:\\DOS", 12}, {"PATH", -1},
        {"PATH=", -1},           {"PATHS=C:\\X", -1},         {"SET PATH=", -1},
        {"SET PATHX=1", -1},     {"SETPATH=1", -1},           {"REM PATH C:\\X", -1},
    };
    for (const Case& c : cases) {
        std::optional<size_t> start = path_value_start(c.line);
        // Position 0 could be mistaken for a missing value if the optional were tested as a
        // number, so nullopt is mapped to -1.
        EXPECT_EQ(start ? int(*start) : -1, c.value) << c.line;
    }
}

// Position 5 is the first character after "PATH ", so the keyword is not searched.
TEST(AutoexecText, DirectoryPresence) {
    EXPECT_TRUE(directory_present("PATH C:\\DOS;C:\\APP", 5, "c:\\app"));
    EXPECT_TRUE(directory_present("PATH C:\\APP;C:\\DOS", 5, "C:\\APP"));
    EXPECT_TRUE(directory_present("PATH C:\\APP REM", 5, "C:\\APP"));
    // The first hit lies inside C:\APPS and is followed by "S", which does not end a directory.
    // The search has to go on to the second item instead of giving up there.
    EXPECT_TRUE(directory_present("PATH C:\\APPS;C:\\APP", 5, "C:\\APP"));
    EXPECT_FALSE(directory_present("PATH C:\\APPS;C:\\DOS", 5, "C:\\APP"));
    // A backslash after the match means a subdirectory, which does not stand for its parent.
    EXPECT_FALSE(directory_present("PATH C:\\APP\\BIN", 5, "C:\\APP"));
}

// With several directories, one that is present is enough to make the update unnecessary: C:\APP
// alone, or C:\TOOLS and C:\APP in either order, gives false for both. Only a first PATH line with
// none of them, or a text without a PATH line, gives true.
TEST(AutoexecText, PathUpdateNeededOnlyWhenNoDirectoryIsPresent) {
    std::vector<std::string> both = {"C:\\APP", "C:\\TOOLS"};
    EXPECT_TRUE(path_text_needs_update("@ECHO OFF\nPATH C:\\DOS\n", {"C:\\APP"}));
    EXPECT_FALSE(path_text_needs_update("PATH C:\\DOS;C:\\APP;\n", {"C:\\APP"}));
    EXPECT_FALSE(path_text_needs_update("PATH C:\\DOS;C:\\APP\n", {"C:\\APP"}));
    EXPECT_TRUE(path_text_needs_update("PATH C:\\DOS;C:\\APPS\n", {"C:\\APP"}));
    EXPECT_FALSE(path_text_needs_update("PATH C:\\DOS;C:\\APP\n", both));
    EXPECT_TRUE(path_text_needs_update("PATH C:\\DOS\n", both));
    EXPECT_FALSE(path_text_needs_update("PATH C:\\TOOLS;C:\\APP\n", both));
    EXPECT_TRUE(path_text_needs_update("@ECHO OFF\n", {"C:\\APP"}));
    // Only the first PATH line counts.
    EXPECT_TRUE(path_text_needs_update("PATH C:\\DOS\nPATH C:\\APP\n", {"C:\\APP"}));
}

// New directories go to the end of the value, not of the line: in "PATH C:\DOS REM tools" the
// value ends at the blank, so they land before REM. A value already ending in ";" gets no second
// one. Unlike the check for a needed update, the rewrite looks at each directory by itself, so
// C:\TOOLS is added although C:\APP is there. A PATH line made for a text without one has no line
// end.
TEST(AutoexecText, RewritesTheFirstPathLine) {
    struct Case {
        const char* text;
        std::vector<std::string> directories;
        const char* expected;
        bool added;
    } cases[] = {
        {"@ECHO OFF\nPATH C:\\DOS;C:\\WIN\nSET X=1\n",
         {"C:\\APP"},
         "@ECHO OFF\nPATH C:\\DOS;C:\\WIN;C:\\APP\nSET X=1\n",
         true},
        {"SET PATH=C:\\DOS;\n", {"C:\\APP"}, "SET PATH=C:\\DOS;C:\\APP\n", true},
        {"PATH C:\\DOS REM tools\n",
         {"C:\\APP", "C:\\APP\\BIN"},
         "PATH C:\\DOS;C:\\APP;C:\\APP\\BIN REM tools\n",
         true},
        {"PATH C:\\DOS;C:\\APPS\n", {"C:\\APP"}, "PATH C:\\DOS;C:\\APPS;C:\\APP\n", true},
        {"PATH C:\\APP;C:\\DOS\n",
         {"C:\\APP", "C:\\TOOLS"},
         "PATH C:\\APP;C:\\DOS;C:\\TOOLS\n",
         true},
        {"PATH C:\\DOS\nPATH D:\\X\n", {"D:\\"}, "PATH C:\\DOS;D:\\\nPATH D:\\X\n", true},
        {"PATH C:\\DOS;C:\\APP\n", {"C:\\APP", "c:\\app"}, "PATH C:\\DOS;C:\\APP\n", false},
        {"@ECHO OFF\n", {"C:\\APP", "D:\\"}, "@ECHO OFF\nPATH C:\\APP;D:\\", true},
        {"@ECHO OFF", {"C:\\APP"}, "@ECHO OFF\nPATH C:\\APP", true},
        {"", {"C:\\APP"}, "PATH C:\\APP", true},
    };
    for (const Case& c : cases) {
        // Starts as false, so a true afterwards can only come from the call.
        bool added = false;
        EXPECT_EQ(rewrite_path_text(c.text, c.directories, added), c.expected) << c.text;
        EXPECT_EQ(added, c.added) << c.text;
    }
}

// The line is 312 characters long, 12 before the run of "D", and must come back uncut with the
// directory behind it. The next line must stay a line of its own.
TEST(AutoexecText, KeepsALongPathLineWhole) {
    std::string long_path = "PATH C:\\DOS;" + std::string(300, 'D');
    bool added = false;
    EXPECT_EQ(rewrite_path_text(long_path + "\nREM\n", {"C:\\APP"}, added),
              long_path + ";C:\\APP\nREM\n");
}

// The first word need not be SET: "ISVGA,SET X=1" and "REM X=1" both give X=1. "SET,X=1" has no
// blank, so the whole text is the first word and no name is left. A value ends at the first white
// space, which turns "A B" into "A", and an empty name or value makes the text no setting.
TEST(AutoexecText, ParsesSettings) {
    struct Case {
        const char* text;
        const char* name;  // nullptr: not a setting
        const char* value;
    } cases[] = {
        {"SET TEMP=C:\\APP\\TMP", "TEMP", "C:\\APP\\TMP"},
        {"  set  temp = C:\\OLD  ", "temp", "C:\\OLD"},
        {"SET X=A B", "X", "A"},
        {"ISVGA,SET X=1", "X", "1"},
        {"SET,X=1", nullptr, nullptr},
        {"ISVGA,IS386,SET X=1", nullptr, nullptr},  // a first word of 18 characters
        {"SET X=", nullptr, nullptr},
        {"SET =1", nullptr, nullptr},
        {"SET X", nullptr, nullptr},
        {"@ECHO OFF", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"REM X=1", "X", "1"},
    };
    for (const Case& c : cases) {
        std::optional<Setting> setting = parse_setting(c.text);
        // An assertion, not an expectation, because the lines below compare with c.name and
        // c.value, which are null exactly for the cases that must give no setting.
        ASSERT_EQ(setting.has_value(), c.name != nullptr) << c.text;
        if (!setting) continue;
        EXPECT_EQ(setting->name, c.name) << c.text;
        EXPECT_EQ(setting->value, c.value) << c.text;
    }
    // The limits differ in effect: a name of 48 characters is accepted and one of 49 rejects the
    // whole setting, while a value of 60 characters is merely cut to 48.
    EXPECT_EQ(parse_setting("SET " + std::string(48, 'N') + "=1")->name, std::string(48, 'N'));
    EXPECT_FALSE(parse_setting("SET " + std::string(49, 'N') + "=1"));
    EXPECT_EQ(parse_setting("SET V=" + std::string(60, 'v'))->value, std::string(48, 'v'));
}

TEST(AutoexecText, RewritesSettings) {
    // The last line has no line end, and TEMP occurs in two spellings, to show that names are
    // compared with regard to case.
    std::string old_text = "@ECHO OFF\nSET TEMP=C:\\OLD\nSET temp=C:\\OLD\nPATH C:\\DOS\nSET X=9";
    // "SET TEMP" and "SET X=9" go because new settings carry these names, "SET temp" stays.
    // "SET,Y=1" is no setting and yields no line. The new lines come first, in the order of the
    // items.
    EXPECT_EQ(rewrite_set_text(old_text, {"SET TEMP=C:\\APP\\TMP", "SET,Y=1", "SET X=A B"}),
              "SET TEMP=C:\\APP\\TMP\nSET X=A\n@ECHO OFF\nSET temp=C:\\OLD\nPATH C:\\DOS\n");
    EXPECT_EQ(rewrite_set_text("", {"SET Q=1"}), "SET Q=1\n");
}

using Names = std::vector<std::string>;

// Builds the list from literals each time, since the updates replace labels and markers inside the
// list they are given.
EntryList<std::string> items_of(std::initializer_list<const char*> texts) {
    EntryList<std::string> items;
    for (const char* text : texts) items.records.push_back(text);
    return items;
}

// Runs the whole PATH update. The user is asked at most once, and only when none of the
// directories is in the first PATH line; otherwise the result is 0, the file stays as it was and
// no note appears.
TEST(AutoexecPathUpdate, AddsMissingDirectoriesWhenTheUserAgrees) {
    struct Case {
        const char* before;
        std::initializer_list<const char*> labels;
        const char* after;
        int result;
        size_t questions;
        Names notes;
    } cases[] = {
        {"@ECHO OFF\r\nPATH C:\\DOS;C:\\WIN\r\n",
         {"APP"},
         "@ECHO OFF\r\nPATH C:\\DOS;C:\\WIN;C:\\APP\r\n",
         1,
         1,
         {"Updating Autoexec.bat..."}},
        {"SET PATH=C:\\DOS;\r\n",
         {"app"},
         "SET PATH=C:\\DOS;C:\\APP\r\n",
         1,
         1,
         {"Updating Autoexec.bat..."}},
        {"PATH C:\\DOS;C:\\APPS\r\n",
         {"APP"},
         "PATH C:\\DOS;C:\\APPS;C:\\APP\r\n",
         1,
         1,
         {"Updating Autoexec.bat..."}},
        {"PATH C:\\APP;C:\\DOS\r\n", {"APP"}, "PATH C:\\APP;C:\\DOS\r\n", 0, 0, {}},
        {"PATH C:\\DOS;C:\\APP\r\n", {"APP"}, "PATH C:\\DOS;C:\\APP\r\n", 0, 0, {}},
        // One directory already present: nothing is asked and the other is not added.
        {"PATH C:\\APP\r\n", {"APP", "ROOT"}, "PATH C:\\APP\r\n", 0, 0, {}},
        {"PATH C:\\DOS\r\n",
         {"APP", "ROOT"},
         "PATH C:\\DOS;C:\\APP;D:\\\r\n",
         1,
         1,
         {"Updating Autoexec.bat..."}},
        {"@ECHO OFF\r\n",
         {"APP", "ROOT"},
         "@ECHO OFF\r\nPATH C:\\APP;D:\\",
         1,
         1,
         {"Updating Autoexec.bat..."}},
    };
    for (const Case& c : cases) {
        TestDrive drive;
        write_host_file(drive.host("AUTOEXEC.BAT"), c.before);
        // Both destinations exist in every case, but only those named in the labels may reach the
        // PATH line.
        auto destinations = destinations_of({{"APP", "C:\\APP\\"}, {"ROOT", "D:\\"}});
        EntryList<std::string> labels = items_of(c.labels);
        ScriptedDialogs dialogs;
        EXPECT_EQ(update_autoexec_path(destinations, labels, dialogs.dialogs()), c.result)
            << c.before;
        EXPECT_EQ(read_host_file(drive.host("AUTOEXEC.BAT")), c.after) << c.before;
        // The directory must hold just this one name: no temporary file is left over, and the
        // replaced file keeps its upper-case spelling.
        EXPECT_EQ(host_names(drive.root()), Names{"AUTOEXEC.BAT"}) << c.before;
        EXPECT_EQ(dialogs.questions.size(), c.questions) << c.before;
        EXPECT_EQ(dialogs.notes, c.notes) << c.before;
    }
}

// The drive starts without Autoexec.bat, so the question must say that no file was found. The
// first run refuses and the second one names a file in another directory.
TEST(AutoexecPathUpdate, WithoutAutoexecTheUserLocatesCreatesOrDeclines) {
    TestDrive drive;
    auto destinations = destinations_of({{"APP", "C:\\APP\\"}});
    ScriptedDialogs dialogs;
    dialogs.answer = 0;
    EntryList<std::string> labels = items_of({"APP"});
    EXPECT_EQ(update_autoexec_path(destinations, labels, dialogs.dialogs()), 0);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_FALSE(dialogs.questions[0].file_found);
    EXPECT_EQ(dialogs.questions[0].kind, kSystemFileAutoexecPath);

    dialogs.answer = 1;
    dialogs.located_path = "C:\\BOOT\\Autoexec.bat";
    // Plays the user who creates an empty file at the located path. The update can then read it
    // and writes a PATH line as its whole content.
    dialogs.on_locate = [&] { write_host_file(drive.host("BOOT/Autoexec.bat"), ""); };
    // The labels are set up again because an update turns them into directories for good, and
    // "C:\APP" is not a label.
    labels = items_of({"APP"});
    EXPECT_EQ(update_autoexec_path(destinations, labels, dialogs.dialogs()), 1);
    EXPECT_EQ(read_host_file(drive.host("BOOT/Autoexec.bat")), "PATH C:\\APP");
}

// Fails each step of the file replacement in turn. Whatever the step, the old bytes must survive
// under the old name with no temporary file beside them, and the result must be 0.
TEST(AutoexecPathUpdate, AFailedRewriteLeavesTheOldFileWhole) {
    const std::string before = "PATH C:\\DOS\r\n";
    for (ReplaceStep step : {ReplaceStep::CreateTemporary, ReplaceStep::Write, ReplaceStep::Close,
                             ReplaceStep::Rename}) {
        TestDrive drive;
        write_host_file(drive.host("AUTOEXEC.BAT"), before);
        auto destinations = destinations_of({{"APP", "C:\\APP\\"}});
        EntryList<std::string> labels = items_of({"APP"});
        ScriptedDialogs dialogs;
        dialogs.failing_step = step;
        EXPECT_EQ(update_autoexec_path(destinations, labels, dialogs.dialogs()), 0);
        EXPECT_EQ(read_host_file(drive.host("AUTOEXEC.BAT")), before);
        EXPECT_EQ(host_names(drive.root()), Names{"AUTOEXEC.BAT"});
        // The write error is the only note: the "Updating Autoexec.bat..." of a successful run
        // must not appear.
        EXPECT_EQ(dialogs.notes, Names{kAutoexecWriteError});
    }
}

// Follows the SET update from marker to file: "!APP\TMP" becomes C:\APP\TMP before the setting is
// parsed, and the new lines are written with "\r\n" like the old ones.
TEST(AutoexecSetUpdate, WritesSettingsFirstAndDropsOldOnesOfTheSameName) {
    TestDrive drive;
    write_host_file(drive.host("autoexec.bat"),
                    "@ECHO OFF\r\nSET TEMP=C:\\OLD\r\nSET temp=C:\\OLD\r\nPATH C:\\DOS\r\n");
    auto destinations = destinations_of({{"APP", "C:\\APP\\"}});
    EntryList<std::string> set_lines = items_of({"SET TEMP=!APP\\TMP", "SET X=A B"});
    ScriptedDialogs dialogs;
    EXPECT_EQ(update_autoexec_set(set_lines, destinations, "", dialogs.dialogs()), 1);
    EXPECT_EQ(read_host_file(drive.host("autoexec.bat")),
              "SET TEMP=C:\\APP\\TMP\r\nSET X=A\r\n@ECHO OFF\r\nSET temp=C:\\OLD\r\n"
              "PATH C:\\DOS\r\n");
    // Checked with an assertion so that the access to the first question below stays within the
    // vector.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].file_found);
    EXPECT_EQ(dialogs.questions[0].kind, kSystemFileAutoexecSet);
    // A successful SET update shows no note, unlike the PATH update.
    EXPECT_TRUE(dialogs.notes.empty());
}

// Two Autoexec.bat files with different contents show which one is used: with C:\BOOT as the
// located directory, the one in the root must never change.
TEST(AutoexecSetUpdate, UsesTheLocatedDirectoryAndKeepsTheFileOnFailure) {
    TestDrive drive;
    write_host_file(drive.host("AUTOEXEC.BAT"), "REM root\r\n");
    write_host_file(drive.host("BOOT/AUTOEXEC.BAT"), "REM boot\r\n");
    auto destinations = destinations_of({{"APP", "C:\\APP\\"}});
    EntryList<std::string> set_lines = items_of({"SET A=1"});
    ScriptedDialogs dialogs;
    dialogs.failing_step = ReplaceStep::Write;
    EXPECT_EQ(update_autoexec_set(set_lines, destinations, "C:\\BOOT", dialogs.dialogs()), 0);
    // Lets the next run succeed. The same set_lines can be used again because "SET A=1" holds no
    // marker that the first run could have replaced.
    dialogs.failing_step.reset();
    EXPECT_EQ(dialogs.notes, Names{kAutoexecWriteError});
    EXPECT_EQ(read_host_file(drive.host("BOOT/AUTOEXEC.BAT")), "REM boot\r\n");
    EXPECT_EQ(update_autoexec_set(set_lines, destinations, "C:\\BOOT", dialogs.dialogs()), 1);
    EXPECT_EQ(read_host_file(drive.host("BOOT/AUTOEXEC.BAT")), "SET A=1\r\nREM boot\r\n");
    EXPECT_EQ(read_host_file(drive.host("AUTOEXEC.BAT")), "REM root\r\n");

    // Agreeing would write the same text once more, as the old "SET A=1" is dropped and the new
    // one put in front. The result 0 is therefore what shows the refusal.
    dialogs.answer = 0;
    EXPECT_EQ(update_autoexec_set(set_lines, destinations, "C:\\BOOT", dialogs.dialogs()), 0);
    EXPECT_EQ(read_host_file(drive.host("BOOT/AUTOEXEC.BAT")), "SET A=1\r\nREM boot\r\n");
}

}  // namespace
}  // namespace wf
