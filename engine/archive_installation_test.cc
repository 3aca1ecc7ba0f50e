/*
 * Runs install_archives on a temporary drive and a headless screen, then checks the files on the
 * host, the screen text and the status the run ended with. The fixture's add() fills the
 * destination list and install() runs it, turning a fatal error into a number and keeping its
 * details in error_. Questions go through screen_, so a test answers them by feeding keys before
 * the run starts.
 */
#include "engine/archive_installation.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "app/screen_questions.h"
#include "dos/dos_path.h"
#include "script/fatal_error_testing.h"
#include "script/run_state.h"
#include "tests/support/host_files.h"
#include "tests/support/test_drive.h"
#include "ui/window.h"
#include "unzip/test_archive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using testing::TestArchive;

// The text of the screen, row by row.
std::string screen_text() {
    std::string text;
    // Rows are separated by a newline, so a search finds only text that stands whole within one
    // row.
    for (int row = 0; row < screen_rows(); ++row) {
        for (int col = 0; col < screen_columns(); ++col)
            text += static_cast<char>(screen_cell(row, col).character);
        text += '\n';
    }
    return text;
}

class InstallArchives : public ::testing::Test {
  protected:
    void SetUp() override {
        init_text_windows_headless(25, 80);
        // The engine prints into the active window, so one has to be open before install() for
        // screen_text() to find its lines.
        open_window_centered(kCenterHorizontal, 8, 4, 21, 74, kBorderSingle, 0x1F, 0x1F);
    }
    void TearDown() override { close_window(); }
    ScreenQuestions screen_;
    RunState run_{screen_};
    FatalError error_;  // what the last install ended with

    // Makes a new entry holding one archive, even when the path was used before. The returned item
    // is the stored one: tests read its done mark after further add() calls, so the list must
    // leave its records in place.
    ArchiveItem& add(const std::string& path, const std::string& name,
                     OptionMode mode = OptionMode::Install) {
        DestinationEntry entry;
        entry.label = "APP";
        entry.path = path;
        entry.option_mode = mode;
        DestinationEntry& stored = entry_list_append(entry, destinations_);
        return entry_list_append(ArchiveItem{name, 0, TransferMode::None}, stored.archives);
    }
    int install() {
        error_ = fatal_error_of([&] { install_archives(destinations_, run_); });
        return status_of(error_.code);
    }

    TestDrive drive_;
    EntryList<DestinationEntry> destinations_;
    // The two members take different routes: the first is stored in a subdirectory the extraction
    // must make, the second is deflated (method 8). That gives one "Extracting" and one
    // "Inflating" line.
    const std::string archive_ =
        TestArchive{.members = {{.name = "DOCS/READ.ME", .data = "r"},
                                {.name = "SETUP.INF", .data = "s", .method = 8}}}
            .build();
};

TEST_F(InstallArchives, UnpacksInTheDestinationAndDeletesTheArchive) {
    write_host_file(drive_.host("APP/DATA.zip"), archive_);
    write_host_file(drive_.host("APP/SUB/DATA.ARC"), archive_);
    write_host_file(drive_.host("ROOT.ZIP"), archive_);
    // Without write permission the copy is read-only, which takes remove_archive_copy through the
    // step that clears the attribute before deleting.
    fs::permissions(drive_.host("ROOT.ZIP"), fs::perms::owner_read);
    write_host_file(drive_.host("OPT/OPT.ZIP"), archive_);
    // Extraction changes the current directory for every archive; starting in C:\OPT shows below
    // that the noted one is restored.
    ASSERT_EQ(change_directory("C:\\OPT"), 0);
    ArchiveItem& data = add("C:\\APP\\", "DATA");
    // The name has an extension, so no ".zip" is added. Its directory part counts: the members
    // land in C:\APP\SUB, not in C:\APP.
    ArchiveItem& sub = add("C:\\APP\\", "SUB\\DATA.ARC");
    add("C:\\", "ROOT");
    add("C:\\OPT\\", "OPT", OptionMode::Option);  // not chosen: left alone
    EXPECT_EQ(install(), 0);
    for (const char* dir : {"APP/", "APP/SUB/", ""}) {
        EXPECT_EQ(read_host_file(drive_.host(std::string(dir) + "docs/read.me")), "r") << dir;
        EXPECT_EQ(read_host_file(drive_.host(std::string(dir) + "setup.inf")), "s") << dir;
    }
    EXPECT_FALSE(fs::exists(drive_.host("APP/DATA.zip")));
    EXPECT_FALSE(fs::exists(drive_.host("APP/SUB/DATA.ARC")));
    EXPECT_FALSE(fs::exists(drive_.host("ROOT.ZIP")));
    EXPECT_TRUE(fs::exists(drive_.host("OPT/OPT.ZIP")));
    EXPECT_EQ(data.done, 1);
    EXPECT_EQ(sub.done, 1);
    EXPECT_EQ(get_current_directory(), "C:\\OPT");
    std::string screen = screen_text();
    EXPECT_NE(screen.find("Searching DATA"), std::string::npos);
    EXPECT_NE(screen.find(" Extracting: docs/read.me"), std::string::npos);
    EXPECT_NE(screen.find("  Inflating: setup.inf"), std::string::npos);

    // Handled items are not unpacked again.
    write_host_file(drive_.host("APP/DATA.zip"), "not an archive any more");
    EXPECT_EQ(install(), 0);
}

