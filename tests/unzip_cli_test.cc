// wrenfold-unzip as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/version.h"
#include "tests/support/host_files.h"
#include "tests/support/unzip_run.h"
#include "tests/term/term_harness.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

using testing::ToolRun;

// Each test gets a fresh fixture and so its own temporary directory. Archives are written there,
// the tool is run there with paths relative to it, and extraction goes to its "out" subdirectory,
// so messages hold short names that can be compared whole.
class UnzipTool : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running. With an empty path, names such as
    // dir_.path() / "out" would become relative to the test process's own directory, and the tests
    // remove that tree.
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    // Both strings are shell text, so patterns in the arguments need their own quotes. The order
    // in the default redirect matters: standard output goes to out.txt first and standard error
    // then follows it there; the other way round, error messages would miss the file.
    ToolRun run(const std::string& arguments, const std::string& redirect = ">out.txt 2>&1") {
        return testing::run_unzip(dir_.path(), arguments, redirect);
    }
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode and a counted string keep NUL bytes and line ends as they are. The stream is
        // a temporary, so the file is flushed and closed by the end of this statement, before a
        // run can open it.
        std::ofstream(dir_.path() / name, std::ios::binary) << bytes;
    }

    HostTempDir dir_;
};

TEST_F(UnzipTool, TestingAgreesWithExtracting) {
    fs::copy_file(fs::path(WF_TEST_DATA) / "zip/varied.zip", dir_.path() / "varied.zip");
    fs::copy_file(fs::path(WF_TEST_DATA) / "zip/allmethods.zip", dir_.path() / "all.zip");
    // The given crc of 7 is not the checksum of "b", so the archive is well formed but its second
    // member fails the check, while A is still good.
    write("bad.zip", testing::TestArchive{.members = {{.name = "A", .data = "a"},
                                                      {.name = "B", .data = "b", .crc = 7}}}
                         .build());
    for (const char* archive : {"varied.zip", "all.zip", "bad.zip"}) {
        SCOPED_TRACE(archive);
        ToolRun tested = run(std::string("-t ") + archive);
        // The -t run comes first, while "out" does not exist yet, so this shows that testing
        // creates nothing.
        EXPECT_FALSE(fs::exists(dir_.path() / "out"));
        ToolRun extracted = run(std::string("-d out ") + archive);
        EXPECT_EQ(tested.status, extracted.status);
        // The same lines, but saying what -t does, and a directory entry is only made when
        // extracting.
        std::string lines = extracted.out;
        // The erased line is 19 characters: three spaces, "Creating:", a space, "docs/" and the
        // newline. Archives without that directory entry skip this.
        std::size_t creating = lines.find("   Creating: docs/\n");
        if (creating != std::string::npos) lines.erase(creating, 19);
        // These labels are 13 characters wide, colon and space included, just like "    Testing:
        // ", so replacing 13 characters leaves the rest of the line in place.
        for (const char* label : {" Extracting: ", "  Inflating: ", "UnShrinking: ",
                                  "  Expanding: ", "  Exploding: "}) {
            for (std::size_t at = 0; (at = lines.find(label, at)) != std::string::npos;) {
                lines.replace(at, 13, "    Testing: ");
                const std::size_t end = lines.find('\n', at);
                // A successful extraction line ends in padding, a space before the newline, and
                // there -t prints OK. A line that ends in other text, such as an error, has no
                // space there and is left alone.
                if (lines.compare(end - 1, 2, " \n") == 0) lines.replace(end, 1, "OK\n");
                at = end;
            }
        }
        EXPECT_EQ(tested.out, lines);
        // Left in place, these files would make the next pass fail its check that -t creates
        // nothing, and would be kept as existing files during extraction.
        fs::remove_all(dir_.path() / "out");
    }
    // The loop only shows that both statuses agree; this pins the value for a member with a bad
    // checksum.
    EXPECT_EQ(run("-t bad.zip").status, 1);
    EXPECT_EQ(run("-d out varied").status, 0);  // ".zip" is added
    EXPECT_TRUE(fs::exists(dir_.path() / "out/data/mixed.bin"));
    EXPECT_EQ(fs::file_size(dir_.path() / "out/data/mixed.bin"), 150000u);
}

