// wrenfold-unzip as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "tests/support/host_files.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out;
};

class UnzipTool : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    ToolRun run(const std::string& arguments) {
        std::string command = "cd '" + dir_.str() + "' && " + WF_UNZIP_BINARY + " " + arguments +
                              " </dev/null >out.txt 2>&1";
        int status = std::system(command.c_str());
        const std::string out = read_host_file(dir_.path() / "out.txt");
        fs::remove(dir_.path() / "out.txt");
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.path() / name, std::ios::binary) << bytes;
    }

    HostTempDir dir_;
};

TEST_F(UnzipTool, TestingAgreesWithExtracting) {
    fs::copy_file(fs::path(WF_TEST_DATA) / "zip/varied.zip", dir_.path() / "varied.zip");
    fs::copy_file(fs::path(WF_TEST_DATA) / "zip/allmethods.zip", dir_.path() / "all.zip");
    write("bad.zip", testing::TestArchive{.members = {{.name = "A", .data = "a"},
                                                      {.name = "B", .data = "b", .crc = 7}}}
                         .build());
    for (const char* archive : {"varied.zip", "all.zip", "bad.zip"}) {
        SCOPED_TRACE(archive);
        ToolRun tested = run(std::string("-t ") + archive);
        EXPECT_FALSE(fs::exists(dir_.path() / "out"));
        ToolRun extracted = run(std::string("-d out ") + archive);
        EXPECT_EQ(tested.status, extracted.status);
        // The same lines, but a directory entry is only made when extracting.
        std::string lines = extracted.out;
        std::size_t creating = lines.find("   Creating: docs/\n");
        if (creating != std::string::npos) lines.erase(creating, 19);
        EXPECT_EQ(tested.out, lines);
        fs::remove_all(dir_.path() / "out");
    }
    EXPECT_EQ(run("-t bad.zip").status, 1);
    EXPECT_EQ(run("-d out varied").status, 0);  // ".zip" is added
    EXPECT_TRUE(fs::exists(dir_.path() / "out/data/mixed.bin"));
    EXPECT_EQ(fs::file_size(dir_.path() / "out/data/mixed.bin"), 150000u);
}

TEST_F(UnzipTool, ModesQuestionsAndUsage) {
    write("a.zip", testing::TestArchive{.members = {{.name = "F.TXT", .data = "new"}}}.build());
    fs::create_directory(dir_.path() / "out");
    std::ofstream(dir_.path() / "out/f.txt") << "old";
    // Without a terminal every question is answered no.
    ToolRun verify = run("-m verify -d out a.zip");
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.out, "  Bypassing: f.txt                  \n");
    ToolRun none = run("--mode NONE --directory out a.zip");
    EXPECT_EQ(none.out, " Extracting: f.txt                  \n");
    EXPECT_EQ(read_host_file(dir_.path() / "out/f.txt"), "new");

    EXPECT_EQ(run("-m sometimes a.zip").status, 64);
    EXPECT_EQ(run("").status, 64);
    EXPECT_EQ(run("--bogus a.zip").status, 64);
    ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: wrenfold-unzip [-d DIR]", 0), 0u);
    // The version line, then the copyright and the licence lines that wrenfold prints.
    ToolRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, version_text("wrenfold-unzip")) << version.out;
    EXPECT_EQ(version.out.rfind("wrenfold-unzip " WRENFOLD_VERSION "\nCopyright (C) ", 0), 0u)
        << version.out;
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
    write("head.zip", whole.substr(0, 40));
    write("cut.zip", whole.substr(0, 100) + whole.substr(whole.size() - 60));
    ASSERT_EQ(mkfifo((dir_.str() + "/fifo.zip").c_str(), 0600), 0);
    fs::create_directory(dir_.path() / "dir.zip");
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const ToolRun tested = run(std::string("-t ") + c.archive);
        EXPECT_EQ(tested.status, c.status);
        const std::string last = c.last_line;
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
    EXPECT_NE(tested.out.find("caf\xC3\xA9.txt"), std::string::npos) << tested.out;
    EXPECT_NE(tested.out.find("\xC2\xA2"), std::string::npos) << tested.out;
    EXPECT_EQ(tested.out.find('\x9B'), std::string::npos);
    EXPECT_EQ(tested.out.find('\x1B'), std::string::npos);
}

}  // namespace
}  // namespace wf
