// The requirement-failure dialog as a user sees it, from scripts run by the installer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/catalogue.h"
#include "sysfiles/system_file_testing.h"
#include "tests/term/term_harness.h"

namespace wf {
namespace {

// Its row is the anchor from which the tests find the message, the separator and the buttons.
constexpr const char* kQuestion = "What do you want to do?";
// Scripts close with CPU,999, a class above that of the machines used here, so this dialog marks
// the end of the messages under test.
constexpr const char* kLastDialog = "This application requires at least a 80999 CPU.";

// Returns the text between the outermost borders of a row without the blanks around it, or an
// empty text when the row has fewer than two borders. The border character takes several bytes in
// UTF-8, hence border.size() rather than 1 when stepping over it.
std::string trimmed_interior(const std::string& row) {
    const std::string border = "│";
    size_t left = row.find(border);
    size_t right = row.rfind(border);
    if (left == std::string::npos || right == left) return {};
    std::string inside = row.substr(left + border.size(), right - left - border.size());
    size_t first = inside.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return inside.substr(first, inside.find_last_not_of(' ') - first + 1);
}

// Runs the installer in a terminal with one temporary directory as the install disk and another as
// drive C. A test writes any extra files to the disk first, calls start once, and then reads the
// screen and sends keys.
class RequirementDialog : public ::testing::Test {
  protected:
    HostTempDir disk;
    HostTempDir drive_c;
    term::Terminal terminal;

    void start(const std::string& script, const std::string& machine = "") {
        write_host_file(disk.path() / "INSTALL.001", script);
        std::vector<std::string> arguments = {"--drive", "C=" + drive_c.str()};
        // An empty machine text leaves the option out, so the test runs on the default machine.
        if (!machine.empty()) arguments.insert(arguments.end(), {"--machine", machine});
        arguments.push_back(disk.str());
        ASSERT_TRUE(terminal.start(arguments));
    }

    // The message of the dialog on the screen; empty when there is none.
    std::string message() const {
        int question = terminal.row_of(kQuestion);
        return question < 2 ? std::string() : trimmed_interior(terminal.row_text(question - 2));
    }