TEST_F(UnzipTool, ModesQuestionsAndUsage) {
    // The member F.TXT is handled as f.txt: no host is given here, and such names come out in
    // lower case. That is why the file prepared below collides with it.
    write("a.zip", testing::TestArchive{.members = {{.name = "F.TXT", .data = "new"}}}.build());
    fs::create_directory(dir_.path() / "out");
    std::ofstream(dir_.path() / "out/f.txt") << "old";
    // Without a terminal no question is asked: the file is kept, and the status says so.
    ToolRun verify = run("-m verify -d out a.zip");
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.out,
              "  Bypassing: f.txt                  \n"
              "wrenfold-unzip: a.zip: 1 existing file was kept: no terminal to ask "
              "(--overwrite=always replaces, --never keeps)\n");
    // The verify run left "old" in place, so this run has a file to replace. It also shows that
    // the mode's value may be in capitals and that long options take their value as a separate
    // argument.
    ToolRun none = run("--mode NONE --directory out a.zip");
    EXPECT_EQ(none.out, " Extracting: f.txt                  \n");
    EXPECT_EQ(read_host_file(dir_.path() / "out/f.txt"), "new");

    // Three kinds of bad command line share one status: an unknown mode value, no archive at all,
    // and an unknown option.
    EXPECT_EQ(run("-m sometimes a.zip").status, 64);
    EXPECT_EQ(run("").status, 64);
    EXPECT_EQ(run("--bogus a.zip").status, 64);
    ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at index 0, so a result of 0 means
    // "starts with"; the same idiom is used for the version text below.
    EXPECT_EQ(help.out.rfind("Usage: wrenfold-unzip [OPTION...] ARCHIVE [MEMBER...]\n", 0), 0u);
    // The version line, then the copyright and the licence lines that wrenfold prints.
    ToolRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, version_text("wrenfold-unzip")) << version.out;
    // The previous check compares with the program's own version_text; this one spells out the
    // start, so a mistake shared by both sides would still show.
    EXPECT_EQ(version.out.rfind("wrenfold-unzip " WRENFOLD_VERSION "\nCopyright (C) ", 0), 0u)
        << version.out;
    // From the first newline on, the text must equal that of version_text() without a name; only
    // the first line may differ.
    EXPECT_EQ(version.out.substr(version.out.find('\n')),
              version_text().substr(version_text().find('\n')));
}

