// The plain-text front end as a user of a screen reader or a dumb terminal meets it: the
// wrenfold program in a pseudo-terminal with --plain (or a TERM that cannot place the cursor),
// each answer typed as a line once its question has come. The example installed this way gives
// the tree that the full screen and the unattended answers give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/example_install.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A plain run in a pseudo-terminal: questions are waited for in the order they come.
class PlainRun {
  public:
    explicit PlainRun(term::Options options = {}) : terminal_(std::move(options)) {}

    bool start(const std::vector<std::string>& arguments) { return terminal_.start(arguments); }

    // Waits until the text has come after everything waited for so far; false when the program
    // ended or the time ran out first.
    bool wait_for(const std::string& text) {
        // The rounds are bounded, so a question that never comes ends in a failure with the
        // transcript instead of a hung test.
        for (int waited = 0; waited < 200; ++waited) {
            // The search starts where the last match ended. When "Drive [C]:" is asked twice, the
            // second wait can't be met by the first question's text.
            const size_t found = terminal_.output().find(text, seen_);
            if (found != std::string::npos) {
                seen_ = found + text.size();
                return true;
            }
            // This comes after the search, so that text already in the output is still found once
            // the program has ended.
            if (!terminal_.running()) return false;
            terminal_.settle(20, 100);
        }
        return false;
    }

    // Waits for the question, then types the answer and Enter.
    void answer(const std::string& question, const std::string& line) {
        // A failed assertion leaves only this helper: nothing is typed, but the caller goes on to
        // its next line.
        ASSERT_TRUE(wait_for(question)) << "missing: " << question << "\n" << transcript();
        // An empty line sends Enter alone and so takes the default in brackets: "" at "Directory
        // [APP\]:" installs into APP.
        terminal_.send_text(line);
        terminal_.send_key("Enter");
    }

    // The end of the input, as Ctrl-D at the start of a line gives it.
    void end_input(const std::string& question) {
        ASSERT_TRUE(wait_for(question)) << "missing: " << question << "\n" << transcript();
        // No Enter follows. The terminal turns Ctrl-D into an end of input only while the line is
        // empty, so nothing may be typed before it.
        terminal_.send_text("\x04");
    }

    int wait_exit() { return terminal_.wait_exit(20000); }
    // The whole output, not just what follows seen_, so a check that some text is absent covers
    // the run from its start.
    std::string transcript() const { return terminal_.output(); }

  private:
    term::Terminal terminal_;
    // Offset in the output just past the last match; it moves only when a wait succeeds, so a
    // failed one leaves it in place.
    size_t seen_ = 0;
};

// Tests install from numbered disk directories onto a directory that serves as drive C:. The
// install_example helpers take the same example through the different front ends, so that the
// resulting trees can be compared.
class PlainFrontEnd : public ::testing::Test, protected InstallRoot {
  protected:
    void copy_example() {
        for (int number : {1, 2})
            fs::copy(example_disks() / ("disk" + std::to_string(number)), disk(number),
                     fs::copy_options::recursive);
    }

    std::vector<std::string> arguments(const fs::path& drive,
                                       std::vector<std::string> options) const {
        options.insert(options.end(), {"--drive", "C=" + drive.string()});
        // The disks must be numbered without a gap, since the loop stops at the first directory
        // that is missing: with 1 and 3, only disk 1 would be passed.
        for (int number = 1; fs::exists(disk(number)); ++number)
            options.push_back(disk(number).string());
        return options;
    }

    // The example with both optional parts, the script's directories and yes to every system
    // file, answered in plain text.
    void install_example_in_plain_text(const fs::path& drive) {
        PlainRun run;
        ASSERT_TRUE(run.start(arguments(drive, {"--plain"})));
        run.answer("Welcome to Star Chart 2.1", "");
        run.answer("Press a key to continue...", "");
        // One line checks both parts. The next wait, for the mark on item 2, shows that the line
        // was taken before an empty one accepts the list.
        run.answer("Number to check or uncheck, or Enter to accept:", "1 2");
        run.answer(" 2 (*) Large fonts", "");
        run.answer("Are these entries okay? [Y/n]", "");
        run.answer("Drive [C]:", "");
        run.answer("Directory [STARS\\]:", "");
        // The second destination, for the tours, asks for its drive in the same words as the
        // first.
        run.answer("Drive [C]:", "");
        run.answer("Directory [STARS\\TOURS\\]:", "");
        run.answer("Are these entries okay? [Y/n]", "");
        // Enter shows more of the text and q at the next prompt skips the rest, so both answers of
        // the pager are used.
        run.answer("C:\\STARS\\README.TXT: Enter for more, q to skip the rest --", "");
        run.answer("C:\\STARS\\README.TXT: Enter for more, q to skip the rest --", "q");
        run.answer("Please insert Disk 2 and press Enter...", "");
        run.answer("Config.sys to correct this problem? [Y/n]", "");
        run.answer("Autoexec.bat to correct this problem? [Y/n]", "");
        run.answer("to add these settings to Autoexec.bat? [Y/n]", "");
        run.answer("Press a key to continue...", "");
        run.answer("Thank you for choosing Star Chart!", "");
        EXPECT_EQ(run.wait_exit(), 0) << run.transcript();
        // Looked for in the whole transcript, because the later questions have already moved the
        // search position past the transfers.
        EXPECT_TRUE(has(run.transcript(), "Transferring A:\\STARS.EXE to C:\\STARS\\STARS.EXE"))
            << run.transcript();
    }

