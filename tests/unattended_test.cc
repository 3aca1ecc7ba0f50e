// Unattended installations: the wrenfold program without a terminal, its questions answered
// from the command line, the log on standard output and the problems on standard error. The
// example distribution installed this way gives the tree an interactive run gives with the
// same answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/example_install.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// What one run left behind. The status stays -1 when the fork failed or a signal ended the
// program, so such a run matches no expected exit status.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the real program as a separate process against host directories that stand for drive C: and
// the numbered disks, then looks at its exit status, its two output streams and the files it left.
class Unattended : public ::testing::Test, protected InstallRoot {
  protected:
    // The host directory behind C:\STARS, where the example's main part goes unless --dest moves
    // it.
    fs::path stars() const { return drive_c() / "STARS"; }

    // The tests work on a copy, so they can replace a script or remove a disk without touching the
    // example itself.
    void copy_example() {
        for (int number : {1, 2})
            fs::copy(example_disks() / ("disk" + std::to_string(number)), disk(number),
                     fs::copy_options::recursive);
    }

    // Runs wrenfold --unattended with drive C:, the options and the disks that exist, with no
    // terminal and nothing on standard input.
    RunResult run(const std::vector<std::string>& options) {
        // The first word is the program itself, as execv expects in argv[0].
        std::vector<std::string> words{WF_BINARY, "--unattended", "--drive",
                                       "C=" + drive_c().string()};
        words.insert(words.end(), options.begin(), options.end());
        // Stops at the first number without a directory: with disk 2 removed the program is given
        // disk 1 alone, which is how tests make a disk missing.
        for (int number = 1; fs::exists(disk(number)); ++number)
            words.push_back(disk(number).string());
        // Files rather than pipes: the parent waits for the end of the child before it reads, and
        // a child with much to say would block on a full pipe.
        const fs::path out = root() / "stdout";
        const fs::path err = root() / "stderr";
        const pid_t child = fork();
        if (child == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Reported as 127, the same status as a failed execv below, so a broken setup does not
            // look like a result of the program.
            if (in < 0 || o < 0 || e < 0) _exit(127);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            setsid();  // no controlling terminal either
            // The pointers refer to the strings in words, which the child has as its own copy
            // until execv replaces the process.
            std::vector<char*> argv;
            argv.reserve(words.size() + 1);
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        RunResult result;
        int status = 0;
        // WEXITSTATUS has a meaning just for a normal exit, so a run ended by a signal keeps the
        // -1.
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        result.out = read_host_file(out);
        result.err = read_host_file(err);
        fs::remove(out);
        fs::remove(err);
        return result;
    }
};

// A plain byte search: case counts, and a part that ends in \n or \r\n matches that line end too.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Installs the example twice, once on a terminal and once unattended, on two drives that start out
// the same, and compares the resulting trees with their contents.
TEST_F(Unattended, ExampleGivesTheTreeOfTheInteractiveRunWithTheSameAnswers) {
    copy_example();
    const std::string old_config = "FILES=20\r\n";
    const std::string old_autoexec = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
    const fs::path interactive_c = root() / "interactive_c";
    // Both drives need the same system files beforehand, or the trees would differ for a reason
    // that has nothing to do with the runs.
    for (const fs::path& drive : {drive_c(), interactive_c}) {
        write_host_file(drive / "CONFIG.SYS", old_config);
        write_host_file(drive / "AUTOEXEC.BAT", old_autoexec);
    }

    // Both optional parts, the script's directories, and yes to the system files.
    term::Terminal t;
    ASSERT_TRUE(
        t.start({"--drive", "C=" + interactive_c.string(), disk(1).string(), disk(2).string()}));
    answer_example_on_the_screen(t);
    // A fatal assertion inside the helper returns from the helper alone; without this check the
    // test would go on with a half-finished interactive run.
    if (HasFatalFailure()) return;

    // The variable hides the member function of the same name, hence this->.
    const RunResult run = this->run({"--select", "TOURS,FONTS", "--sysfiles=yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto installed = tree_of(drive_c());
    EXPECT_EQ(installed, tree_of(interactive_c));
    // Equal trees would also come from two runs that both left out the optional parts or the
    // system files, so the effect of the answers is checked by itself.
    EXPECT_TRUE(installed.count("STARS/TOURS/TOURS.TXT") && installed.count("STARS/BIG.FNT"));
    EXPECT_NE(installed.at("CONFIG.SYS"), old_config);
    EXPECT_NE(installed.at("AUTOEXEC.BAT"), old_autoexec);
    EXPECT_EQ(run.err, "");
}

// The --events stream of the two-disk example against the tree the run made: every file it
// names as transferred is there, every file under the product's directory is named by an event
// (a file, an engine line, or the program that wrote it), and the run's start and end frame it.
TEST_F(Unattended, EventStreamDescribesTheTreeItMade) {
    copy_example();
    write_host_file(drive_c() / "CONFIG.SYS", "FILES=20\r\n");
    const fs::path events_file = root() / "events.jsonl";
    const RunResult run =
        this->run({"--select", "TOURS,FONTS", "--sysfiles=yes", "--events", events_file.string()});
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<nlohmann::json> events;
    std::istringstream lines(read_host_file(events_file));
    // One JSON object to a line. A line that does not parse throws, which fails the test.
    for (std::string line; std::getline(lines, line);)
        events.push_back(nlohmann::json::parse(line));
    // Also keeps front() and back() below from being called on an empty vector.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front()["event"], "run_started");
    // Compared as a whole object, so an additional field in the closing event would fail here; the
    // opening event is checked by its kind alone.
    EXPECT_EQ(events.back(), (nlohmann::json{{"event", "run_ended"}, {"status", 0}}));

    std::vector<std::string> titles, programs;
    std::set<std::string> named;  // below C:\STARS\, upper-cased, '/' between names
    std::set<std::string> system_files;
    // Events and the host tree may spell a name in different case, so both sides go through this
    // before they are compared. The cast to unsigned char is needed because toupper takes no
    // negative values.
    auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    // The order of the events matters: a file event first names an archive's copy, and the
    // archive_ended event after it takes the name out again.
    for (const nlohmann::json& event : events) {
        const std::string kind = event["event"];
        if (kind == "transfer_began") titles.push_back(event["title"]);
        if (kind == "archive_ended") {
            // The archive's copy goes once its members are out.
            EXPECT_EQ(event["result"], 0) << event.dump();
            std::string archive = event["archive"];
            std::replace(archive.begin(), archive.end(), '\\', '/');
            // Dropping three characters removes the drive: C:/STARS/X.ZIP becomes STARS/X.ZIP, the
            // form the names in the tree have.
            named.erase(upper(archive.substr(3)));
        }
        // An event whose written field is not true tells of a file that was left as it was, so it
        // does not count.
        if (kind == "system_file" && event["written"] == true)
            system_files.insert(upper(event["path"]));
        if (kind == "program_ended") {
            programs.push_back(event["command"]);
            EXPECT_TRUE(event["started"].get<bool>()) << event.dump();
        }
        // A bypassed file was not installed by this run, so its event does not account for a file
        // in the tree.
        if (kind == "file" && event["action"] != "bypassed") {
            std::string target = event["target"];
            // Checked before the prefix is cut off below, since a target elsewhere would turn into
            // a wrong name.
            ASSERT_EQ(target.rfind("C:\\STARS\\", 0), 0u) << target;
            std::replace(target.begin(), target.end(), '\\', '/');
            named.insert(upper(target.substr(3)));
        }
        if (kind == "engine_line") {
            const std::string line = event["line"];
            // Takes the member's name from the line and leaves trailing blanks out. In "
            // Inflating: docs/orion.txt" the colon is at 11 and the last character at 26, so 26 -
            // 11 - 1 = 14 characters are taken from position 13.
            const std::size_t colon = line.find(": ");
            if (line.find("Inflating") != std::string::npos ||
                line.find("Extracting") != std::string::npos)
                named.insert(upper("STARS/" +
                                   line.substr(colon + 2, line.find_last_not_of(' ') - colon - 1)));
        }
    }
    // The titles end in a blank, as the events carry them; their order shows that disk 1 came
    // before disk 2.
    EXPECT_EQ(titles, (std::vector<std::string>{"Installing files from Disk 1 ",
                                                "Installing files from Disk 2 "}));
    // CONFIG.SYS was there before the run and AUTOEXEC.BAT was not: an updated file and a newly
    // made one are both reported.
    EXPECT_EQ(system_files, (std::set<std::string>{"C:\\CONFIG.SYS", "C:\\AUTOEXEC.BAT"}));
    ASSERT_EQ(programs.size(), 1u);
    // The program_ended event names the command and not the files it made, so this one is added by
    // hand.
    named.insert("STARS/INSTALL.LOG");  // what the program writes

    std::set<std::string> installed;
    // Directories are left out because the names gathered above are those of files.
    for (const auto& [name, content] : tree_of(drive_c()))
        if (name.rfind("STARS/", 0) == 0 && fs::is_regular_file(drive_c() / name))
            installed.insert(upper(name));
    // Two loops instead of one comparison of the sets, so that a failure names the file that is
    // missing and on which side.
    for (const std::string& name : named) EXPECT_TRUE(installed.count(name)) << name;
    for (const std::string& name : installed) EXPECT_TRUE(named.count(name)) << name;
}

// A disk's text with terminal escape sequences reaches no output raw: the goodbye text on
// standard output, the fatal error's names on standard error, the log, and the checker's lines.
TEST_F(Unattended, EscapeSequencesFromTheDiskAreShownNotSent) {
    fs::create_directories(disk(1));
    write_host_file(disk(1) / "A.TXT", "a\r\n");
    const fs::path log = root() / "install.log";
    // The goodbye text holds a raw escape (0x1B) and a raw bell (0x07), the two ends of a sequence
    // that sets a terminal's title.
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,APP,\"App\",C:\\APP\r\nFILE,APP,A.TXT\r\n"
                    "GOODBYE,\"Bye \x1b]0;owned\x07 now\"\r\nEND\r\n");
    RunResult done = this->run({"--log", log.string()});
    ASSERT_EQ(done.status, 0) << done.err;
    // Control bytes come out as their code page 437 glyphs: 0x1B as the left arrow U+2190 and 0x07
    // as the bullet U+2022.
    EXPECT_NE(done.out.find("Bye \u2190]0;owned\u2022 now"), std::string::npos) << done.out;

    // This script names a file that is not on the disk, so that the name with the escape in it
    // ends up in an error message.
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,APP,\"App\",C:\\APP\r\nFILE,APP,\"B\x1b[2J.TXT\"\r\nEND\r\n");
    RunResult failed = this->run({"--log", log.string()});
    EXPECT_NE(failed.status, 0);
    EXPECT_NE(failed.err.find("B\u2190[2J.TXT"), std::string::npos) << failed.err;
    // The checker reads the same script and must show the name in the same way; both of its
    // streams are joined for the search.
    const CommandRun check =
        run_host_command("'" WF_BINARY "' --check '" + disk(1).string() + "' 2>&1");
    EXPECT_NE(check.out.find("B\u2190[2J.TXT"), std::string::npos) << check.out;

    // One search over the output of both runs, the checker and the log file, whatever part of the
    // program wrote the text.
    for (const std::string& text :
         {done.out, done.err, failed.out, failed.err, check.out, read_host_file(log)})
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

// A run already reached through the most chained rounds in a row (a module that chains back to
// itself under answers that say Yes each time) chains no more: it ends with its reason.
TEST_F(Unattended, AChainPastTheMostRoundsEndsWithItsReason) {
    // Both disks carry the same module, so there is a later disk to chain to and the round count
    // is what stops the run.
    for (int number : {1, 2}) {
        fs::create_directories(disk(number));
        write_host_file(disk(number) / "INSTALL.001", "BANNER,\"Loop\"\r\nCHAIN\r\n");
    }
    // The child inherits the variable through fork and execv. It is removed right after the run,
    // or later tests in this process would start at round 32 as well.
    setenv("WRENFOLD_CHAIN_ROUND", "32", 1);
    const RunResult looped = this->run({});
    unsetenv("WRENFOLD_CHAIN_ROUND");
    EXPECT_EQ(looped.status, 21) << looped.err;
    // The message must state the count, so that the user learns why the installation stopped
    // there.
    EXPECT_NE(looped.err.find("not chaining again: the installation chained 32 times in a row"),
              std::string::npos)
        << looped.err;
}

TEST_F(Unattended, DefaultsInstallTheScriptAsItStandsAndReportOnStandardOutput) {
    copy_example();
    const std::string old_config = "FILES=20\r\n";
    // Gives the run an existing CONFIG.SYS to leave alone; AUTOEXEC.BAT stays absent to show that
    // none is made.
    write_host_file(drive_c() / "CONFIG.SYS", old_config);
    const RunResult run = this->run({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // No optional part, the script's own directory, no system file changed or made, and the
    // RUN program ran.
    const auto installed = tree_of(drive_c());
    EXPECT_TRUE(installed.count("STARS/STARS.EXE") && installed.count("STARS/DOCS/orion.txt") &&
                installed.count("STARS/INSTALL.LOG"));
    EXPECT_FALSE(installed.count("STARS/TOURS") || installed.count("STARS/BIG.FNT"));
    // SETUP.BAT ran in DOS (DOSBox, headless): its DOS commands wrote the log.
    EXPECT_EQ(installed.at("STARS/INSTALL.LOG"),
              "Star Chart 2.1 was set up by SETUP.BAT, in DOS.\r\nC:\\STARS\r\n");
    EXPECT_EQ(installed.at("CONFIG.SYS"), old_config);
    EXPECT_FALSE(installed.count("AUTOEXEC.BAT"));
    // Parts from both disks: titles, a plain copy, an archive member, a file appended to one that
    // is there already, and the goodbye text. Lines end in a bare \n here, unlike in the DOS
    // files.
    for (const char* line :
         {"Installing files from Disk 1\n", "Transferring A:\\STARS.EXE to C:\\STARS\\STARS.EXE\n",
          "  Inflating: docs/orion.txt", "Installing files from Disk 2\n",
          "Appending    A:\\MANUAL.DO2 to C:\\STARS\\MANUAL.DOC\n",
          "Star Chart 2.1 is now installed.\n\nTo start it"})
        EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
    // No screen: no escape sequence, no welcome page.
    EXPECT_FALSE(has(run.out, "\x1b"));
    EXPECT_FALSE(has(run.out, "Welcome"));
}

TEST_F(Unattended, EachAnswerOptionTakesEffect) {
    copy_example();
    const fs::path drive_d = root() / "drive_d";
    fs::create_directories(drive_d);
    // One row for each run: its options, the paths that must exist afterwards, those that must
    // not, and a text expected on standard output. In the row with main=d:\prog the lower-case
    // label and drive still match, and BIG.FNT lands in PROG because the fonts are attached to the
    // main entry.
    const struct {
        std::vector<std::string> options;
        std::vector<fs::path> present;
        std::vector<fs::path> absent;
        const char* out;
    } cases[] = {
        {{"--select", "TOURS"}, {stars() / "TOURS" / "TOURS.TXT"}, {stars() / "BIG.FNT"}, ""},
        // Labels in either case; the attached fonts go with the program.
        {{"--select=fonts"}, {stars() / "BIG.FNT"}, {stars() / "TOURS"}, ""},
        {{"--dest", "MAIN=GAMES\\STARS"},
         {drive_c() / "GAMES" / "STARS" / "STARS.EXE", drive_c() / "GAMES" / "STARS" / "DOCS"},
         {stars()},
         ""},
        {{"--drive", "D=" + drive_d.string(), "--dest", "main=d:\\prog", "--select", "FONTS"},
         {drive_d / "PROG" / "STARS.EXE", drive_d / "PROG" / "BIG.FNT"},
         {stars()},
         ""},
        {{"--no-run"},
         {stars() / "SETUP.BAT"},
         {stars() / "INSTALL.LOG"},
         "Not run: C:\\STARS\\SETUP.BAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.back());
        // Both drives are emptied before each run, since files from the row before would satisfy
        // or break the existence checks.
        fs::remove_all(drive_c());
        fs::remove_all(drive_d);
        fs::create_directories(drive_c());
        fs::create_directories(drive_d);
        const RunResult run = this->run(c.options);
        EXPECT_EQ(run.status, 0) << run.err;
        for (const fs::path& path : c.present) EXPECT_TRUE(fs::exists(path)) << path;
        for (const fs::path& path : c.absent) EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_TRUE(has(run.out, c.out)) << run.out;
    }
}

// A wrong label in --select or --dest costs a warning and not the run: the status is 0, and TOURS
// from the same list as the unknown MUSIC is installed.
TEST_F(Unattended, UnknownLabelsAreWarnedAboutAndLeftAlone) {
    copy_example();
    const RunResult run =
        this->run({"--select", "TOURS,MUSIC", "--dest", "NONE=C:\\X", "--dest", "FONTS=C:\\FONTS"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(fs::exists(stars() / "TOURS" / "TOURS.TXT"));
    // Neither the unknown NONE nor the attached FONTS may make the directory its --dest asked for.
    EXPECT_FALSE(fs::exists(drive_c() / "X") || fs::exists(drive_c() / "FONTS"));
    // FONTS gets a message of its own: the script knows the label, but its directory follows
    // another entry.
    for (const char* warning : {"wrenfold: --select: the script has no optional part MUSIC\n",
                                "wrenfold: --dest: the script has no destination NONE\n",
                                "wrenfold: --dest: FONTS is attached to another entry"})
        EXPECT_TRUE(has(run.err, warning)) << run.err;
}

// Gives --dest values that must be refused, each with its reason, and checks that the refusal
// comes while drive C: is still empty.
TEST_F(Unattended, DestinationsTheDialogWouldRefuseEndTheRunBeforeAnyFile) {
    copy_example();
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,MAIN,\"Program\",C:\\STARS\r\n"
                    "USER,FIXED,\"Fixed\",C:\\FIXED,NOMOD\r\n"
                    "FILE,MAIN,README.TXT\r\n"
                    "END\r\n");
    const fs::path drive_d = root() / "drive_d";
    fs::create_directories(drive_d);
    // The row with 38 letters is one over the limit: "C:\" and 38 characters make 41 against a
    // field of 40. Q: is a drive no --drive option gives, and A: stands for the disks.
    const struct {
        std::string dest;
        const char* error;
    } cases[] = {
        {"MAIN=A:\\STARS", "MAIN: You cannot specify your distribution diskette"},
        {"MAIN=Q:\\STARS", "MAIN: The destination drive you have entered does not exist"},
        {"MAIN=C:\\STAR_CHART", "C:\\STAR_CHART is not a valid DOS directory"},
        {"MAIN=C:\\STARS.DATA", "C:\\STARS.DATA is not a valid DOS directory"},
        {"MAIN=\\STARS", "\\STARS is not a valid DOS directory"},
        {"MAIN=C:\\" + std::string(38, 'A'), "is longer than the directory field's 40 characters"},
        {"FIXED=C:\\OTHER", "wrenfold: destination of FIXED: its directory FIXED is fixed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        const RunResult run = this->run({"--drive", "D=" + drive_d.string(), "--dest", c.dest});
        EXPECT_EQ(run.status, 41);
        EXPECT_TRUE(has(run.err, c.error)) << run.err;
        // Rows need no cleaning between them because a refused run leaves nothing on the drive,
        // which is checked here.
        EXPECT_TRUE(fs::is_empty(drive_c()));
    }
    // The drive of a NOMOD entry may change, as in the dialog.
    const RunResult moved =
        this->run({"--drive", "D=" + drive_d.string(), "--dest", "FIXED=D:\\fixed"});
    // D:\fixed differs from the script's C:\FIXED in the drive alone, as case does not count, so
    // the entry's fixed directory is kept.
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_TRUE(fs::is_directory(drive_d / "FIXED"));
}

TEST_F(Unattended, AScriptDirectoryTheDialogWouldRefuseEndsTheRunBeforeAnyFile) {
    copy_example();
    // Both directories hold an underscore, which the directory check refuses, but the second entry
    // is NOMOD and so not open to another answer.
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,MAIN,\"Program\",C:\\MY_APP\r\n"
                    "USER,FIXED,\"Fixed\",C:\\FIX_ED,NOMOD\r\n"
                    "FILE,MAIN,README.TXT\r\n"
                    "END\r\n");
    const RunResult run = this->run({});
    EXPECT_EQ(run.status, 41);
    // Compared in full, so a complaint about FIX_ED next to the one about MAIN would fail the
    // test.
    EXPECT_EQ(run.err,
              "wrenfold: destination of MAIN: the script's directory C:\\MY_APP is not a valid "
              "DOS directory (a DOS directory name has 1 to 8 letters, digits or national letters "
              "and an extension of up to 3 characters); give one with --dest MAIN=PATH\n");
    EXPECT_TRUE(fs::is_empty(drive_c()));
    // Another directory given for it passes; the NOMOD one is the script's to fix.
    const RunResult given = this->run({"--dest", "MAIN=C:\\MYAPP"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(fs::exists(drive_c() / "MYAPP" / "README.TXT"));
    // The fixed directory is made under the name the script gives it, underscore included.
    EXPECT_TRUE(fs::is_directory(drive_c() / "FIX_ED"));
}

// Sets the two file modes side by side: VERIFY follows the --overwrite answer, while PROTECT keeps
// the existing file even with --overwrite=yes.
TEST_F(Unattended, OverwriteAnswers) {
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,APP,\"Application\",C:\\APP\r\n"
                    "FILE,APP,ASK.TXT,VERIFY\r\n"
                    "FILE,APP,KEEP.TXT,PROTECT\r\n"
                    "END\r\n");
    write_host_file(disk(1) / "ASK.TXT", "new");
    write_host_file(disk(1) / "KEEP.TXT", "new");
    // The first three rows come to the same result: with no option, with ask-default and with no,
    // the existing file is kept.
    const struct {
        std::vector<std::string> options;
        const char* ask;
        const char* note;
    } cases[] = {
        {{}, "old", "C:\\APP\\ASK.TXT: kept\n"},
        {{"--overwrite=ask-default"}, "old", "C:\\APP\\ASK.TXT: kept\n"},
        {{"--overwrite=no"}, "old", "C:\\APP\\ASK.TXT: kept\n"},
        {{"--overwrite=yes"}, "new", "C:\\APP\\ASK.TXT: overwritten\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ask);
        // Written again for each row, so that every run finds old files whatever the one before
        // did to them.
        write_host_file(drive_c() / "APP" / "ASK.TXT", "old");
        write_host_file(drive_c() / "APP" / "KEEP.TXT", "old");
        const RunResult run = this->run(c.options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_host_file(drive_c() / "APP" / "ASK.TXT"), c.ask);
        EXPECT_EQ(read_host_file(drive_c() / "APP" / "KEEP.TXT"), "old");  // PROTECT never asks
        EXPECT_TRUE(has(run.out, c.note)) << run.out;
    }
}

// Runs twice on the same drive, first with --sysfiles=no and then with yes, so the files found at
// the end come from the second run.
TEST_F(Unattended, SystemFilesAreCreatedOnTheBootDriveOnlyWhenAsked) {
    copy_example();
    RunResult run = this->run({"--sysfiles=no"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(drive_c() / "CONFIG.SYS") || fs::exists(drive_c() / "AUTOEXEC.BAT"));

    run = this->run({"--sysfiles=yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The new files are made under these mixed-case names, and the host's file system tells case
    // apart, so they are read by that spelling.
    EXPECT_EQ(read_host_file(drive_c() / "Config.sys"), "FILES=30\r\n");
    const std::string autoexec = read_host_file(drive_c() / "Autoexec.bat");
    for (const char* line :
         {"PATH C:\\STARS", "SET STARS=C:\\STARS\r\n", "SET TEMP=C:\\STARS\\TMP\r\n"})
        EXPECT_TRUE(has(autoexec, line)) << autoexec;
    EXPECT_TRUE(has(run.out, "Reminder")) << run.out;
}

TEST_F(Unattended, ReadOnlySystemFilesAreUpdatedWithTheReminder) {
    copy_example();
    for (const char* name : {"CONFIG.SYS", "AUTOEXEC.BAT"}) {
        write_host_file(drive_c() / name, "REM old\r\n");
        // Read by everyone and written by no one, which stands for the DOS read-only attribute.
        fs::permissions(drive_c() / name, fs::perms(0444));
    }
    const RunResult run = this->run({"--sysfiles=yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The old line stays in front and the new setting is appended, so the update did not replace
    // the file.
    EXPECT_EQ(read_host_file(drive_c() / "CONFIG.SYS"), "REM old\r\nFILES=30\r\n");
    EXPECT_TRUE(has(read_host_file(drive_c() / "AUTOEXEC.BAT"), "PATH C:\\STARS"));
    // 0444 with the owner's write permission added is 0644: the files are left writable after the
    // update.
    for (const char* name : {"CONFIG.SYS", "AUTOEXEC.BAT"})
        EXPECT_EQ(fs::status(drive_c() / name).permissions(), fs::perms(0644)) << name;
    EXPECT_TRUE(has(run.out, "Reminder")) << run.out;
    EXPECT_FALSE(has(run.out + run.err, "Write Error")) << run.out << run.err;
}

// Checks the order of the two questions and their statuses: an unmet requirement ends the run with
// 6, and a run that passes or overrides it comes to the space question, which ends it with 14.
TEST_F(Unattended, RequirementAndSpaceQuestions) {
    write_host_file(disk(1) / "INSTALL.001",
                    "CPU 486\r\n"
                    "USER,APP,\"Application\",C:\\APP\r\n"
                    "USER,MORE,\"More\",C:\\MORE\r\n"
                    "SPACE,APP,2000000000\r\n"
                    "SPACE,MORE,2000000000\r\n"
                    "FILE,APP,A.TXT\r\n"
                    "END\r\n");
    write_host_file(disk(1) / "A.TXT", "a");
    // The fourth row gives no --machine and gets past the CPU line to the space question. The last
    // row overrides both questions and still expects the 486 requirement on standard error.
    const struct {
        std::vector<std::string> options;
        int status;
        const char* err;
    } cases[] = {
        {{"--machine", "cpu=286"}, 6, "486"},
        {{"--machine", "cpu=286", "--on-requirement=abort"}, 6, "486"},
        {{"--machine", "cpu=286", "--on-requirement=continue"}, 14, "C:"},
        {{"--on-space=abort"}, 14, "C:"},
        {{"--machine", "cpu=286", "--on-requirement=continue", "--on-space=continue"}, 0, "486"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        fs::remove_all(drive_c());
        fs::create_directories(drive_c());
        const RunResult run = this->run(c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(has(run.err, c.err)) << run.err;
        // The file is there exactly when the run succeeded: a run ended by either question must
        // not have copied anything.
        EXPECT_EQ(fs::exists(drive_c() / "APP" / "A.TXT"), c.status == 0);
    }
}

// A RUN command whose program does not exist must not stop the script, but the exit status has to
// tell that something was left undone.
TEST_F(Unattended, ProgramThatCannotStartIsReportedAndTheRunGoesOn) {
    write_host_file(disk(1) / "INSTALL.001",
                    "USER,APP,\"Application\",C:\\APP\r\n"
                    "RUN,\"NOSUCH.EXE\",!APP\r\n"
                    "GOODBYE,\"Done.\"\r\n"
                    "END\r\n");
    const RunResult run = this->run({});
    // The run goes on to its end, which then says what did not run.
    EXPECT_EQ(run.status, 44);
    EXPECT_TRUE(has(run.err, "An attempt to execute an external program has failed.")) << run.err;
    // The goodbye text comes after the RUN command in the script, so seeing it shows that the run
    // went on.
    EXPECT_TRUE(has(run.out, "Done.\n"));
    // The closing summary repeats the failure with the program, its directory and the system's
    // reason, for a reader who sees just the end of the output.
    EXPECT_TRUE(has(run.err,
                    "wrenfold: a program of the installation did not run:\n"
                    "  NOSUCH.EXE (in C:\\APP): No such file or directory\n"))
        << run.err;
}

TEST_F(Unattended, DiskMissingFromTheDiskDirectoriesEndsWithStatus40) {
    copy_example();
    // run() passes the directories that exist, so the program is given disk 1 alone and learns
    // that it needs disk 2 in the middle of the installation.
    fs::remove_all(disk(2));
    const RunResult run = this->run({});
    EXPECT_EQ(run.status, 40);
    // The last line tells how to take back what disk 1 installed.
    EXPECT_TRUE(
        run.err.starts_with("wrenfold: Disk 2 is in none of the disk directories given\n"
                            "To undo the changes of this installation, run: "
                            "wrenfold --undo "))
        << run.err;
    EXPECT_TRUE(fs::exists(stars() / "STARS.EXE"));  // disk 1 was installed
}

TEST_F(Unattended, FatalErrorWritesItsWindowsLinesOnStandardError) {
    // A script kept with the test data; the line number and the command in the message below are
    // those of its bad line.
    fs::copy(fs::path(WF_TEST_DATA) / "script" / "unknown_keyword", disk(1));
    const RunResult run = this->run({});
    EXPECT_EQ(run.status, 29);
    EXPECT_TRUE(has(run.err, "Invalid command: line 12\nCommand found was: XYZ\n")) << run.err;
    // The prompt belongs to the window on the screen; here there is nobody to press a key.
    EXPECT_FALSE(has(run.err, "Press a key"));
}

// The first module ends in CHAIN in place of END and hands over to the script on disk 2; the
// second part takes that disk away.
TEST_F(Unattended, ChainInstallsTheModuleOfALaterDiskWithTheSameAnswers) {
    write_host_file(disk(1) / "INSTALL.001",
                    "GOODBYE,\"First module done.\"\r\n"
                    "CHAIN\r\n");
    // EXTRA is an option of this second module alone, so E.TXT can be installed only if the
    // --select answer is carried over the chain.
    write_host_file(disk(2) / "INSTALL.001",
                    "OPTION,USER,EXTRA,\"Extra\",C:\\EXTRA\r\n"
                    "FILE,EXTRA,E.TXT\r\n"
                    "GOODBYE,\"Second module done.\"\r\n"
                    "END\r\n");
    write_host_file(disk(2) / "E.TXT", "e");
    RunResult run = this->run({"--select=EXTRA"});
    EXPECT_EQ(run.status, 0) << run.err;
    // As in an interactive run, the chained module's run takes over before the first goodbye.
    EXPECT_FALSE(has(run.out, "First module done.")) << run.out;
    EXPECT_TRUE(has(run.out, "Second module done.\n")) << run.out;
    EXPECT_EQ(read_host_file(drive_c() / "EXTRA" / "E.TXT"), "e");

    // Without a later disk directory the answer is No.
    fs::remove_all(disk(2));
    // Now run() passes disk 1 alone. The chain is declined, the first module ends by itself, and
    // its goodbye text, absent above, must appear.
    run = this->run({});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "First module done.\n"));
}

}  // namespace
}  // namespace wf
