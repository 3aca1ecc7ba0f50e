// DOS names with national letters on a UTF-8 host. The disk tests/data/ui/national installs
// MAIN (C:\MAIN) with README.TXT and NAMES.ZIP, whose members are named in code page 437
// bytes: F\x9AR.TXT ("FÜR.TXT") and \x8ERGER/B\x81RO.TXT ("ÄRGER/BüRO.TXT"). The destination
// typed into the dialog as MÜLL and the same one given with --dest make the same tree, with
// UTF-8 names.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "tests/support/command_run.h"
#include "tests/support/host_files.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const std::string kDisk = std::string(WF_TEST_DATA) + "/ui/national";

// Every entry below the root: its name's bytes, and its bytes ("/" for a directory).
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[fs::relative(entry.path(), root).string()] =
            entry.is_directory() ? "/" : read_host_file(entry.path());
    return tree;
}

TEST(NationalNames, TypedAndGivenDestinationsMakeTheSameUtf8Tree) {
    HostTempDir typed;
    {
        term::Terminal t;
        ASSERT_TRUE(t.start({"--drive", "C=" + typed.str(), kDisk}));
        ASSERT_TRUE(t.wait_for_text("Destination Directory Entry")) << t.screen_text();
        t.send_key("Tab");
        for (int i = 0; i < 5; ++i) t.send_key("Delete");
        t.send_text("MÜLL");
        ASSERT_TRUE(t.wait_for_text("C:\\MÜLL")) << t.screen_text();
        t.send_key("CtrlEnter");
        ASSERT_TRUE(t.wait_for_text("Are these entries okay?")) << t.screen_text();
        t.send_key("Enter");
        EXPECT_EQ(t.wait_exit(), 0) << t.screen_text();
    }
    HostTempDir given;
    const CommandRun run = run_host_command("LC_ALL=C.UTF-8 " + std::string(WF_BINARY) +
                                            " --unattended --drive C=" + given.str() +
                                            " --dest 'MAIN=MÜLL' " + kDisk + " </dev/null 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("to C:\\MÜLL\\README.TXT"), std::string::npos) << run.out;

    const std::map<std::string, std::string> expected = {
        {"MÜLL", "/"},
        {"MÜLL/README.TXT", "National names\r\n"},
        {"MÜLL/FÜR.TXT", "for you\r\n"},
        {"MÜLL/ÄRGER", "/"},
        {"MÜLL/ÄRGER/BüRO.TXT", "office\r\n"},
    };
    EXPECT_EQ(tree_of(typed.path()), expected);
    EXPECT_EQ(tree_of(given.path()), expected);
}

}  // namespace
}  // namespace wf
