// The layer checks of scripts/test.sh fail on what they exist to catch: an include that goes the
// wrong way however it is spelt, a folder without a row, a call that goes the wrong way with no
// include at all (a declaration written by hand), and a signal handler that draws or allocates.
// Each runs on a small tree of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/command_run.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(WF_TEST_DATA).parent_path().parent_path();

// A tree with the checks' scripts and no git, as the checks see an unpacked archive.
class LayerChecks : public ::testing::Test, protected InstallRoot {
  protected:
    void SetUp() override {
        fs::create_directories(root() / "scripts");
        for (const char* script :
             {"check-includes.sh", "check-links.sh", "layers.sh", "project-files.sh"})
            fs::copy_file(kSource / "scripts" / script, root() / "scripts" / script);
    }
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((root() / name).parent_path());
        write_host_file(root() / name, text);
    }
    CommandRun run(const std::string& command) {
        return run_host_command("cd '" + root().string() + "' && " + command + " 2>&1");
    }
};

TEST_F(LayerChecks, IncludesThatGoTheWrongWayFailHoweverTheyAreSpelt) {
    write("ui/window.h", "#pragma once\n");
    write("platform/ok.cc", "#include \"platform/ok.h\"\n#include <sys/stat.h>\n");
    write("platform/ok.h", "#pragma once\n");
    EXPECT_EQ(run("scripts/check-includes.sh").status, 0);

    struct Case {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"platform/a.cc", "#  include \"ui/window.h\"\n", "platform/a.cc: includes ui/window.h"},
        {"platform/b.cc", "# include <ui/window.h>\n", "platform/b.cc: includes ui/window.h"},
        // A production file that includes a test header is checked like any other.
        {"platform/c.cc", "#include \"tests/support/x.h\"\n#include \"ui/window.h\"\n",
         "platform/c.cc: includes ui/window.h"},
        {"newroom/d.cc", "#include \"platform/ok.h\"\n",
         "newroom/: holds C++ files but has no row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.text);
        const CommandRun check = run("scripts/check-includes.sh");
        EXPECT_EQ(check.status, 1) << check.out;
        EXPECT_NE(check.out.find(c.message), std::string::npos) << check.out;
        fs::remove(root() / c.file);
    }
}

TEST_F(LayerChecks, ACallThatGoesTheWrongWayFailsWithoutAnyInclude) {
    // Every folder's library, empty but for a platform function that calls one of script/.
    write("platform.cc",
          "namespace wf { int planted_message(); int f() { return planted_message(); } }\n");
    write("script.cc", "namespace wf { int planted_message() { return 1; } }\n");
    const std::string build = "build";
    write("make.sh",
          "set -e; mkdir -p build; g++ -c platform.cc -o platform.o; g++ -c script.cc -o script.o\n"
          ". scripts/layers.sh\n"
          "for f in \"${!may_include[@]}\"; do ar rc build/libwrenfold_$f.a; done\n"
          "ar rc build/libwrenfold_platform.a platform.o; ar rc build/libwrenfold_script.a "
          "script.o\n");
    ASSERT_EQ(run("bash make.sh").status, 0);
    const CommandRun check = run("scripts/check-links.sh " + build);
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_NE(check.out.find("platform/ uses wf::planted_message() of script/"), std::string::npos)
        << check.out;

    // The same call from above is allowed.
    ASSERT_EQ(run("ar d " + build + "/libwrenfold_platform.a platform.o && ar rc " + build +
                  "/libwrenfold_ui.a platform.o")
                  .status,
              0);
    EXPECT_EQ(run("scripts/check-links.sh " + build).status, 0);
}

// The signal handlers' check passes the tree's handlers and fails on a curses call or an
// allocation planted into one, whatever its name, and on a handler it cannot find.
TEST_F(LayerChecks, ASignalHandlerThatDrawsOrAllocatesFailsItsCheck) {
    for (const char* file : {"scripts/check-signal-handlers.sh", "platform/process.cc",
                             "dos/file_replacement.cc", "journal/journal.cc"}) {
        fs::create_directories((root() / file).parent_path());
        fs::copy_file(kSource / file, root() / file, fs::copy_options::overwrite_existing);
    }
    ASSERT_EQ(run("scripts/check-signal-handlers.sh").status, 0);
    const std::string handlers = read_host_file(root() / "platform/process.cc");
    const std::string head = "void on_signal(int signal_number) {\n";
    ASSERT_NE(handlers.find(head), std::string::npos);
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"endwin();", "holds:"},
        {"mvaddstr(0, 0, \"stopped\");", "calls mvaddstr()"},
        {"doupdate();", "calls doupdate()"},
        {"std::string note = \"stopped\";", "holds:"},
        {"auto note = std::make_unique<char[]>(64);", "calls make_unique()"},
        {"char* note = strdup(\"stopped\");", "calls strdup()"},
        {"std::fprintf(stderr, \"stopped\");", "holds:"},
        {"note_signal(signal_number);", "calls note_signal()"},
    };
    const std::string where = "platform/process.cc: void on_signal is run from a signal handler ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string planted = handlers;
        planted.insert(planted.find(head) + head.size(), std::string("    ") + c.line + "\n");
        write("platform/process.cc", planted);
        const CommandRun check = run("scripts/check-signal-handlers.sh");
        EXPECT_EQ(check.status, 1) << check.out;
        EXPECT_NE(check.out.find(where + "but " + c.message), std::string::npos) << check.out;
    }
    std::string renamed = handlers;
    renamed.replace(renamed.find(head), head.size(), "void on_any_signal(int signal_number) {\n");
    write("platform/process.cc", renamed);
    const CommandRun check = run("scripts/check-signal-handlers.sh");
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_NE(check.out.find("void on_signal( not found in platform/process.cc"), std::string::npos)
        << check.out;
}

}  // namespace
}  // namespace wf