    void install_example_on_the_screen(const fs::path& drive) {
        term::Terminal t;
        ASSERT_TRUE(t.start(arguments(drive, {})));
        answer_example_on_the_screen(t);
    }

    void install_example_unattended(const fs::path& drive) {
        term::Terminal t;
        // The options give the answers typed in plain text: --select stands for "1 2" and
        // --sysfiles=yes for the Enter at each system file question. The destinations stay at the
        // script's own.
        ASSERT_TRUE(t.start(
            arguments(drive, {"--unattended", "--select", "TOURS,FONTS", "--sysfiles=yes"})));
        ASSERT_EQ(t.wait_exit(20000), 0) << t.output();
    }

    // A disk of its own: a script with one destination and the file it installs.
    void write_small_disk(const std::string& extra_lines = "") {
        // The extra lines come first, so a requirement stands before the destination. They must
        // bring their own line end, as "CPU 386\r\n" does, or they would run into the USER line.
        write_host_file(disk(1) / "INSTALL.001", extra_lines +
                                                     "USER,APP,\"Application\",C:\\APP\r\n"
                                                     "FILE,APP,APP.EXE\r\n"
                                                     "END\r\n");
        write_host_file(disk(1) / "APP.EXE", "program");
    }
};

TEST_F(PlainFrontEnd, ExampleGivesTheTreeOfTheFullScreenAndTheUnattendedRuns) {
    copy_example();
    const fs::path plain_c = drive_c();
    const fs::path screen_c = root() / "screen_c";
    const fs::path unattended_c = root() / "unattended_c";
    // Each drive starts with the same system files, because their contents are part of the trees
    // compared below.
    for (const fs::path& drive : {plain_c, screen_c, unattended_c}) {
        write_host_file(drive / "CONFIG.SYS", "FILES=20\r\n");
        write_host_file(drive / "AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n");
    }
    install_example_in_plain_text(plain_c);
    install_example_on_the_screen(screen_c);
    install_example_unattended(unattended_c);
    // A fatal failure in a helper returns only from that helper, so the test has to stop here
    // itself before it compares incomplete trees.
    if (HasFatalFailure()) return;

    const auto installed = tree_of(plain_c);
    // Equal trees alone would not do: runs that all left out the optional parts, or all left
    // CONFIG.SYS alone, would agree as well.
    EXPECT_TRUE(installed.count("STARS/TOURS/TOURS.TXT") && installed.count("STARS/BIG.FNT"));
    EXPECT_NE(installed.at("CONFIG.SYS"), "FILES=20\r\n");
    EXPECT_EQ(installed, tree_of(screen_c));
    EXPECT_EQ(installed, tree_of(unattended_c));
}

TEST_F(PlainFrontEnd, RefusedDestinationIsExplainedAndAskedAgain) {
    write_small_disk();
    PlainRun run;
    ASSERT_TRUE(run.start(arguments(drive_c(), {"--plain"})));
    run.answer("Drive [C]:", "Q:");
    ASSERT_TRUE(run.wait_for("The destination drive you have entered does not exist"));
    run.answer("Drive [C]:", "");
    run.answer("Directory [APP\\]:", "MY_APP");
    ASSERT_TRUE(run.wait_for("The destination path you have entered is invalid."));
    // Only the directory is asked for again; the drive accepted before it stands. The name differs
    // from the refused one just by the underscore.
    run.answer("Directory [APP\\]:", "MYAPP");
    run.answer("Are these entries okay? [Y/n]", "");
    EXPECT_EQ(run.wait_exit(), 0) << run.transcript();
    EXPECT_EQ(read_host_file(drive_c() / "MYAPP" / "APP.EXE"), "program");
    EXPECT_FALSE(fs::exists(drive_c() / "APP"));
}

TEST_F(PlainFrontEnd, EndOfInputIsAnEscapeThatIsConfirmedAndEndsWithStatus6) {
    write_small_disk();
    // A state directory of the test's own, so that --installs below lists this run and not those
    // of the user running the tests.
    const fs::path state = root() / "state";
    PlainRun run(term::Options{25, 80, {}, {{"XDG_STATE_HOME", state.string()}}});
    ASSERT_TRUE(run.start(arguments(drive_c(), {"--plain"})));
    run.end_input("Drive [C]:");
    // Nothing is typed after the end of the input: the program has to get past this message and
    // the key prompt by itself and still end.
    ASSERT_TRUE(run.wait_for("You have pressed the Escape key")) << run.transcript();
    ASSERT_TRUE(run.wait_for("Press a key to continue...")) << run.transcript();
    EXPECT_EQ(run.wait_exit(), 6) << run.transcript();
    EXPECT_FALSE(fs::exists(drive_c() / "APP"));
    // Left as with Escape on the screen, and with nothing to take back: no undo hint.
    EXPECT_FALSE(has(run.transcript(), "wrenfold --undo")) << run.transcript();
    const CommandRun installs =
        run_host_command("XDG_STATE_HOME='" + state.string() + "' '" + WF_BINARY + "' --installs");
    EXPECT_TRUE(has(installs.out, " cancelled ")) << installs.out;
}

