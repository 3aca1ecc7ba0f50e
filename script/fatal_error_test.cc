/*
 * Checks the wording of fatal errors and the facts they carry. The wording tests pass made-up
 * errors straight to fatal_error_lines; the last test raises real ones through fatal_error_of,
 * whose handler throws, so the process lives on. The message catalogue is process-wide, so the
 * test that loads other texts resets it before it ends.
 */
#include "script/fatal_error.h"

#include <gtest/gtest.h>

#include "script/catalogue.h"
#include "script/fatal_error_testing.h"
#include "script/questions.h"
#include "script/run_state.h"

namespace wf {
namespace {

TEST(FatalErrorLines, NameTheErrorWithLineSubjectAndTarget) {
    reset_message_catalogue();
    struct Case {
        int code;
        std::string first, second;
    };
    // Codes 17 and 19 show two spaces after "Reason:", one from the join and one that begins the
    // message itself. Code 99 has no row in the table, so both its lines are empty.
    const Case cases[] = {
        {1, "Dos version 3.0 or higher required", ""},
        {2, "Error opening install.001", ""},
        {3, "Token was expected but not found: line 12", ""},
        {5, "Error copying XYZ", "DOS returned: No space left"},
        {6, "Cannot copy file onto itself: XYZ", ""},
        {7, "Error creating directory XYZ", "DOS returned: No space left"},
        {10, message_text(70), ""},
        {11, "Label not found: XYZ, line 12", ""},
        {12, "Error writing: C:\\APP\\DATA.DAT, XYZ", "Target disk is probably full"},
        {13, "Invalid disk space number: line 12", ""},
        {17, "Error decompressing XYZ", "Reason:  Zip file corrupted"},
        {19, "Error decompressing XYZ", "Reason:  Zip write error - Disk Full?"},
        {26, "Directory too long", ""},
        {29, "Invalid command: line 12", "Command found was: XYZ"},
        {30, "First split to split pair not found", ""},
        {99, "", ""},
    };
    for (const Case& c : cases) {
        const FatalErrorLines lines = fatal_error_lines(
            {static_cast<FatalCode>(c.code), "XYZ", "C:\\APP\\DATA.DAT", 12}, "No space left");
        EXPECT_EQ(lines.first, c.first) << c.code;
        EXPECT_EQ(lines.second, c.second) << c.code;
    }
}

TEST(FatalErrorLines, LongSubjectsAreHeldTo79Characters) {
    EXPECT_EQ(fatal_error_lines({FatalCode::CopyOntoItself, std::string(120, 's')}, "").first,
              "Cannot copy file onto itself: " + std::string(79, 's'));
}

TEST(FatalErrorLines, ReplacedCommandFormatIsNotGivenToPrintf) {
    reset_message_catalogue();
    int served = 0;
    // Serves messages 0 to 25 in order, each as a quoted line. All keep their present text except
    // 25, the "Command found" format, and returning false ends the file.
    load_language_file([&](std::string& line) {
        if (served > 25) return false;
        line = served == 25 ? "\"%n%s gefunden %s\"\n" : "\"" + message_text(served) + "\"\n";
        ++served;
        return true;
    });
    // "%n" is kept as it is, the first "%s" takes the subject, and the second has no argument left
    // and becomes empty.
    EXPECT_EQ(fatal_error_lines({FatalCode::InvalidCommand, "XYZ"}, "").second, "%nXYZ gefunden ");
    reset_message_catalogue();
}

// The error carries what its raiser named and the line of the run it ends; without a run the
// line is 0.
TEST(FatalError, TakesTheLineOfTheRunItEnds) {
    const FatalError alone = fatal_error_of([] { fatal_error(FatalCode::CopyFailed, "A", "B"); });
    EXPECT_EQ(alone.code, FatalCode::CopyFailed);
    EXPECT_EQ(alone.subject, "A");
    EXPECT_EQ(alone.target, "B");
    EXPECT_EQ(alone.line, 0u);

    SilentQuestions front_end;
    RunState run(front_end);
    run.line_number = 7;
    {
        // The inner block ends the scope before the last check, which shows that the earlier
        // state, no run, is back.
        const FatalErrorRun scoped(run);
        EXPECT_EQ(fatal_error_of([] { fatal_error(FatalCode::TokenMissing); }).line, 7u);
    }
    EXPECT_EQ(fatal_error_of([] { fatal_error(FatalCode::TokenMissing); }).line, 0u);
}

}  // namespace
}  // namespace wf