TEST_F(InstallArchives, EveryEngineFailureEndsTheRun) {
    // The recorded checksum does not match the data. The member is written all the same, but any
    // result other than ok ends the run.
    write_host_file(drive_.host("APP/BAD.ZIP"),
                    TestArchive{.members = {{.name = "X.TXT", .data = "x", .crc = 1}}}.build());
    add("C:\\APP\\", "BAD.ZIP");
    EXPECT_EQ(install(), 17);  // a warning is enough
    EXPECT_EQ(error_.subject, "C:\\APP\\BAD.ZIP");
    EXPECT_EQ(read_host_file(drive_.host("APP/x.txt")), "x");
    EXPECT_TRUE(fs::exists(drive_.host("APP/BAD.ZIP")));  // kept for a manual installation

    // The failed item was never marked done, so left in the list it would be tried again and fail
    // before the next one.
    destinations_.records.clear();
    add("C:\\APP\\", "MISSING");
    EXPECT_EQ(install(), 17);
    EXPECT_EQ(error_.subject, "C:\\APP\\MISSING.zip");

    destinations_.records.clear();
    // Entering the directory fails before the archive is opened, hence 23 and not 17.
    add("C:\\NODIR\\", "DATA");
    EXPECT_EQ(install(), 23);
}

// The installer's answer to the write-error question comes from the keyboard; only "y" goes on
// (the member is cut short, a warning: 17), anything else stops the archive (50: 19).
TEST_F(InstallArchives, WriteErrorsAreAnsweredOnTheKeyboard) {
    // Unpacked, the member has 100000 bytes, well over the 40000 the child may write to a file, so
    // the write fails partway.
    std::string big(100000, 'w');
    for (std::size_t i = 0; i < big.size(); i += 3) big[i] = static_cast<char>(i * 7);
    const std::string archive =
        TestArchive{.members = {{.name = "BIG.BIN", .data = big, .method = 8}}}.build();
    add("C:\\APP\\", "FULL.ZIP");
    struct Case {
        std::vector<int> keys;
        int code;
    } cases[] = {{{0x1579, kKeyEnter}, 17}, {{0x314E, kKeyEnter}, 19}, {{kKeyEnter}, 19}};
    for (const Case& c : cases) {
        write_host_file(drive_.host("APP/FULL.ZIP"), archive);
        // The limit and the ignored signal must not reach the other tests, so the run happens in a
        // child. Its changes to the list are lost too, which lets one item serve every case.
        pid_t child = fork();
        if (child == 0) {
            // The default action of SIGXFSZ would kill the child; ignored, the write returns an
            // error and the question is asked.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{40000, 40000};
            setrlimit(RLIMIT_FSIZE, &limit);
            feed_keys(c.keys);
            _exit(install());
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
    }
}

}  // namespace
}  // namespace wf
