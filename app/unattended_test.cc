/*
 * Tests the answers of an unattended run from both ends: option words parsed into answers and
 * turned back into words for a chained run, then the front end that gives those answers to the
 * installer's questions. The parser tests work on plain values. The front end tests run on a test
 * drive and replace the termination handler with one that throws, so that a call which would end
 * the process comes back to the test as a status. Refusals are checked by that status and by the
 * exact text on standard error.
 */
#include "app/unattended.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_line.h"
#include "platform/process.h"
#include "script/choices.h"
#include "script/run_state.h"
#include "sysfiles/system_file.h"
#include "tests/support/command_line.h"
#include "tests/support/destinations.h"
#include "tests/support/test_drive.h"
#include "ui/prompts.h"

namespace wf {
namespace {

// Compares field by field, with labels in order and in their given case. A field added to
// UnattendedAnswers must be added here too, or the round trip below would pass even if a chained
// run lost it.
bool same_answers(const UnattendedAnswers& a, const UnattendedAnswers& b) {
    return a.selected == b.selected && a.destinations == b.destinations &&
           a.overwrite == b.overwrite && a.update_system_files == b.update_system_files &&
           a.continue_at_requirement == b.continue_at_requirement &&
           a.continue_at_space == b.continue_at_space && a.run_programs == b.run_programs;
}

TEST(UnattendedOptionsTest, CommandLineGivesTheAnswersAndAChainedRunGetsThemBack) {
    CommandLine command_line;
    std::string error;
    // Mixes the two spellings, "--name value" and "--name=value". Repeated options add up:
    // "TOURS,fonts" followed by "EXTRA" gives three labels in that order.
    ASSERT_EQ(parse_words(
                  {"--unattended", "--select", "TOURS,fonts", "--select=EXTRA", "--dest",
                   "MAIN=D:\\GAMES\\STARS", "--dest=TOURS=TOURS", "--overwrite=yes", "--sysfiles",
                   "yes", "--on-requirement=continue", "--on-space=continue", "--no-run", "disk1"},
                  command_line, error),
              0)
        << error;
    const UnattendedAnswers& answers = command_line.answers;
    EXPECT_TRUE(command_line.unattended);
    EXPECT_EQ(answers.selected, (std::vector<std::string>{"TOURS", "fonts", "EXTRA"}));
    // Asserted rather than expected, because indexing a shorter vector below would be undefined.
    ASSERT_EQ(answers.destinations.size(), 2u);
    EXPECT_EQ(answers.destinations[0].first, "MAIN");
    EXPECT_EQ(answers.destinations[0].second, "D:\\GAMES\\STARS");
    EXPECT_EQ(answers.overwrite, OverwriteAnswer::Yes);
    // --no-run is the one option here that turns its field off, hence the negated run_programs.
    EXPECT_TRUE(answers.update_system_files && answers.continue_at_requirement &&
                answers.continue_at_space && !answers.run_programs);
    // --no-run takes no value, so the word after it is left as a disk directory.
    EXPECT_EQ(command_line.disk_directories, (std::vector<std::string>{"disk1"}));

    // The words passed on to a chained run parse back into the same answers, defaults too.
    for (const UnattendedAnswers& given : {answers, UnattendedAnswers{}}) {
        // A fresh object for each round, so that no answer can be left over from the round before.
        CommandLine again;
        ASSERT_EQ(parse_words(unattended_option_words(given), again, error), 0) << error;
        EXPECT_TRUE(again.unattended);
        EXPECT_TRUE(same_answers(again.answers, given));
    }
}

TEST(UnattendedOptionsTest, DefaultsAndRefusedValues) {
    CommandLine command_line;
    std::string error;
    ASSERT_EQ(parse_words({"--unattended"}, command_line, error), 0);
    EXPECT_TRUE(same_answers(command_line.answers, UnattendedAnswers{}));
    EXPECT_EQ(command_line.answers.overwrite, OverwriteAnswer::MenuDefault);
    EXPECT_FALSE(command_line.answers.update_system_files);
    EXPECT_FALSE(command_line.answers.continue_at_requirement);
    EXPECT_TRUE(command_line.answers.run_programs);
    // The object still holds unattended = true from the parse above, so the check that follows
    // also shows that a new parse does not keep it.
    ASSERT_EQ(parse_words({}, command_line, error), 0);
    EXPECT_FALSE(command_line.unattended);

    // Each message is compared whole. The three bad --dest values share one wording: no equals
    // sign, an empty label, an empty path.
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--select", "TOURS"}, "wrenfold: --select needs --unattended"},
        {{"--unattended", "--select", "A,,B"}, "wrenfold: --select 'A,,B' holds an empty label"},
        {{"--unattended", "--select="}, "wrenfold: --select '' holds an empty label"},
        {{"--unattended", "--dest", "MAIN"},
         "wrenfold: bad --dest value 'MAIN' (expected LABEL=PATH)"},
        {{"--unattended", "--dest", "=C:\\X"},
         "wrenfold: bad --dest value '=C:\\X' (expected LABEL=PATH)"},
        {{"--unattended", "--dest", "MAIN="},
         "wrenfold: bad --dest value 'MAIN=' (expected LABEL=PATH)"},
        {{"--unattended", "--overwrite=maybe"},
         "wrenfold: --overwrite takes ask-default, yes or no, not 'maybe'"},
        {{"--unattended", "--sysfiles=on"}, "wrenfold: --sysfiles takes yes or no, not 'on'"},
        {{"--unattended", "--on-requirement=ignore"},
         "wrenfold: --on-requirement takes continue or abort, not 'ignore'"},
        {{"--unattended", "--on-space"}, "wrenfold: option '--on-space' requires an argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Without this, a case that set no message would be compared with the one left by the case
        // before.
        error.clear();
        EXPECT_EQ(parse_words(c.words, command_line, error), 1);
        EXPECT_EQ(error, c.error);
    }
}

// The answer front end without a terminal: what each question gets, and what it tells on the
// standard streams.
class AnswerQuestionsTest : public ::testing::Test {
  protected:
    // A type of its own, so that status_of catches the end of a run and lets every other exception
    // through to fail the test.
    struct RunEnded {
        int status;
    };
    static void throw_status(int status) { throw RunEnded{status}; }

