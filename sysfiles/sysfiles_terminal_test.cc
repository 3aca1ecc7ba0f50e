// The system-file questions at the end of an installation, as a user sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sysfiles/system_file_testing.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Each of these constants is text that a dialog shows on the screen. The tests wait for it to
// appear and then to vanish, so it has to stay a literal part of that screen.
constexpr const char* kConfigQuestion = "<< Config.sys may need updating >>";
constexpr const char* kPathQuestion = "does not have the PATH entry";
constexpr const char* kSetQuestion = "There are some environmental variables";
constexpr const char* kReminder = "<< Reminder >>";

// One line of the script per question: CONFIGFILES raises FILES from the 20 in kOldConfig to 30,
// PATH adds the directory of APP, and SET replaces TEMP. The marker !APP becomes the destination,
// so !APP\TMP ends as C:\APP\TMP.
constexpr const char* kFullScript =
    "USER,APP,Application,C:\\APP\\\n"
    "CONFIGFILES,30\n"
    "PATH,APP\n"
    "SET TEMP=!APP\\TMP\n"
    "END\n";
constexpr const char* kOldConfig = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=20\r\n";
constexpr const char* kOldAutoexec = "@ECHO OFF\r\nPATH C:\\DOS;C:\\WIN\r\nSET TEMP=C:\\OLD\r\n";

// The disk directory holds the script and drive_c stands for C:. A test writes its old system
// files first, then calls start() once, then answer() for each question in the order the installer
// asks them.
class SystemFileQuestions : public ::testing::Test {
  protected:
    HostTempDir disk;
    HostTempDir drive_c;
    term::Terminal terminal;

    // Starts the installation and confirms the destination up to the first question.
    void start(const std::string& script) {
        write_host_file(disk.path() / "INSTALL.001", script);
        ASSERT_TRUE(terminal.start({"--drive", "C=" + drive_c.str(), disk.str()}));
        ASSERT_TRUE(terminal.wait_for_text("Destination Directory Entry"))
            << terminal.screen_text();
        terminal.settle();
        terminal.send_key("Enter");  // the drive field
        terminal.send_key("Enter");  // the directory field
        ASSERT_TRUE(terminal.wait_for_text("Are these entries okay?")) << terminal.screen_text();
        terminal.send_key("Enter");
    }

    // Waiting for the question to disappear after the keys keeps the next step from matching a
    // screen that is already answered. A question that left its text on the screen would fail
    // here.
    void answer(const char* question, std::initializer_list<const char*> keys) {
        ASSERT_TRUE(terminal.wait_for_text(question)) << terminal.screen_text();
        terminal.settle();
        for (const char* key : keys) terminal.send_key(key);
        ASSERT_TRUE(terminal.wait_for_text_gone(question)) << terminal.screen_text();
    }

    std::string file(const char* name) const { return read_host_file(drive_c.path() / name); }
};

TEST_F(SystemFileQuestions, YesUpdatesBothReadOnlyFilesAndShowsTheReminder) {
    // Read-only files (mode 0444) are replaced as a copy replaces them: writable afterwards.
    write_host_file(drive_c.path() / "CONFIG.SYS", kOldConfig);
    write_host_file(drive_c.path() / "AUTOEXEC.BAT", kOldAutoexec);
    // The mode is set only after both files are written, because 0444 would stand in the way of
    // writing them.
    for (const char* name : {"CONFIG.SYS", "AUTOEXEC.BAT"})
        fs::permissions(drive_c.path() / name, fs::perms(0444));
    start(kFullScript);
    answer(kConfigQuestion, {"Enter"});
    EXPECT_TRUE(terminal.wait_for_text("Updating Config.sys...")) << terminal.screen_text();
    answer(kPathQuestion, {"y"});
    EXPECT_TRUE(terminal.wait_for_text("Updating Autoexec.bat...")) << terminal.screen_text();
    answer(kSetQuestion, {"Enter"});
    answer(kReminder, {"Space"});
    EXPECT_EQ(terminal.wait_exit(), 0);
    EXPECT_EQ(file("CONFIG.SYS"), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n");
    // The old SET TEMP line is gone and the new one stands first, before @ECHO OFF. PATH gets
    // ";C:\APP" at its end, without the trailing backslash of the script's C:\APP\.
    EXPECT_EQ(file("AUTOEXEC.BAT"),
              "SET TEMP=C:\\APP\\TMP\r\n@ECHO OFF\r\nPATH C:\\DOS;C:\\WIN;C:\\APP\r\n");
    // The exact list proves that no temporary file stays behind and that the replaced files keep
    // their upper-case names.
    EXPECT_EQ(host_names(drive_c.path()),
              (std::vector<std::string>{"APP", "AUTOEXEC.BAT", "CONFIG.SYS"}));
    for (const char* name : {"CONFIG.SYS", "AUTOEXEC.BAT"})
        EXPECT_EQ(fs::status(drive_c.path() / name).permissions(), fs::perms(0644)) << name;
    EXPECT_EQ(terminal.output().find("Write Error"), std::string::npos);
}

TEST_F(SystemFileQuestions, NoToAllChangesNothingAndShowsNoReminder) {
    write_host_file(drive_c.path() / "CONFIG.SYS", kOldConfig);
    write_host_file(drive_c.path() / "AUTOEXEC.BAT", kOldAutoexec);
    start(kFullScript);
    // The three refusals take different ways: a small letter, moving to the other choice with
    // Right before Enter, and a capital letter.
    answer(kConfigQuestion, {"n"});
    answer(kPathQuestion, {"Right", "Enter"});
    answer(kSetQuestion, {"N"});
    EXPECT_EQ(terminal.wait_exit(), 0);
    EXPECT_EQ(terminal.output().find("Reminder"), std::string::npos);
    EXPECT_EQ(file("CONFIG.SYS"), kOldConfig);
    EXPECT_EQ(file("AUTOEXEC.BAT"), kOldAutoexec);
}

TEST_F(SystemFileQuestions, CreatesAutoexecInTheNamedDirectory) {
    // With no CONFIGFILES or SET line only the PATH question comes up. Drive C: has no
    // Autoexec.bat, so saying yes leads on to the question for its directory.
    start("USER,APP,Application,C:\\APP\\\nPATH,APP\nEND\n");
    answer(kPathQuestion, {"Enter"});
    ASSERT_TRUE(terminal.wait_for_text("Please enter the directory that your Autoexec.bat"))
        << terminal.screen_text();
    terminal.settle();
    terminal.send_text("C:\\");
    terminal.send_key("Enter");
    ASSERT_TRUE(terminal.wait_for_text("<< Autoexec.bat not found >>")) << terminal.screen_text();
    // The button's text serves as the question here, since it leaves the screen together with the
    // dialog.
    answer(" Create ", {"Enter"});
    EXPECT_TRUE(terminal.wait_for_text("Updating Autoexec.bat...")) << terminal.screen_text();
    answer(kReminder, {"Space"});
    EXPECT_EQ(terminal.wait_exit(), 0);
    // The new file holds the PATH line alone, with no line end after it and no separator before
    // the first directory.
    EXPECT_EQ(file("Autoexec.bat"), "PATH C:\\APP");
}

}  // namespace
}  // namespace wf
