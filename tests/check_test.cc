// wrenfold --check as a publisher runs it: the real program on example and broken disks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/command_run.h"

namespace wf {
namespace {

// Runs the program with the arguments (disk directories below tests/data), standard error
// into the output; every occurrence of the data directory is written as "DATA".
CommandRun run_check(const std::string& arguments) {
    const std::string data = WF_TEST_DATA;
    std::string command = std::string("cd '") + data + "' && '" + WF_BINARY + "' --check " +
                          arguments + " </dev/null 2>&1";
    CommandRun run = run_host_command(command);
    for (std::size_t at; (at = run.out.find(data)) != std::string::npos;)
        run.out.replace(at, data.size(), "DATA");
    return run;
}

TEST(ScriptCheck, TheExampleDistributionHasOnlyItsProgramToNote) {
    const CommandRun run = run_check("../../examples/disk1 ../../examples/disk2");
    const std::string disk2 =
        std::filesystem::canonical(std::string(WF_TEST_DATA) + "/../../examples/disk2");
    EXPECT_EQ(run.out,
              disk2 +
                  "/INSTALL.002:8: note: RUN runs in DOSBox: the command interpreter with: "
                  "C:\\STARS\\SETUP.BAT (in C:\\STARS)\n");
    EXPECT_EQ(run.status, 0);
}

TEST(ScriptCheck, EachProblemIsReportedWithItsFileLineAndText) {
    struct Case {
        const char* disks;
        const char* report;
        int status;  // the code of the first error
    };
    const Case cases[] = {
        // Every line's error, the checks of the disk's end, then the missing END; a.txt
        // answers for A.TXT.
        {"check/errors",
         "DATA/check/errors/INSTALL.001:3: error: Label not found: NOPE, line 3\n"
         "DATA/check/errors/INSTALL.001:4: error: Invalid command: line 4\n"
         "DATA/check/errors/INSTALL.001:5: error: Invalid disk space number: line 5\n"
         "DATA/check/errors/INSTALL.001:6: error: Token was expected but not found: line 6\n"
         "DATA/check/errors/INSTALL.001:8: error: FILE source MISSING.TXT is not on the disk "
         "DATA/check/errors\n"
         "DATA/check/errors/INSTALL.001:9: error: UNZip archive C:\\APP\\DATA.zip is brought "
         "by no FILE line\n"
         "DATA/check/errors/INSTALL.001:11: warning: FILE source GONE.TXT is not on the disk "
         "DATA/check/errors\n"
         "DATA/check/errors/INSTALL.001:12: warning: field cut to 79 characters: \"Long banner "
         "text Long banner text Long banner text Long banner text Long banner\"\n"
         "DATA/check/errors/INSTALL.001:13: warning: marker !NOWHERE names no destination\n"
         "DATA/check/errors/INSTALL.001:13: note: RUN runs in DOSBox: the command interpreter "
         "with: C:\\APP\\SETUP.BAT (in !NOWHERE)\n"
         "DATA/check/errors/INSTALL.001:15: error: Unexpected end of file - END or DISK line "
         "expected\n",
         11},
        {"check/too_many",
         "DATA/check/too_many/INSTALL.001:15: error: Too many USER entries: at most 14 are "
         "allowed\n",
         31},
        // A module without DISK is followed by the next one; records carry over; a module
        // that no disk holds ends the check.
        {"check/sequence/disk1 check/sequence/disk2",
         "DATA/check/sequence/disk1/INSTALL.001:2: error: Unexpected end of file - END or DISK "
         "line expected\n"
         "DATA/check/sequence/disk2/install.002:2: warning: marker !NOWHERE names no "
         "destination\n"
         "DATA/check/sequence/disk2/install.002:3: error: Invalid command: line 3\n"
         "DATA/check/sequence/disk2/install.002:4: error: INSTALL.003 is on none of the disks\n",
         10},
        // Requirement lines stop at a missing argument, whatever the machine lacks: the
        // requirements it does not meet (lines 7 to 10) show nothing, on neither output.
        {"--machine cpu=86,ram=256,fpu=no check/requirements",
         "DATA/check/requirements/INSTALL.001:2: error: Token was expected but not found: line "
         "2\n"
         "DATA/check/requirements/INSTALL.001:6: error: Token was expected but not found: line "
         "6\n",
         3},
        // What each RUN and PRERUN line will start, with the script's directories: a program
        // (EXE, COM) or the command interpreter, and where.
        {"check/programs",
         "DATA/check/programs/INSTALL.001:3: note: PRERUN runs in DOSBox: the program: "
         "C:\\APP\\PREP.EXE /Q (in C:\\APP)\n"
         "DATA/check/programs/INSTALL.001:4: note: RUN runs in DOSBox: the command interpreter "
         "with: C:\\APP\\SETUP.BAT first\n"
         "DATA/check/programs/INSTALL.001:5: note: RUN runs in DOSBox: the program: "
         "C:\\EXTRA\\TOUR.COM (only when its optional part is chosen)\n"
         "DATA/check/programs/INSTALL.001:6: note: RUN runs in DOSBox: the command interpreter "
         "with: A:\\INSTALL2\n",
         0},
        // -A names the script, as for an installation.
        {"-ASETUP check/named", "", 0},
        // No module to name a line of: the directory, and what to give instead.
        {"check",
         "DATA/check: error: Error opening install.001\n"
         "DATA/check: note: this directory holds no INSTALL.001: give the directory of the "
         "first disk\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disks);
        const CommandRun run = run_check(c.disks);
        EXPECT_EQ(run.out, c.report);
        EXPECT_EQ(run.status, c.status);
    }
}

}  // namespace
}  // namespace wf
