#include "sysfiles/config_sys.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(ConfigSysText, ReadsTheFirstFilesSetting) {
    struct Case {
        const char* text;
        int16_t value;
    } cases[] = {
        {"DEVICE=HIMEM.SYS\nFILES=20\nBUFFERS=30\n", 20},
        {"files = 20\n", 20},
        {"  FILES=\t25 /X\n", 25},
        {"?FILES=12\n", 12},
        {"FILES 40\nFILES=15\n", 15},  // no "=" after the word: the search goes on
        {"FILES=abc\nFILES=15\n", 0},  // a line with "=" ends the search, number or not
        {"FILES=15\nFILES=50\n", 15},
        {"BUFFERS=30\n", 0},
        {"", 0},
        {"FILES=99999\n", 32767},  // held to the 16-bit range instead of wrapping
        {"DEVICE=C:\\PROFILES\\X.SYS /N=5\n", 0},
        {"FILESHIGH=40\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(files_setting_of(c.text), c.value) << c.text;
}

TEST(ConfigSysText, RewritesEveryFilesLineOrAddsOne) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"DEVICE=HIMEM.SYS\nFILES=20\nBUFFERS=30\n", "DEVICE=HIMEM.SYS\nFILES=30\nBUFFERS=30\n"},
        {"files = 20\n", "files = 30\n"},
        {"FILES=20 /X\n", "FILES=30\n"},
        {"FILES=20\nSHELL=C:\\COMMAND.COM\nFiles=10\n",
         "FILES=30\nSHELL=C:\\COMMAND.COM\nFiles=30\n"},
        {"FILES=20", "FILES=30\n"},
        {"BUFFERS=30\n", "BUFFERS=30\nFILES=30\n"},
        {"BUFFERS=30", "BUFFERS=30\nFILES=30\n"},  // the added line does not join the last one
        {"", "FILES=30\n"},
        {"FILES=\nBREAK=ON\n", "FILES=\nBREAK=ON\nFILES=30\n"},
        {"DEVICE=C:\\PROFILES\\X.SYS /N=5\n", "DEVICE=C:\\PROFILES\\X.SYS /N=5\nFILES=30\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(rewrite_files_text(c.text, 30), c.expected) << c.text;
}

TEST(ConfigSysText, KeepsLongLinesWhole) {
    std::string device = "DEVICE=C:\\DRIVERS\\" + std::string(300, 'X') + ".SYS";
    std::string text = device + "\nFILES=20\n";
    EXPECT_EQ(rewrite_files_text(text, 30), device + "\nFILES=30\n");
}

}  // namespace
}  // namespace wf
