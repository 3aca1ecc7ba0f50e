/*
 * Drives interpret_script with script modules held in memory and fake steps that record their
 * calls, then checks the exit code, the reported error and the order of the steps. A test fills
 * the modules of an install and calls run, which builds the steps and a new run state and copies
 * what the checks need back into the install. The log and the list of opened modules grow over
 * several runs of one install, so loops over cases assign a fresh one. The last two tests check
 * how script file names are formed and use no install.
 */
#include "script/interpreter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "script/fatal_error_testing.h"
#include "script/questions.h"
#include "script/run_state.h"

namespace wf {
namespace {

// The lines and the read position sit behind a shared pointer, so copies of the reader advance one
// common position instead of each starting again at line one. At the end the reader returns false
// and leaves the caller's string as it was.
LineReader reader_of(std::vector<std::string> lines) {
    auto state = std::make_shared<std::pair<std::vector<std::string>, size_t>>(std::move(lines), 0);
    return [state](std::string& line) {
        if (state->second == state->first.size()) return false;
        line = state->first[state->second++];
        return true;
    };
}

// Modules in memory and a log of every step the interpreter takes.
struct FakeInstall {
    std::map<int, std::vector<std::string>> modules;
    std::vector<std::string> language_file;
    // Counts down only for modules above 1, so module 1 opens at once whatever the value.
    int failed_opens_before_success = 0;
    // The config, path and set steps all return this value; with 1 the run shows the reboot
    // reminder, with 0 it does not.
    int system_file_result = 0;
    std::vector<std::string> log;
    // Failed attempts are included, because the number is noted before the module is looked up.
    std::vector<int> opened;
    // Copies of the lists as the last disk's view step saw them.
    EntryList<DestinationEntry> destinations;
    EntryList<ViewItem> views;
    // What the last run ended with, and the flags it left in its state.
    FatalError error;
    bool keep_attributes = false;
    bool report_run_errors = false;

    // The lambdas hold the address of this object, so the returned steps must not outlive it.
    ScriptSteps steps() {
        ScriptSteps s;
        s.open_module = [this](int n) -> LineReader {
            opened.push_back(n);
            if (n > 1 && failed_opens_before_success > 0) {
                --failed_opens_before_success;
                // An empty reader means that the file could not be opened. That differs from a
                // reader that runs out of lines: for module 1 the former ends the run with code 2,
                // the latter with code 10.
                return {};
            }
            auto found = modules.find(n);
            if (found == modules.end()) return {};
            return reader_of(found->second);
        };
        s.open_language_file = [this]() -> LineReader {
            if (language_file.empty()) return {};
            return reader_of(language_file);
        };
        s.check_requirement = [this](const std::string& k, const std::string& line, uint16_t p) {
            // The argument of the keyword begins at p, and the length leaves out the last
            // character, the newline. RAM 512 with its newline has 8 characters and its argument
            // at 4, so 8 - 4 - 1 = 3 characters, 512, are logged.
            log.push_back("require " + k + " " + line.substr(p, line.size() - p - 1));
        };
        s.parse_colors = [this](const std::string& line, uint16_t p) {
            log.push_back("colors " + line.substr(p, line.size() - p - 1));
        };
        s.draw_installer_screen = [this](bool given) {
            log.push_back(given ? "screen given" : "screen");
        };
        s.show_welcome = [this](const std::string& banner, EntryList<TextLine>& hello) {
            log.push_back("welcome " + banner + " " + std::to_string(hello.records.size()));
        };
        s.select_options = [this](EntryList<DestinationEntry>&) { log.push_back("select"); };
        s.edit_destinations = [this](EntryList<DestinationEntry>&) { log.push_back("edit"); };
        s.check_disk_space = [this](EntryList<DestinationEntry>&) { log.push_back("space"); };
        s.build_directories = [this](EntryList<DestinationEntry>&) { log.push_back("dirs"); };
        s.run_programs = [this](EntryList<ProgramItem>& p, EntryList<DestinationEntry>&) {
            log.push_back("run " + std::to_string(p.records.size()));
        };
        s.transfer_files = [this](EntryList<DestinationEntry>&, const std::string& label) {
            log.push_back("transfer " + label);
        };
        s.show_view_files = [this](EntryList<ViewItem>& v, EntryList<DestinationEntry>& d) {
            // Copied, because the lists come in by reference and the run that owns them is over
            // before a test looks at them.
            views = v;
            destinations = d;
            log.push_back("view " + std::to_string(v.records.size()));
        };
        s.prompt_insert_disk = [this](const std::string& label, int) {
            log.push_back("insert " + label);
        };
        s.show_wrong_disk = [this] { log.push_back("wrong disk"); };
        s.update_config_sys = [this](int16_t files) {
            log.push_back("config " + std::to_string(files));
            return system_file_result;
        };
        s.update_autoexec_path = [this](EntryList<DestinationEntry>&, EntryList<std::string>& l) {
            // Only the first PATH line is logged, and front() needs at least one. The interpreter
            // leaves this step out when the script has no such line, as the log of the
            // comments-only script shows.
            log.push_back("path " + l.records.front());
            return system_file_result;
        };
        s.update_autoexec_set = [this](EntryList<std::string>& l, EntryList<DestinationEntry>&) {
            log.push_back("set " + l.records.front());
            return system_file_result;
        };
        s.show_reboot_reminder = [this] { log.push_back("reboot"); };
        s.ask_next_module = [this] { log.push_back("next module?"); };
        s.show_goodbye = [this](EntryList<TextLine>& g) {
            log.push_back("goodbye " + std::to_string(g.records.size()));
        };
        s.change_directory = [this](const std::string& d) { log.push_back("cd " + d); };
        s.clear_screen = [this] { log.push_back("clear"); };
        return s;
    }

