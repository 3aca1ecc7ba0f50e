#include "script/question_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "script/questions.h"
#include "tests/support/host_files.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

// The location steps over answers given in turn; each offer to create is recorded with whether
// the directory was there, and answered with the next of `create`.
struct Location {
    std::vector<std::string> answers{};  // the directories named; past the last, the user gives up
    std::vector<bool> create{};
    std::vector<std::string> offers{};
    std::string path = "C:\\CONFIG.SYS";

    int run(int kind) {
        size_t next_answer = 0;
        size_t next_create = 0;
        return locate_system_file(
            kind, path,
            [&]() -> std::optional<std::string> {
                if (next_answer == answers.size()) return std::nullopt;
                return answers[next_answer++];
            },
            [&](const std::string& directory, bool exists) {
                offers.push_back(directory + (exists ? " there" : " missing"));
                return next_create < create.size() && create[next_create++];
            });
    }
};

TEST(LocateSystemFile, AsksUntilTheFileIsThereOrMadeAndKeepsThePathOnGivingUp) {
    TestDrive drive;
    std::filesystem::create_directories(drive.host("BOOT"));
    std::filesystem::create_directories(drive.host("DOS"));
    write_host_file(drive.host("DOS/Autoexec.bat"), "REM\r\n");

    Location found{.answers = {"C:\\NONE", "C:\\DOS\\"}};
    EXPECT_EQ(found.run(kSystemFileAutoexecSet), 1);
    EXPECT_EQ(found.path, "C:\\DOS\\Autoexec.bat");
    EXPECT_EQ(found.offers, (std::vector<std::string>{"C:\\NONE\\ missing"}));

    // Try Again first, then Create: the empty file is made in the named directory.
    Location made{.answers = {"C:\\BOOT", "C:\\BOOT"}, .create = {false, true}};
    EXPECT_EQ(made.run(kSystemFileConfig), 1);
    EXPECT_EQ(made.path, "C:\\BOOT\\Config.sys");
    EXPECT_EQ(made.offers, (std::vector<std::string>{"C:\\BOOT\\ there", "C:\\BOOT\\ there"}));
    EXPECT_EQ(read_host_file(drive.host("BOOT/Config.sys")), "");

    Location given_up{.answers = {"C:\\NONE"}, .create = {true}};
    EXPECT_EQ(given_up.run(kSystemFileConfig), 0);  // nothing can be made where nothing is
    EXPECT_EQ(given_up.path, "C:\\CONFIG.SYS");
    EXPECT_FALSE(std::filesystem::exists(drive.host("NONE")));
}

}  // namespace
}  // namespace wf
