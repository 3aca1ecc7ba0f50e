/*
 * Tests the unattended options through parse_words, so the general command-line parser and
 * parse_unattended_option are exercised together. One test gives every option, reads the answers
 * and sends them through unattended_option_words and back. The other covers the defaults and the
 * exact text of each refusal.
 */
#include "script/unattended.h"

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "tests/support/command_line.h"

namespace wf {
namespace {

// Compares every field of UnattendedAnswers. A field added there must be added here too, or the
// round trip would not notice that it gets lost.
bool same_answers(const UnattendedAnswers& a, const UnattendedAnswers& b) {
    return a.selected == b.selected && a.destinations == b.destinations &&
           a.overwrite == b.overwrite && a.update_system_files == b.update_system_files &&
           a.continue_at_requirement == b.continue_at_requirement &&
           a.continue_at_space == b.continue_at_space && a.run_programs == b.run_programs;
}

// Mixes the forms "--name value" and "--name=value" on purpose, since both have to reach the same
// answers.
TEST(UnattendedOptionsTest, CommandLineGivesTheAnswersAndAChainedRunGetsThemBack) {
    CommandLine command_line;
    std::string error;
    ASSERT_EQ(parse_words(
                  {"--unattended", "--select", "TOURS,fonts", "--select=EXTRA", "--dest",
                   "MAIN=D:\\GAMES\\STARS", "--dest=TOURS=TOURS", "--overwrite=yes", "--sysfiles",
                   "yes", "--on-requirement=continue", "--on-space=continue", "--no-run", "disk1"},
                  command_line, error),
              0)
        << error;
    const UnattendedAnswers& answers = command_line.answers;
    EXPECT_TRUE(command_line.unattended);
    // The comma splits the first --select into two labels and the second --select appends to them.
    // The labels keep the case they were typed in.
    EXPECT_EQ(answers.selected, (std::vector<std::string>{"TOURS", "fonts", "EXTRA"}));
    // A fatal check, because the lines below index into the vector.
    ASSERT_EQ(answers.destinations.size(), 2u);
    EXPECT_EQ(answers.destinations[0].first, "MAIN");
    EXPECT_EQ(answers.destinations[0].second, "D:\\GAMES\\STARS");
    EXPECT_EQ(answers.overwrite, OverwriteAnswer::Yes);
    EXPECT_TRUE(answers.update_system_files && answers.continue_at_requirement &&
                answers.continue_at_space && !answers.run_programs);
    EXPECT_EQ(command_line.disk_directories, (std::vector<std::string>{"disk1"}));

    // The words passed on to a chained run parse back into the same answers, defaults too.
    for (const UnattendedAnswers& given : {answers, UnattendedAnswers{}}) {
        // A fresh object for each round, so that no answer from the previous round can hide a
        // missing word.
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
    // The object still holds the unattended mode of the parse above, so this also expects a new
    // parse to reset it.
    ASSERT_EQ(parse_words({}, command_line, error), 0);
    EXPECT_FALSE(command_line.unattended);

    // The messages "needs --unattended" and "requires an argument" come from the command-line
    // parser; the others are composed by parse_unattended_option. For "A,,B" the first label is
    // accepted, and the message quotes the whole value.
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--select", "TOURS"}, "wrenfold: --select needs --unattended"},
        {{"--no-run", "disk1"}, "wrenfold: --no-run needs --unattended"},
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
        // Cleared so that the message of the case before cannot satisfy the comparison.
        error.clear();
        EXPECT_EQ(parse_words(c.words, command_line, error), 1);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace wf