    // Runs the script; the fatal code it ended with, or 0.
    int run(MachineFlags flags = kFlagVga | kFlag486 | kFlagFpu) {
        ScriptSteps s = steps();
        s.machine_flags = [flags] { return flags; };
        SilentQuestions front_end;
        RunState state(front_end);
        // Declared after the state, so it is destroyed first, while the state it was given still
        // exists. It needs a name, as a temporary would be gone before the script starts.
        const FatalErrorRun scoped(state);
        error = fatal_error_of([&] { interpret_script(state, s); });
        // Reached after a fatal error as well, so a failed run also leaves its flags; the state
        // itself ends with this function.
        keep_attributes = state.keep_attributes;
        report_run_errors = state.report_run_errors;
        return status_of(error.code);
    }

    // Begins with the first entry equal to the given step, that entry included; empty when the
    // step was not logged.
    std::vector<std::string> steps_after(const std::string& first) const {
        auto it = std::find(log.begin(), log.end(), first);
        return {it, log.end()};
    }
};

class Interpreter : public ::testing::Test {
  protected:
    FakeInstall install;
    // ONERROR lines and language files change messages that outlive a run, so without a reset on
    // both sides a text such as Fehler would reach the next test.
    void SetUp() override { reset_message_catalogue(); }
    void TearDown() override { reset_message_catalogue(); }

