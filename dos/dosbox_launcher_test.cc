// The launcher's text: what AUTOEXEC.BAT and CONFIG.SYS give it, and DOSBox's Z:\ on the path.
#include "dos/dosbox_launcher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace wf {
namespace {

TEST(DosBoxLauncher, TheSetLinesAndTheLastPathOfAutoexec) {
    // SET PATH= replaces the earlier PATH line, SETX and PATHS are other words, and the 0x1A ends
    // the text before the last PATH. The P after \x1a is not a hex digit, so the escape stops
    // there.
    const AutoexecSettings settings = read_autoexec_settings(
        "@ECHO OFF\r\nPATH C:\\DOS;C:\\WINDOWS\r\nset temp=C:\\TMP\r\nLH C:\\DOS\\MOUSE.COM\r\n"
        "SET BLASTER=A220 I5 D1\r\n  Set Temp=C:\\STARS\\TMP\r\nSET PATH=C:\\STARS;%PATH%\r\n"
        "SETX=no\r\nPATHS C:\\NOT\r\n\x1aPATH C:\\AFTER\\THE\\END\r\n");
    // TEMP is set twice and keeps its first place with its second value.
    EXPECT_EQ(settings.variables, (std::vector<std::pair<std::string, std::string>>{
                                      {"TEMP", "C:\\STARS\\TMP"}, {"BLASTER", "A220 I5 D1"}}));
    EXPECT_EQ(settings.path, "C:\\STARS;%PATH%");
    // The reader keeps the final semicolon; it is dropped when the launcher's path is written.
    EXPECT_EQ(read_autoexec_settings("path=c:\\a;c:\\b;\r\n").path, "c:\\a;c:\\b;");
    EXPECT_EQ(config_sys_files("DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=20\r\nfiles = 40\r\n"), 40);
    EXPECT_EQ(config_sys_files("FILES=many\r\nFILESX=9\r\n"), 0);
}

TEST(DosBoxLauncher, MountsSetsThePathWithZAndEndsInTheFirstDestination) {
    Launcher launcher;
    launcher.run = "20270104-101500";
    launcher.title = "Star Chart 2.1 Installation";
    launcher.drives = {{'C', "/home/ann/dos c"}, {'D', "/srv/d"}};
    launcher.autoexec.variables = {{"STARS", "C:\\STARS"}};
    launcher.autoexec.path = "C:\\STARS;C:\\DOS;";
    launcher.files = 30;
    launcher.directory = "C:\\STARS";
    std::string text;
    ASSERT_EQ(launcher_text(launcher, text), 0);
    const std::string autoexec =
        "[autoexec]\n@echo off\nmount c \"/home/ann/dos c\"\nmount d \"/srv/d\"\n"
        "set STARS=C:\\STARS\npath C:\\STARS;C:\\DOS;Z:\\\nC:\ncd \\STARS\n";
    EXPECT_EQ(text.substr(text.find("[autoexec]")), autoexec);
    EXPECT_EQ(text.find("files="), std::string::npos);  // DOSBox 0.74 has no such setting
    launcher.has_files_setting = true;
    ASSERT_EQ(launcher_text(launcher, text), 0);
    EXPECT_NE(text.find("\n[dos]\nfiles=30\n[autoexec]\n"), std::string::npos) << text;

    const std::vector<std::pair<std::string, std::string>> paths = {
        {"C:\\STARS", "C:\\STARS;Z:\\"},  {"Z:\\;C:\\STARS", "Z:\\;C:\\STARS"},
        {"C:\\STARS;z:", "C:\\STARS;z:"}, {"C:\\STARS;%path%", "C:\\STARS;%path%"},
        {"C:\\ZZ:\\", "C:\\ZZ:\\;Z:\\"},
    };
    for (const auto& [path, expected] : paths) {
        launcher.autoexec.path = path;
        ASSERT_EQ(launcher_text(launcher, text), 0);
        EXPECT_NE(text.find("\npath " + expected + "\n"), std::string::npos) << text;
    }
    // A quote in the host directory would break the quoted mount argument, so the whole launcher
    // is refused.
    launcher.drives = {{'C', "/with \"quote\""}};
    EXPECT_EQ(launcher_text(launcher, text), EINVAL);
}

}  // namespace
}  // namespace wf