    // Continues at every dialog up to the one for CPU 999, aborts there and returns the
    // messages shown before it.
    std::vector<std::string> messages_until_abort() {
        std::vector<std::string> shown;
        while (terminal.wait_for_text(kQuestion)) {
            // The question is drawn before the separator and the buttons, so seeing it does not
            // yet mean that the dialog is ready for keys.
            terminal.settle();
            std::string text = message();
            if (text == kLastDialog) {
                // The hot key chooses Abort directly, without moving the bar from Continue.
                terminal.send_key("a");
                EXPECT_EQ(terminal.wait_exit(), 6);
                return shown;
            }
            shown.push_back(text);
            terminal.send_key("Enter");
            // The question looks the same in every dialog, so the old message must go before the
            // next wait; otherwise one dialog could be recorded twice. For the same reason
            // neighbouring dialogs in a script need different messages.
            EXPECT_TRUE(terminal.wait_for_text_gone(text)) << terminal.screen_text();
        }
        // Reached when no further question appears, for instance because the script ended before
        // its CPU,999 line.
        ADD_FAILURE() << "no dialog:\n" << terminal.screen_text();
        return shown;
    }
};

// Checks layout, colours and keys on one dialog: Escape must bring it back, and Abort chosen with
// the arrow key must end the program with status 6.
TEST_F(RequirementDialog, ShowsTheMessageWithContinueAndAbort) {
    start("CPU,586\nEND\n");
    ASSERT_TRUE(terminal.wait_for_text("This application requires at least a 80586 CPU."))
        << terminal.screen_text();
    terminal.settle();
    int question = terminal.row_of(kQuestion);
    ASSERT_GE(question, 2);
    int message_row = question - 2;
    EXPECT_EQ(trimmed_interior(terminal.row_text(message_row)),
              "This application requires at least a 80586 CPU.");
    std::string separator = terminal.row_text(question + 1);
    // The junction characters show that the separator joins the border at both ends instead of
    // stopping short of it.
    EXPECT_NE(separator.find("├─"), std::string::npos) << separator;
    EXPECT_NE(separator.find("─┤"), std::string::npos) << separator;
    std::string buttons = terminal.row_text(question + 2);
    size_t continue_at = buttons.find(" Continue ");
    ASSERT_NE(continue_at, std::string::npos) << buttons;
    EXPECT_GT(buttons.find(" Abort "), continue_at);
    // A 47-character message: the buttons stand at 47/2 - 10/2 - 4 and 47/2 + 10/2 inside.
    int interior = terminal.column_of(message_row, "│") + 1;
    EXPECT_EQ(terminal.column_of(question + 2, " Continue ") - interior, 14);
    EXPECT_EQ(terminal.column_of(question + 2, " Abort ") - interior, 28);

    // The message and the unselected Abort share the alert colour 0x47, while 0x70 on Continue
    // shows that the bar starts there.
    EXPECT_EQ(terminal.attribute(message_row, terminal.column_of(message_row, "This")), 0x47);
    EXPECT_EQ(terminal.attribute(question + 2, terminal.column_of(question + 2, "Continue")), 0x70);
    EXPECT_EQ(terminal.attribute(question + 2, terminal.column_of(question + 2, "Abort")), 0x47);

    // Escape does not leave the dialog: it comes back as it was.
    terminal.send_key("Escape");
    terminal.settle();
    EXPECT_EQ(message(), "This application requires at least a 80586 CPU.");
    EXPECT_TRUE(terminal.running());

    // Right moves the bar to Abort and Enter takes it, the other way to the choice that
    // messages_until_abort makes by hot key.
    terminal.send_key("Right");
    terminal.send_key("Enter");
    EXPECT_EQ(terminal.wait_exit(), 6);
    // The message must be gone after the exit, since the screen is cleared before the program
    // ends.
    EXPECT_EQ(terminal.row_of("80586"), -1) << terminal.screen_text();
}

// Each line asks for a different class above 486, so a requirement that is reached fails and its
// number tells which line it was. The conditions before it must all hold: 605 stays silent because
// IS386 is false on a 486, and the two NOTs of 603 cancel out.
TEST_F(RequirementDialog, ConditionsSelectRequirementsOnA486) {
    start(
        "NOT,IS486,CPU,601\n"
        "IS486,CPU,602\n"
        "NOT,NOT,IS486,CPU,603\n"
        "NOT,IS386,IS486,CPU,604\n"
        "IS386,IS486,CPU,605\n"
        "ISVGA,IS386,CPU,606\n"
        "NOT,IS386,CPU,607\n"
        "ISFPU,CPU,608\n"
        "CPU,999\n"
        "END\n");
    EXPECT_EQ(messages_until_abort(),
              (std::vector<std::string>{"This application requires at least a 80602 CPU.",
                                        "This application requires at least a 80603 CPU.",
                                        "This application requires at least a 80604 CPU.",
                                        "This application requires at least a 80607 CPU.",
                                        "This application requires at least a 80608 CPU."}));
}

// The same method on a 386 without coprocessor: 601 now appears and 602 does not. CPU,386 is met
// exactly and shows nothing, while FPU fails with a message that has no number.
TEST_F(RequirementDialog, ConditionsSelectRequirementsOnA386) {
    start(
        "NOT,IS486,CPU,601\n"
        "IS486,CPU,602\n"
        "ISVGA,IS386,CPU,606\n"
        "NOT,ISFPU,CPU,609\n"
        "CPU,386\n"
        "FPU\n"
        "CPU,999\n"
        "END\n",
        "cpu=386,fpu=no");
    EXPECT_EQ(messages_until_abort(),
              (std::vector<std::string>{"This application requires at least a 80601 CPU.",
                                        "This application requires at least a 80606 CPU.",
                                        "This application requires at least a 80609 CPU.",
                                        "This application requires a math coprocessor."}));
}

// VER, RAM and EMS come in pairs, the first met and the second not: 620 KB is there and 621 is
// not, 4096 KB of EMS is there and 4097 is not. DPMI,1000 is reported as 1.00 because its field
// keeps three characters, "100".
TEST_F(RequirementDialog, MemoryAndVersionRequirements) {
    start(
        "VER,5.00\n"
        "VER,6.22\n"
        "RAM,620\n"
        "RAM,621\n"
        "EMS,4096\n"
        "EMS,4097\n"
        "XMS,40000\n"
        "VCPI\n"
        "DPMI,90\n"
        "DPMI,1000\n"
        "CPU,999\n"
        "END\n");
    EXPECT_EQ(messages_until_abort(),
              (std::vector<std::string>{
                  "This application needs MS-Dos 6.22 or higher.",
                  "This application requires 621k available RAM.",
                  "This installation requires, but did not find, 4097k available EMS",
                  "This installation requires, but did not find, 40000k available XMS",
                  "This installation requires, but did not find, DPMI 0.90 or higher",
                  "This installation requires, but did not find, DPMI 1.00 or higher"}));
}

// A host of version 0.90 meets DPMI,90 silently but not DPMI,100, and this machine offers no VCPI.
TEST_F(RequirementDialog, UnderADpmiHost) {
    start(
        "DPMI,90\n"
        "DPMI,100\n"
        "VCPI\n"
        "CPU,999\n"
        "END\n",
        "dpmi=0.90");
    EXPECT_EQ(messages_until_abort(),
              (std::vector<std::string>{
                  "This installation requires, but did not find, DPMI 1.00 or higher",
                  "This installation requires, but did not find, VCPI memory mgt."}));
}

TEST_F(RequirementDialog, AnOverLongReplacedMessageIsCutToTheScreen) {
    // The language file keeps messages 0 to 62 (the unused ones get a text, since an empty
    // line is skipped) and replaces 63 with one of its full 80 characters, which would make the
    // box wider than the screen.
    std::string language;
    for (int index = 0; index < 63; ++index) {
        const std::string& text = message_text(index);
        language += "\"" + (text.empty() ? std::string("-") : text) + "\"\n";
    }
    std::string long_text =
        "Diese Anwendung braucht MS-Dos %d.%d oder neuer; bitte das System aktualisieren.";
    ASSERT_EQ(long_text.size(), 80u);
    language += "\"" + long_text + "\"\n";
    write_host_file(disk.path() / "external.lng", language);
    start("VER,6.22\nCPU,999\nEND\n");
    ASSERT_TRUE(terminal.wait_for_text(kQuestion)) << terminal.screen_text();
    terminal.settle();
    int question = terminal.row_of(kQuestion);
    std::string shown = message();
    // Filling in 6.22 for the five characters of "%d.%d" leaves 79 characters, which are then cut
    // to the 74 that fit on 80 columns.
    EXPECT_EQ(shown, "Diese Anwendung braucht MS-Dos 6.22 oder neuer; bitte das System aktualisi");
    EXPECT_LE(terminal.column_of(question, "│") + 76, 78) << terminal.screen_text();
    // The first dialog is still open, so the helper reads it again, continues, and aborts at CPU
    // 999; exactly one message is expected.
    EXPECT_EQ(messages_until_abort(), std::vector<std::string>{shown});
}

}  // namespace
}  // namespace wf