    // The names of the files that the script declares for its first destination.
    std::vector<std::string> app_files() const {
        // Stays empty when the script has no destinations or the run stopped before its view step.
        std::vector<std::string> names;
        if (!install.destinations.empty())
            for (const FileItem& f : install.destinations.records.front().files)
                names.push_back(f.name);
        return names;
    }
};

TEST_F(Interpreter, OnlyCommentsBlankAndCommaLinesThenEnd) {
    // Leading commas make the interpreter pass over the whole line, even with a keyword behind
    // them; if FILE counted here, X would be an unknown label and the run would fail.
    install.modules[1] = {"; comment\n", "   ; indented\n", "\n", "   \n", ",,,FILE,X\n", "\r\n",
                          "END\n"};
    EXPECT_EQ(install.run(), 0);
    // The empty banner leaves two spaces in the welcome entry. Programs are run twice, before the
    // transfer and after the view step, and both calls come even with empty lists.
    EXPECT_EQ(install.log,
              (std::vector<std::string>{"screen", "screen given", "welcome  0", "select", "edit",
                                        "space", "dirs", "run 0", "transfer Disk 1", "view 0",
                                        "run 0", "goodbye 0", "clear"}));
}

TEST_F(Interpreter, KeywordsIgnoreCaseButNotLength) {
    install.modules[1] = {"user,APP,App,C:\\APP\n", "File,app,A.EXE\n", "uNZip,APP,B.ZIP\n",
                          "FILES,APP,C.EXE\n", "END\n"};
    EXPECT_EQ(install.run(), 29);
    EXPECT_EQ(install.error.subject, "FILES");
    EXPECT_EQ(install.error.line, 4u);
}

TEST_F(Interpreter, UnknownKeywordNamesItsLine) {
    std::vector<std::string> lines(11, "; filler\n");
    lines.push_back("XYZ\n");
    install.modules[1] = lines;
    EXPECT_EQ(install.run(), 29);
    EXPECT_EQ(install.error.subject, "XYZ");
    EXPECT_EQ(install.error.line, 12u);
}

TEST_F(Interpreter, ConditionsDecideWhetherTheLineCounts) {
    struct Case {
        MachineFlags flags;
        std::vector<std::string> lines;
        size_t views;
    };
    const MachineFlags vga486 = kFlagVga | kFlag486;
    const MachineFlags cga386 = kFlagCga | kFlag386;
    // Conditions on one line must all hold, and a second NOT cancels the first. Processor tests
    // match exactly, so IS386 fails on a 486. A NOT or a condition that ends its line has no
    // effect on the next one, which the two-line cases check.
    const Case cases[] = {
        {vga486, {"ISVGA,VIEW,A\n"}, 1},
        {cga386, {"ISVGA,VIEW,A\n"}, 0},
        {vga486, {"NOT,ISVGA,VIEW,A\n"}, 0},
        {cga386, {"NOT,ISVGA,VIEW,A\n"}, 1},
        {vga486, {"NOT,NOT,ISVGA,VIEW,A\n"}, 1},
        {cga386, {"not isvga view A\n"}, 1},
        {cga386, {"NOT,IS486,VIEW,A\n"}, 1},
        {vga486, {"NOT,IS486,VIEW,A\n"}, 0},
        {vga486 | kFlagFpu, {"ISVGA,ISFPU,VIEW,A\n"}, 1},
        {vga486, {"ISVGA,ISFPU,VIEW,A\n"}, 0},
        {vga486, {"IS386,VIEW,A\n"}, 0},
        {vga486, {"NOT\n", "ISVGA,VIEW,A\n"}, 1},
        {vga486, {"NOT,ISCGA\n", "ISCGA,VIEW,A\n"}, 0},
        {kFlagMono | kFlag86, {"ISMONO,IS86,VIEW,A\n", "IS286,VIEW,B\n"}, 1},
    };
    for (const Case& c : cases) {
        install = FakeInstall();
        install.modules[1] = c.lines;
        install.modules[1].push_back("END\n");
        // A wrong exit code ends the whole test here, as the view count of a failed run would say
        // nothing; the first line of the script names the case.
        ASSERT_EQ(install.run(c.flags), 0) << c.lines[0];
        EXPECT_EQ(install.views.records.size(), c.views) << c.lines[0];
    }
}

TEST_F(Interpreter, FailedConditionSkipsDiskEndAndChain) {
    // On the default VGA machine only the bare END counts. A DISK that took effect would ask for
    // module 2, and a CHAIN would log the next module question.
    install.modules[1] = {"ISCGA,END\n", "ISCGA,DISK\n", "ISCGA,CHAIN\n", "END\n"};
    EXPECT_EQ(install.run(), 0);
    EXPECT_EQ(std::count(install.log.begin(), install.log.end(), "space"), 1);
    EXPECT_EQ(std::count(install.log.begin(), install.log.end(), "next module?"), 0);
}

TEST_F(Interpreter, OptionAndAttachPrefixesGiveTheirModeToUser) {
    // The condition may stand before or after OPTION, and when it fails the line declares nothing,
    // so five of the seven lines remain. LAST shows that a mode lasts for its own line only.
    install.modules[1] = {"USER,APP,Application,C:\\APP\n",
                          "OPTION,USER,DOC,Manual,C:\\DOC\n",
                          "ATTACH,USER,FONT,Fonts,APP\n",
                          "ISVGA,OPTION,USER,VGA,Vga drivers\n",
                          "ISCGA,OPTION,USER,CGA,Cga drivers\n",
                          "OPTION,ISCGA,USER,CGA2,Cga drivers\n",
                          "USER,LAST,Plain\n",
                          "END\n"};
    ASSERT_EQ(install.run(), 0);
    std::vector<std::pair<std::string, OptionMode>> entries;
    for (const DestinationEntry& e : install.destinations)
        entries.emplace_back(e.label, e.option_mode);
    EXPECT_EQ(entries,
              (std::vector<std::pair<std::string, OptionMode>>{{"APP", OptionMode::Install},
                                                               {"DOC", OptionMode::Option},
                                                               {"FONT", OptionMode::Attach},
                                                               {"VGA", OptionMode::Option},
                                                               {"LAST", OptionMode::Install}}));
}

TEST_F(Interpreter, PrefixesWithoutTheirKeywordEndTheLine) {
    // OPTION before FILE drops that line, and a line that starts with a zero byte is treated as
    // blank. That string needs its explicit length of 20, since a plain literal would end at the
    // zero byte and come out empty.
    install.modules[1] = {"USER,APP,Application,C:\\APP\n",
                          "FILE,APP,ONE.EXE\n",
                          "OPTION\n",
                          "ISVGA\n",
                          "NOT,ISCGA\n",
                          "OPTION,FILE,APP,TWO.EXE\n",
                          "ATTACH,\n",
                          std::string("\0FILE,APP,THREE.EXE\n", 20),
                          "USER,PLAIN,Plain\n",
                          "END\n"};
    ASSERT_EQ(install.run(), 0);
    EXPECT_EQ(app_files(), std::vector<std::string>{"ONE.EXE"});
    // PLAIN follows a bare OPTION and a bare ATTACH, so it would show a mode left over from
    // either.
    EXPECT_EQ(install.destinations.records.back().option_mode, OptionMode::Install);
    EXPECT_EQ(std::count(install.log.begin(), install.log.end(), "space"), 1);
}

TEST_F(Interpreter, FlagsRequirementsAndOnError) {
    install.modules[1] = {"ATTRIBSAVE\n", "RUNERRNOTIFY\n", "ISVGA,RAM 512\n",
                          "ONERROR,\"Call 555-0100\"\n", "END\n"};
    ASSERT_EQ(install.run(), 0);
    EXPECT_TRUE(install.keep_attributes);
    EXPECT_TRUE(install.report_run_errors);
    // Entry 0 is the opening screen, so the requirement is checked while the script is still being
    // read, ahead of the welcome and any copying.
    EXPECT_EQ(install.log[1], "require RAM 512");
    EXPECT_EQ(message_text(kMsgOnError), "Call 555-0100");
}

TEST_F(Interpreter, FirstColorsLineColoursTheFirstScreen) {
    // When the script opens with COLORS, that line is parsed before the first screen is drawn and
    // then again in its normal turn, which is why its value is expected twice.
    install.modules[1] = {"COLORS 1F4F70087F\n", "COLORS 0123456789\n", "END\n"};
    ASSERT_EQ(install.run(), 0);
    EXPECT_EQ(std::vector<std::string>(install.log.begin(), install.log.begin() + 5),
              (std::vector<std::string>{"colors 1F4F70087F", "screen given", "colors 1F4F70087F",
                                        "colors 0123456789", "screen given"}));
}

TEST_F(Interpreter, DisksAskForTheNextModuleByNumber) {
    // FIRSTDISK names the disk of module 1, while the label on a DISK line belongs to the disk
    // that follows: Fonts in module 2 names disk 3. Disks without a label are called Disk and
    // their number.
    install.modules[1] = {"FIRSTDISK,\"Program disk\"\n", "DISK\n"};
    install.modules[2] = {"DISK,Fonts\n"};
    install.modules[3] = {"DISK\n"};
    install.modules[4] = {"END\n"};
    ASSERT_EQ(install.run(), 0);
    EXPECT_EQ(install.opened, (std::vector<int>{1, 2, 3, 4}));
    std::vector<std::string> disks;
    for (const std::string& step : install.log)
        if (step.rfind("insert ", 0) == 0 || step.rfind("transfer ", 0) == 0) disks.push_back(step);
    EXPECT_EQ(disks, (std::vector<std::string>{"transfer Program disk", "insert Disk 2",
                                               "transfer Disk 2", "insert Fonts", "transfer Fonts",
                                               "insert Disk 4", "transfer Disk 4"}));
    // The user chooses options once for the whole installation, not again for each of the four
    // disks.
    EXPECT_EQ(std::count(install.log.begin(), install.log.end(), "select"), 1);
}

TEST_F(Interpreter, MissingLaterModuleIsAskedForAgain) {
    install.modules[1] = {"DISK\n"};
    install.modules[2] = {"END\n"};
    // The two failures fall on module 2, so it is opened three times, and each failure brings the
    // wrong disk notice and the same prompt again.
    install.failed_opens_before_success = 2;
    ASSERT_EQ(install.run(), 0);
    EXPECT_EQ(install.opened, (std::vector<int>{1, 2, 2, 2}));
    const std::vector<std::string> tail = install.steps_after("insert Disk 2");
    EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 5),
              (std::vector<std::string>{"insert Disk 2", "wrong disk", "insert Disk 2",
                                        "wrong disk", "insert Disk 2"}));
}