// An archive that cannot be used is named by the path the user gave, with what is wrong; the
// engine's own lines (a damaged archive's) come before that line.
TEST_F(UnzipTool, AnArchiveThatCannotBeUsedIsNamed) {
    const std::string whole =
        testing::TestArchive{.members = {{.name = "F.TXT", .data = std::string(3000, 'x')}}}
            .build();
    write("not.zip", "hello\n");
    // Forty bytes cover the 30-byte fixed part of the local header and little more, so there is no
    // end record to find.
    write("head.zip", whole.substr(0, 40));
    // The start and the end of the archive are joined without most of the 3000 data bytes. The end
    // record survives, but the directory offset it gives lies beyond this 160-byte file, which is
    // how truncation can be told from "not a ZIP archive".
    write("cut.zip", whole.substr(0, 100) + whole.substr(whole.size() - 60));
    // Both entries name the first member's local header.
    std::string overlap =
        testing::TestArchive{.members = {{.name = "A.TXT", .data = "a"}, {.name = "B.TXT"}}}
            .build();
    // The last central directory signature belongs to B.TXT. Its local header offset is the four
    // bytes at 42 from there; zero points to the start of the file, where A.TXT's local header
    // lies.
    const std::size_t second = overlap.rfind("PK\x01\x02");
    overlap.replace(second + 42, 4, std::string(4, '\0'));
    write("overlap.zip", overlap);
    // Nothing ever writes to this pipe, so the run must refuse it and not wait for data.
    ASSERT_EQ(mkfifo((dir_.str() + "/fifo.zip").c_str(), 0600), 0);
    fs::create_directory(dir_.path() / "dir.zip");
    // A name without ".zip" is also tried with it, so "missing" reports both names and "head" is
    // reported as head.zip. A name that already ends in ".zip" is reported alone.
    const struct {
        const char* archive;
        int status;
        const char* last_line;
    } cases[] = {
        {"missing.zip", 9, "wrenfold-unzip: cannot find missing.zip\n"},
        {"missing", 9, "wrenfold-unzip: cannot find missing or missing.zip\n"},
        {"dir.zip", 9, "wrenfold-unzip: cannot find dir.zip\n"},
        {"fifo.zip", 9, "wrenfold-unzip: cannot read fifo.zip: Invalid argument\n"},
        {"not.zip", 2, "wrenfold-unzip: not.zip: not a ZIP archive, or a truncated one\n"},
        {"head", 2, "wrenfold-unzip: head.zip: not a ZIP archive, or a truncated one\n"},
        {"cut.zip", 51, "wrenfold-unzip: cut.zip: truncated: the archive ends early\n"},
        {"overlap.zip", 2,
         "wrenfold-unzip: overlap.zip: members overlap (the bytes of one lie inside another's); "
         "nothing was extracted\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const ToolRun tested = run(std::string("-t ") + c.archive);
        EXPECT_EQ(tested.status, c.status);
        const std::string last = c.last_line;
        // This must be fatal: if the output were shorter than the expected line, the unsigned
        // subtraction below would wrap and substr would throw.
        ASSERT_GE(tested.out.size(), last.size()) << tested.out;
        EXPECT_EQ(tested.out.substr(tested.out.size() - last.size()), last) << tested.out;
        EXPECT_EQ(tested.out.find(".zip.zip"), std::string::npos) << tested.out;
    }
}

TEST_F(UnzipTool, NamesShowAsTheirGlyphs) {
    // 0x82 is e acute; 0x9B, the cent sign, is CSI to an 8-bit terminal; 0x1B is Escape.
    write("n.zip", testing::TestArchive{.members = {{.name = "CAF\x82.TXT", .data = "a"},
                                                    {.name = "\x9B\x1B[2J.TXT", .data = "b"}}}
                       .build());
    ToolRun tested = run("-t n.zip");
    EXPECT_EQ(tested.status, 0);
    // The expected bytes are UTF-8: C3 A9 for e acute here and C2 A2 for the cent sign below. The
    // raw bytes 9B and 1B must not reach the output in any form, since a terminal could act on
    // them.
    EXPECT_NE(tested.out.find("caf\xC3\xA9.txt"), std::string::npos) << tested.out;
    EXPECT_NE(tested.out.find("\xC2\xA2"), std::string::npos) << tested.out;
    EXPECT_EQ(tested.out.find('\x9B'), std::string::npos);
    EXPECT_EQ(tested.out.find('\x1B'), std::string::npos);
}

// Three members (Unix names keep their case) for the options' tests.
std::string three_members() {
    // The listing test depends on these sizes: 5, 4 and 5 bytes, 14 in all, and equal compressed
    // sizes because the members are stored.
    return testing::TestArchive{.members = {{.name = "a.txt", .data = "alpha", .host = 3},
                                            {.name = "docs/b.txt", .data = "beta", .host = 3},
                                            {.name = "docs/c.dat", .data = "gamma", .host = 3}}}
        .build();
}

TEST_F(UnzipTool, ListingSelectionExclusionStandardOutputAndQuiet) {
    write("t.zip", three_members());
    const ToolRun listed = run("--list t.zip");
    EXPECT_EQ(listed.status, 0);
    // The comparison covers standard error too, so any extra message fails it. The column widths
    // and the totals, 5 + 4 + 5 = 14, are fixed here.
    EXPECT_EQ(listed.out,
              "Archive: t.zip\n"
              "        Size   Compressed Method    Modified         CRC-32   Name\n"
              "------------ ------------ --------- ---------------- -------- ----\n"
              "           5            5 stored    1994-05-17 10:30 d0e0396a a.txt\n"
              "           4            4 stored    1994-05-17 10:30 8f910463 docs/b.txt\n"
              "           5            5 stored    1994-05-17 10:30 c443d071 docs/c.dat\n"
              "------------ ------------                                     ----\n"
              "          14           14                                     3 members\n");
    // Names or patterns choose, -x leaves out; a pattern that matches nothing is said.
    const struct {
        // The single quotes stop the shell from expanding the patterns. A star also matches across
        // a slash: '*.dat' leaves out docs/c.dat. Exclusion wins over selection, as the case with
        // both shows, and an unmatched name gives status 1 although a.txt is still written.
        const char* arguments;
        const char* written;  // the files in out/, in order
        int status;
    } cases[] = {
        {"-d out t.zip", "a.txt docs/b.txt docs/c.dat ", 0},
        {"-d out t.zip a.txt", "a.txt ", 0},
        {"-d out t.zip 'docs/*'", "docs/b.txt docs/c.dat ", 0},
        {"-d out -x '*.dat' t.zip", "a.txt docs/b.txt ", 0},
        {"-d out --exclude='docs/*' t.zip '*'", "a.txt ", 0},
        {"-d out -j t.zip 'docs/*'", "b.txt c.dat ", 0},
        {"-d out t.zip a.txt nothing.txt", "a.txt ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun extracted = run(c.arguments);
        EXPECT_EQ(extracted.status, c.status) << extracted.out;
        std::string written;
        // The candidates are tried in a fixed order, so the result does not depend on how the
        // directory is read. The bare b.txt and c.dat are there for -j, which drops the directory
        // part.
        for (const char* name : {"a.txt", "b.txt", "c.dat", "docs/b.txt", "docs/c.dat"})
            if (fs::is_regular_file(dir_.path() / "out" / name)) written += std::string(name) + " ";
        EXPECT_EQ(written, c.written);
        fs::remove_all(dir_.path() / "out");
    }
    EXPECT_NE(run("-d out t.zip a.txt nothing.txt")
                  .out.find("wrenfold-unzip: t.zip: no member matches 'nothing.txt'\n"),
              std::string::npos);
    // Standard output takes the data alone; -q keeps only the problems.
    const ToolRun piped = run("-p t.zip 'docs/*'", ">out.txt 2>/dev/null");
    EXPECT_EQ(piped.status, 0);
    // The two members follow each other with no name, newline or other separator between them;
    // messages went to /dev/null, so they cannot hide a stray line here.
    EXPECT_EQ(piped.out, "betagamma");
    // The run with nothing.txt left out/a.txt behind. The quiet run would find it, keep it for
    // want of a terminal, and have a problem to report.
    fs::remove_all(dir_.path() / "out");
    EXPECT_EQ(run("--quiet -d out t.zip").out, "");
    fs::remove_all(dir_.path() / "out");
    EXPECT_EQ(run("-q -t t.zip").out, "");
    EXPECT_EQ(run("-t t.zip a.txt").out, "    Testing: a.txt                  OK\n");
}

TEST_F(UnzipTool, TheFourOverwriteChoicesAndTheOldModes) {
    write("t.zip", three_members());  // members of 1994
    // This must run before each case, since a case may replace the files. The two dates lie on
    // either side of the members' 1994, so "older" has one file to replace and one to keep.
    // docs/c.dat is left out on purpose as the member with no conflict.
    const auto prepare = [this] {
        fs::remove_all(dir_.path() / "out");
        write_dated_file(dir_.path() / "out/a.txt", "old", 1000000000);      // 2001: newer
        write_dated_file(dir_.path() / "out/docs/b.txt", "old", 500000000);  // 1985: older
    };
    // Status 1 marks a question that could not be asked, not merely a kept file: never, older and
    // protect keep files with status 0. Upgrade replaces the older file unasked but would ask
    // about the newer one, so it gives 1 where --overwrite=older gives 0.
    const struct {
        const char* option;
        const char* a;  // what out/a.txt then holds
        const char* b;  // and out/docs/b.txt
        int status;
    } cases[] = {
        {"", "old", "old", 1},  // no terminal: kept, and the status says so
        {"--overwrite=ask", "old", "old", 1},
        {"--overwrite=never", "old", "old", 0},
        {"-n", "old", "old", 0},
        {"--overwrite=always", "alpha", "beta", 0},
        {"-o", "alpha", "beta", 0},
        {"--overwrite=older", "old", "beta", 0},
        {"-u", "old", "beta", 0},
        {"-m none", "alpha", "beta", 0},
        {"-m protect", "old", "old", 0},
        {"-m upgrade", "old", "beta", 1},  // the newer one would be asked about
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        prepare();
        const ToolRun extracted = run(std::string(c.option) + " -d out t.zip");
        EXPECT_EQ(extracted.status, c.status) << extracted.out;
        EXPECT_EQ(read_host_file(dir_.path() / "out/a.txt"), c.a);
        EXPECT_EQ(read_host_file(dir_.path() / "out/docs/b.txt"), c.b);
        EXPECT_EQ(read_host_file(dir_.path() / "out/docs/c.dat"), "gamma");  // new: written
    }
    EXPECT_EQ(run("--overwrite=sometimes t.zip").status, 64);
}

TEST_F(UnzipTool, ErrorsNameTheArchiveAndTheReason) {
    write("t.zip", three_members());
    write("afile", "x");
    const ToolRun usage = run("--bogus t.zip");
    EXPECT_EQ(usage.status, 64);
    EXPECT_EQ(usage.out,
              "wrenfold-unzip: unknown or incomplete option '--bogus'\n"
              "Usage: wrenfold-unzip [OPTION...] ARCHIVE [MEMBER...]\n"
              "Try 'wrenfold-unzip --help' for more information.\n");
    const ToolRun file = run("-d afile t.zip");
    EXPECT_EQ(file.status, 50);
    EXPECT_EQ(
        file.out.rfind("wrenfold-unzip: cannot use the directory 'afile': Not a directory\n", 0),
        0u)
        << file.out;
    EXPECT_GT(file.out.size(),
              std::string("wrenfold-unzip: cannot use the directory 'afile': \n").size());
    // Standard output that cannot be written: 1, or the engine's output code for -p's data.
    if (fs::exists("/dev/full")) {
        // Writes to /dev/full fail as on a full disk. Standard error goes to out.txt instead, so
        // the message can still be read back.
        EXPECT_EQ(run("-t t.zip", ">/dev/full 2>out.txt").status, 1);
        EXPECT_EQ(run("-l t.zip", ">/dev/full 2>out.txt").status, 1);
        EXPECT_EQ(run("--help", ">/dev/full 2>out.txt").status, 1);
        const ToolRun piped = run("-p t.zip", ">/dev/full 2>out.txt");
        EXPECT_EQ(piped.status, 50) << piped.out;
        EXPECT_NE(piped.out.find("wrenfold-unzip: "), std::string::npos) << piped.out;
    }
    // Names that would leave the directory, in plain words.
    write("evil.zip",
          testing::TestArchive{.members = {{.name = "/abs/evil.txt", .data = "x", .host = 3},
                                           {.name = "../up.txt", .data = "y", .host = 3},
                                           {.name = "ok.txt", .data = "z", .host = 3}}}
              .build());
    // The two refused names do not stop the run: ok.txt is still written, and the status reports
    // the refusals.
    const ToolRun evil = run("-d out evil.zip");
    EXPECT_EQ(evil.status, 2);
    EXPECT_NE(evil.out.find("/abs/evil.txt:  skipped: an absolute name would write outside the "
                            "directory\n"),
              std::string::npos)
        << evil.out;
    EXPECT_NE(evil.out.find("../up.txt:  skipped: \"..\" in the name would climb out of the "
                            "directory\n"),
              std::string::npos)
        << evil.out;
    EXPECT_EQ(read_host_file(dir_.path() / "out/ok.txt"), "z");
    // Taken from "out", "../up.txt" would land in the fixture's directory, so that is where to
    // look for it.
    EXPECT_FALSE(fs::exists(dir_.path() / "up.txt"));
}

// On a terminal: the overwrite question takes yes, no, all and none; the password is asked
// without echo.
TEST_F(UnzipTool, OnATerminalTheQuestionsAreAsked) {
    write("t.zip", three_members());
    for (const char* name : {"a.txt", "docs/b.txt", "docs/c.dat"})
        write_host_file(dir_.path() / "out" / name, "old");
    term::Terminal terminal;
    // The program is started directly here, not through run(), so it gets full paths and needs no
    // shell quoting.
    const std::string out = (dir_.path() / "out").string();
    const std::string archive = (dir_.path() / "t.zip").string();
    ASSERT_TRUE(terminal.start_program(WF_UNZIP_BINARY, {"-d", out, archive}));
    ASSERT_TRUE(terminal.wait_for_text("replace a.txt? [y]es, [n]o, [A]ll, [N]one: "))
        << terminal.screen_text();
    // A carriage return is what the Enter key sends. Waiting for each question first ties the
    // answer to the right file.
    terminal.send_text("n\r");
    ASSERT_TRUE(terminal.wait_for_text("replace docs/b.txt?")) << terminal.screen_text();
    terminal.send_text("A\r");
    EXPECT_EQ(terminal.wait_exit(), 0) << terminal.screen_text();
    // "All" answers for docs/b.txt and for what follows, so docs/c.dat must be replaced without
    // its question ever showing.
    EXPECT_EQ(terminal.row_of("replace docs/c.dat?"), -1) << terminal.screen_text();
    EXPECT_EQ(read_host_file(dir_.path() / "out/a.txt"), "old");
    EXPECT_EQ(read_host_file(dir_.path() / "out/docs/b.txt"), "beta");
    EXPECT_EQ(read_host_file(dir_.path() / "out/docs/c.dat"), "gamma");

    // Changing into "out" first makes the member's name plain a.txt, with the archive placed
    // beside "out". ZipCrypto selects the traditional ZIP encryption.
    const std::string command = "cd '" + dir_.str() +
                                "/out' && 7z a -tzip -bso0 -bsp0 -psecret -mem=ZipCrypto ../x.zip "
                                "a.txt </dev/null >/dev/null 2>&1";
    // A skip ends the test here, but the overwrite checks above have already run and their
    // failures still count.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "7z is missing";
    // A second terminal starts with an empty screen, so the searches below see only the password
    // run.
    term::Terminal asked;
    ASSERT_TRUE(asked.start_program(WF_UNZIP_BINARY, {"-t", (dir_.path() / "x.zip").string()}));
    ASSERT_TRUE(asked.wait_for_text("a.txt is encrypted; password: ")) << asked.screen_text();
    asked.send_text("secret\r");
    EXPECT_EQ(asked.wait_exit(), 0) << asked.screen_text();
    EXPECT_NE(asked.row_of("    Testing: a.txt                  OK"), -1) << asked.screen_text();
    // The password was typed on this terminal, so finding it on the screen would mean that it was
    // echoed.
    EXPECT_EQ(asked.row_of("secret"), -1) << asked.screen_text();
}

}  // namespace
}  // namespace wf