    // The handler is global to the process, so the previous one is kept and put back in TearDown;
    // otherwise later tests would get the throwing one.
    void SetUp() override { previous_end_ = set_termination_handler(&throw_status); }
    void TearDown() override { set_termination_handler(previous_end_); }

    // The status that running f ends the run with, or -1 when it returns; stderr in `errors`.
    template <typename F>
    int status_of(F&& f, std::string& errors) {
        // The capture is closed after the catch, so it ends whether f returns or the run ends.
        // googletest allows one stderr capture at a time, so f must not start its own.
        testing::internal::CaptureStderr();
        int status = -1;
        try {
            f();
        } catch (const RunEnded& ended) {
            status = ended.status;
        }
        errors = testing::internal::GetCapturedStderr();
        return status;
    }

    ScopedTestDrive drive_c_;  // C:, the only drive
    TerminationHandler previous_end_ = nullptr;
};

TEST_F(AnswerQuestionsTest, DestinationsGoThroughTheDialogsRules) {
    struct Case {
        const char* dest;  // --dest APP=...
        bool fixed;        // NOMOD
        int status;        // -1: accepted
        const char* path;  // the entry's final path, or the refusal on standard error
    };
    // A path without a drive is taken on C:, and accepted paths come out in capitals with a
    // closing backslash: "tools\new" becomes "C:\TOOLS\NEW\". Q: is refused because the fixture
    // maps no such drive.
    const Case cases[] = {
        {nullptr, false, -1, "C:\\APP\\"},
        {"tools\\new", false, -1, "C:\\TOOLS\\NEW\\"},
        {"c:\\other", false, -1, "C:\\OTHER\\"},
        {"c:\\app", true, -1, "C:\\APP\\"},  // a fixed directory may be given as it is
        {"bad_name", false, 41,
         "wrenfold: destination of APP: BAD_NAME is not a valid DOS directory (a DOS directory "
         "name has 1 to 8 letters, digits or national letters and an extension of up to 3 "
         "characters)\n"},
        {"elsewhere", true, 41,
         "wrenfold: destination of APP: its directory APP is fixed by "
         "the script\n"},
        {"q:\\app", false, 41,
         "wrenfold: destination of APP: The destination drive you have entered does not exist "
         "on this computer.  Please re-enter your destination disk drive with a valid drive "
         "letter. For example, if your destination is C:\\PROGRAM, you would enter 'C' here.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest ? c.dest : "(none)");
        UnattendedAnswers answers;
        // The label is given in small letters while the entry is APP, so each accepted path also
        // shows that case does not matter in matching.
        if (c.dest) answers.destinations.emplace_back("app", c.dest);
        AnswerQuestions front_end(answers);
        EntryList<DestinationEntry> entries;
        // The reference is to the entry inside the list, so entry.path below shows what
        // edit_destinations stored.
        DestinationEntry& entry = entry_list_append(make_destination("APP", "C:\\APP\\"), entries);
        entry.modifiable = c.fixed ? 0 : 1;
        std::string errors;
        EXPECT_EQ(status_of([&] { edit_destinations(entries, front_end); }, errors), c.status);
        // The path column serves both outcomes: the stored path when the run went on, the text on
        // standard error when it ended.
        EXPECT_EQ(c.status == -1 ? entry.path : errors, c.path);
    }
}

// An unknown label is a warning and not a refusal: the run goes on and "docs" still takes effect.
TEST_F(AnswerQuestionsTest, OptionsAreChosenByLabelAndUnknownLabelsWarned) {
    UnattendedAnswers answers;
    answers.selected = {"docs", "nothing"};
    AnswerQuestions front_end(answers);
    EntryList<DestinationEntry> entries;
    entry_list_append(make_destination("APP", "C:\\APP\\"), entries);
    entry_list_append(make_destination("DOCS", "C:\\DOCS\\", OptionMode::Option), entries);
    entry_list_append(make_destination("EXTRA", "C:\\X\\", OptionMode::Option), entries);
    std::string errors;
    EXPECT_EQ(status_of([&] { select_options(entries, front_end); }, errors), -1);
    EXPECT_EQ(errors, "wrenfold: --select: the script has no optional part nothing\n");
    auto entry = entries.begin();
    // The first increment steps over APP, which is not optional. DOCS was selected and becomes
    // Install; EXTRA was not and stays Option.
    EXPECT_EQ((++entry)->option_mode, OptionMode::Install);
    EXPECT_EQ((++entry)->option_mode, OptionMode::Option);
}

TEST_F(AnswerQuestionsTest, QuestionsTakeTheirAnswerOrDefault) {
    UnattendedAnswers answers;
    // The front end keeps its own copy of the answers, so the changes below reach `given` and not
    // `defaults`.
    AnswerQuestions defaults(answers);
    answers.overwrite = OverwriteAnswer::Yes;
    answers.continue_at_requirement = answers.continue_at_space = true;
    answers.run_programs = false;
    AnswerQuestions given(answers);

    testing::internal::CaptureStdout();
    EXPECT_EQ(defaults.ask_overwrite(kOverwriteFileExists, "A.TXT"), 0);
    EXPECT_EQ(given.ask_overwrite(kOverwriteNewerFile, "B.TXT"), 1);
    EXPECT_EQ(given.ask_overwrite(kOverwriteNever, "C.TXT"), 0);  // no question, no line
    EXPECT_TRUE(defaults.confirm_program_run("SETUP.EXE"));
    EXPECT_FALSE(given.confirm_program_run("SETUP.EXE /Q"));
    // The whole output is compared, so it also proves that a program allowed to run gets no line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "A.TXT: kept\nB.TXT: overwritten\nNot run: SETUP.EXE /Q\n");

    std::string errors;
    EXPECT_EQ(status_of([&] { given.show_requirement_failure("Needs a 486."); }, errors), -1);
    EXPECT_EQ(errors, "Needs a 486.\n");
    // The same message ends the run by default, with a status outside the unattended mode's own 40
    // to 44.
    EXPECT_EQ(status_of([&] { defaults.show_requirement_failure("Needs a 486."); }, errors), 6);
    EXPECT_TRUE(given.continue_without_space('C', 10, 20));
    EXPECT_FALSE(defaults.continue_without_space('C', 10, 20));
    // Must come before show_wrong_disk, whose complaint names the disk last asked for.
    defaults.prompt_insert_disk("Disk 2");
    EXPECT_EQ(status_of([&] { defaults.show_wrong_disk(); }, errors), 40);
    EXPECT_EQ(errors, "wrenfold: Disk 2 is in none of the disk directories given\n");
}

TEST_F(AnswerQuestionsTest, SystemFilesAreUpdatedOnlyWhenAskedAndMadeWhenMissing) {
    UnattendedAnswers answers;
    AnswerQuestions refusing(answers);
    answers.update_system_files = true;
    AnswerQuestions updating(answers);
    std::string path = "C:\\CONFIG.SYS";
    // Without --sysfiles yes, a missing file gets the answer 0 and is not created.
    EXPECT_EQ(refusing.ask_system_file(false, kSystemFileConfig, path), 0);
    EXPECT_FALSE(std::filesystem::exists(drive_c_.host("CONFIG.SYS")));
    EXPECT_EQ(updating.ask_system_file(true, kSystemFileConfig, path), 1);
    // Made where the default path points; the run remembers the directory for the SET update.
    RunState run(updating);
    // Asked through the wrapper around the run's front end, because it is the run state that
    // records the directory: "C:\CONFIG.SYS" leaves "C:\".
    EXPECT_EQ(front_end_system_file_dialogs(run).ask_system_file(false, kSystemFileConfig, path),
              1);
    EXPECT_TRUE(std::filesystem::exists(drive_c_.host("CONFIG.SYS")));
    EXPECT_EQ(run.located_system_directory, "C:\\");

    // The directory NONE does not exist on the test drive, so the file cannot be made there.
    std::string missing = "C:\\NONE\\AUTOEXEC.BAT";
    std::string errors;
    // Two checks in one: the inner one expects the answer 0, the outer -1 that the failure did not
    // end the run.
    EXPECT_EQ(
        status_of(
            [&] { EXPECT_EQ(updating.ask_system_file(false, kSystemFileAutoexecSet, missing), 0); },
            errors),
        -1);
    EXPECT_EQ(errors, "wrenfold: Autoexec.bat could not be created in C:\\NONE\\\n");
}

}  // namespace
}  // namespace wf