TEST_F(Interpreter, LineNumbersCountPerModule) {
    install.modules[1] = {"; one\n", "; two\n", "DISK\n"};
    // Counting starts again with each module, so the bad line is number 2 and not 5. Code 11
    // reports a label that no USER line has declared.
    install.modules[2] = {"; one\n", "FILE,NONE,X\n", "END\n"};
    EXPECT_EQ(install.run(), 11);
    EXPECT_EQ(install.error.line, 2u);
    EXPECT_EQ(install.error.subject, "NONE");
}

TEST_F(Interpreter, ModulesThatCannotStartOrDoNotEnd) {
    // No module 1 gives code 2. The two scripts below start but run out of lines before END, once
    // in module 1 and once in module 2, and both give 10.
    EXPECT_EQ(install.run(), 2);

    install.modules[1] = {"USER,APP,Application\n", "FILE,APP,A.EXE"};
    EXPECT_EQ(install.run(), 10);

    install.modules[1] = {"DISK\n"};
    install.modules[2] = {"; forgot the end\n"};
    EXPECT_EQ(install.run(), 10);
}

TEST_F(Interpreter, LanguageFileIsReadAfterModuleOne) {
    install.language_file = {"\"Fehler\"\n"};
    // Module 1 is missing, so the run ends before the language file is read and the first message
    // keeps its built-in text.
    EXPECT_EQ(install.run(), 2);
    EXPECT_EQ(message_text(0), "Error parsing installation script");

    install.modules[1] = {"END\n"};
    EXPECT_EQ(install.run(), 0);
    EXPECT_EQ(message_text(0), "Fehler");
}