TEST_F(PlainFrontEnd, FailedRequirementOffersContinueOrAbort) {
    write_small_disk("CPU 386\r\n");
    PlainRun run;
    // The machine is declared as a 286, so the 386 requirement fails whatever the host's processor
    // is.
    ASSERT_TRUE(run.start(arguments(drive_c(), {"--plain", "--machine", "cpu=286"})));
    ASSERT_TRUE(run.wait_for("This application requires at least a 80386 CPU."))
        << run.transcript();
    // The capital in [C/a] marks Continue as the default, so Abort has to be typed; an empty line
    // would not choose it.
    run.answer("What do you want to do? (Continue, Abort) [C/a]", "a");
    EXPECT_EQ(run.wait_exit(), 6) << run.transcript();
    EXPECT_FALSE(fs::exists(drive_c() / "APP"));
}

TEST_F(PlainFrontEnd, DumbTerminalChoosesThePlainFrontEndWithANotice) {
    write_small_disk();
    const std::pair<const char*, const char*> cases[] = {
        {"dumb", "this terminal cannot place the cursor (TERM=dumb)"},
        {"no-such-terminal", "unknown terminal type (TERM=no-such-terminal)"},
    };
    for (const auto& [type, notice] : cases) {
        SCOPED_TRACE(type);
        // Clears what the case before installed, so that the file checked at the end comes from
        // this run. In the first round there is nothing to remove, which is no error.
        fs::remove_all(drive_c() / "APP");
        PlainRun run(term::Options{25, 80, {}, {{"TERM", type}}});
        ASSERT_TRUE(run.start(arguments(drive_c(), {})));
        ASSERT_TRUE(run.wait_for(notice)) << run.transcript();
        run.answer("Drive [C]:", "");
        run.answer("Directory [APP\\]:", "");
        run.answer("Are these entries okay? [Y/n]", "y");
        EXPECT_EQ(run.wait_exit(), 0) << run.transcript();
        // Escape and "[" begin the terminal's control sequences; the transcript must hold none
        // from the notice to the end.
        EXPECT_FALSE(has(run.transcript(), "\x1b[")) << "cursor or colour sequences";
        EXPECT_EQ(read_host_file(drive_c() / "APP" / "APP.EXE"), "program");
    }
}

// Both ways into the plain front end honour --no-run: the program is named, logged and not
// started.
TEST_F(PlainFrontEnd, NoRunNamesEachProgramAndStartsNone) {
    write_small_disk();
    // Replaces the small disk's script by one that also installs a batch file and runs it; APP.EXE
    // stays as written.
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,APP,\"Application\",C:\\APP\r\n"
                    "FILE,APP,APP.EXE\r\n"
                    "FILE,APP,SETUP.BAT\r\n"
                    "RUN,\"!APP\\SETUP.BAT\",!APP\r\n"
                    "END\r\n");
    // The batch file is a shell script that would leave RAN.TXT in its working directory, so a
    // start would show as a file in APP.
    write_host_file(disk(1) / "SETUP.BAT", "#!/bin/sh\necho ran > RAN.TXT\n");
    fs::permissions(disk(1) / "SETUP.BAT", fs::perms::owner_all);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        term::Options terminal;
    };
    const std::vector<Case> cases = {
        {"plain", {"--plain"}, {}},
        {"dumb", {}, term::Options{25, 80, {}, {{"TERM", "dumb"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own drive and log, such as plain_c and plain.log, so the second can't
        // pass on what the first left behind.
        const fs::path drive = root() / (std::string(c.name) + "_c");
        const fs::path log = root() / (std::string(c.name) + ".log");
        fs::create_directories(drive);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--no-run", "--log", log.string()});
        PlainRun run(c.terminal);
        ASSERT_TRUE(run.start(arguments(drive, options)));
        run.answer("Drive [C]:", "");
        run.answer("Directory [APP\\]:", "");
        run.answer("Are these entries okay? [Y/n]", "");
        EXPECT_TRUE(run.wait_for("Not run: C:\\APP\\SETUP.BAT")) << run.transcript();
        EXPECT_EQ(run.wait_exit(), 0) << run.transcript();
        // The program must be installed although it is not started: --no-run holds back the start,
        // not the copy.
        EXPECT_TRUE(fs::exists(drive / "APP" / "SETUP.BAT"));
        EXPECT_FALSE(fs::exists(drive / "APP" / "RAN.TXT"));
        EXPECT_TRUE(has(read_host_file(log), "Not run: C:\\APP\\SETUP.BAT")) << read_host_file(log);
    }
}

}  // namespace
}  // namespace wf