TEST_F(Interpreter, ModuleNumbersStopAt999) {
    // Each module ends in DISK, so the script asks for one more every time. Disk 999 is still
    // transferred, but module 1000 is not opened and the run ends with code 10.
    for (int n = 1; n <= 999; ++n) install.modules[n] = {"DISK\n"};
    EXPECT_EQ(install.run(), 10);
    EXPECT_EQ(install.opened.back(), 999);
    EXPECT_EQ(std::count(install.log.begin(), install.log.end(), "transfer Disk 999"), 1);
}

TEST_F(Interpreter, EndUpdatesSystemFilesAndEndsInTheFirstDestination) {
    // The directory is given in lower case and the final change of directory shows it in capitals.
    // CHAIN ends the script as END does, but adds the next module question. Both GOODBYE and
    // GOODBYEBREAK add a line, hence goodbye 2.
    install.modules[1] = {"USER,APP,Application,c:\\stars\n",
                          "USER,DOC,Manual,D:\\DOC\n",
                          "CONFIGFILES,30\n",
                          "PATH,APP\n",
                          "ISVGA SET STARS=!APP\n",
                          "GOODBYE,Thanks\n",
                          "GOODBYEBREAK\n",
                          "CHAIN\n"};
    install.system_file_result = 1;
    ASSERT_EQ(install.run(), 0);
    // The SET line arrives whole, with its condition and its marker still in place.
    EXPECT_EQ(
        install.steps_after("config 30"),
        (std::vector<std::string>{"config 30", "path APP", "set ISVGA SET STARS=!APP", "reboot",
                                  "next module?", "goodbye 2", "cd C:\\STARS", "clear"}));
}

TEST_F(Interpreter, NoReminderWhenNothingChanged) {
    // The system file steps return 0 here, so no reboot entry follows the path step. The
    // destination has no directory, which shows in the odd argument of the last cd.
    install.modules[1] = {"USER,APP,Application\n", "CONFIGFILES,-1\n", "PATH,APP\n", "END\n"};
    ASSERT_EQ(install.run(), 0);
    EXPECT_EQ(install.steps_after("path APP"),
              (std::vector<std::string>{"path APP", "goodbye 0", "cd  :", "clear"}));
}

TEST_F(Interpreter, RandomBytesEndWithAScriptErrorNeverACrash) {
    // Keywords and separators mixed with raw bytes, so that lines get past the first token.
    const std::vector<std::string> pieces = {
        "USER",  "FILE", "SUBDIR",   "SPACE", "UNZip",    "OPTION", "ATTACH", "NOT",
        "ISVGA", "IS86", "DESCRIBE", "SET",   "PATH",     "HELLO",  "RUN",    "VIEW",
        "A",     ",",    ",",        " ",     "\"",       "'",      "\xFF",   std::string(1, '\0'),
        "\r",    "\n",   "\n",       "\x1A",  "\xFE\x80", "0",      "-7"};
    // The fixed seed gives the same 300 scripts on every run and platform, so a failure can be
    // repeated from its run number.
    std::mt19937 random(20261218);
    for (int run = 0; run < 300; ++run) {
        std::string text;
        const int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i) {
            if (random() % 4 == 0)
                text.push_back(static_cast<char>(random() % 256));
            else
                text += pieces[random() % pieces.size()];
        }
        std::vector<std::string> lines;
        // Cut every 255 characters regardless of newlines, so a line may hold several newlines or
        // none. An empty text gives a module without lines.
        for (size_t start = 0; start < text.size(); start += 255)
            lines.push_back(text.substr(start, 255));
        install = FakeInstall();
        install.modules[1] = lines;
        const int code = install.run();
        // The pieces hold neither END nor DISK, so a script is expected to run out of lines, code
        // 10, or to stop at a bad line with one of the other codes.
        EXPECT_TRUE(code == 3 || code == 10 || code == 11 || code == 13 || code == 29)
            << "code " << code << " for run " << run;
    }
}

TEST(ScriptBaseName, FirstDashAArgumentWithALetterCounts) {
    struct Case {
        std::vector<std::string> arguments;
        std::string base_name;
    };
    // The name starts at the first letter after the switch, so a colon is passed over, and it is
    // cut to eight characters. An argument with digits only is skipped in favour of a later one,
    // and INSTALL is the fallback. The first element is the program itself and does not count,
    // even if it looks like a switch.
    const Case cases[] = {
        {{"A:\\WF.EXE", "-a:setup"}, "setup"},
        {{"A:\\WF.EXE", "/Asetup"}, "setup"},
        {{"A:\\WF.EXE", "-A1234"}, "INSTALL"},
        {{"A:\\WF.EXE", "-Aabcdefghij"}, "abcdefgh"},
        {{"A:\\WF.EXE", "-Afirst", "/m", "/Asecond"}, "first"},
        {{"A:\\WF.EXE", "-A12", "/Asecond"}, "second"},
        {{"-Aprogram", "-m", "A", "-", "-Bx"}, "INSTALL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(script_base_name_from(c.arguments), c.base_name) << c.arguments.back();
}

TEST(ScriptModuleName, BesideTheProgram) {
    // The number is padded to three digits, so 42 gives 042. A program path without a backslash
    // keeps just its drive, and the language file has a fixed name beside the program.
    EXPECT_EQ(script_module_name("A:\\WRENFOLD.EXE", "SETUP", 1), "A:\\SETUP.001");
    EXPECT_EQ(script_module_name("B:\\DISKS\\ONE\\WF.EXE", "SETUP", 42),
              "B:\\DISKS\\ONE\\SETUP.042");
    EXPECT_EQ(script_module_name("A:WF.EXE", "SETUP", 999), "A:SETUP.999");
    EXPECT_EQ(language_file_name("A:\\WRENFOLD.EXE"), "A:\\external.lng");
}

}  // namespace
}  // namespace wf
