// The manual pages and --help list the same options.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/option_table.h"
#include "tests/support/command_run.h"
#include "tests/support/host_files.h"

namespace wf {
namespace {

// The option names ("-d", "--directory") that start a text, each after a blank, a comma or
// the start, so that "ask-default" in a value is none.
void add_option_names(const std::string& text, std::set<std::string>& names) {
    static const std::regex option(R"((?:^|[\s,])(--?[a-z][a-z-]*))");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        names.insert((*it)[1]);
}

// Lines of the help that begin, after the indent, with an option; their option column ends at
// the first double blank.
std::set<std::string> help_options(const std::string& program) {
    std::set<std::string> names;
    std::istringstream help(run_host_command("'" + program + "' --help").out);
    static const std::regex option_line(R"(^\s+(-.*?)(?:\s\s.*)?$)");
    for (std::string line; std::getline(help, line);) {
        std::smatch match;
        if (std::regex_match(line, match, option_line)) add_option_names(match[1], names);
    }
    return names;
}

// The tags of the .TP paragraphs in the OPTIONS section, without font changes.
std::set<std::string> man_page_options(const std::string& page) {
    std::ifstream in(std::string(WF_TEST_DATA) + "/../../docs/man/" + page);
    std::set<std::string> names;
    bool in_options = false, tag_next = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
        if (!in_options) continue;
        if (tag_next) {
            line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
            line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            add_option_names(line.substr(line.find(' ') + 1), names);
        }
        tag_next = line == ".TP";
    }
    return names;
}

// Every exit status a user can meet, and where to report a bug, in each of the three.
TEST(ManPage, HelpManPageAndReadmeListTheExitStatusesAndTheBugAddress) {
    const std::string docs = std::string(WF_TEST_DATA) + "/../../";
    const std::pair<std::string, std::string> documents[] = {
        {"--help", run_host_command("'" + std::string(WF_BINARY) + "' --help").out},
        {"wrenfold.1", read_host_file(docs + "docs/man/wrenfold.1")},
        {"README.md", read_host_file(docs + "README.md")},
    };
    for (const auto& [name, text] : documents)
        for (const char* needle :
             {"40", "41", "42", "43", "44", "45", "130", "14", "maintainers@wrenfold.invalid"})
            EXPECT_NE(text.find(needle), std::string::npos) << name << " lacks " << needle;
}

TEST(ManPage, ListsTheOptionsOfTheHelp) {
    const std::set<std::string> wrenfold = help_options(WF_BINARY);
    EXPECT_TRUE(wrenfold.count("--check") && wrenfold.count("--log") && wrenfold.count("--drive"));
    EXPECT_EQ(man_page_options("wrenfold.1"), wrenfold);
    const std::set<std::string> unzip = help_options(WF_UNZIP_BINARY);
    EXPECT_TRUE(unzip.count("-d") && unzip.count("--directory"));
    EXPECT_EQ(man_page_options("wrenfold-unzip.1"), unzip);
}

// The option table is what --help prints and the parser takes; the man page's OPTIONS and the
// README must name each of its options.
TEST(ManPage, AndTheReadmeNameEveryOptionOfTheTable) {
    const std::set<std::string> man_page = man_page_options("wrenfold.1");
    std::ifstream in(std::string(WF_TEST_DATA) + "/../../README.md");
    std::stringstream readme;
    readme << in.rdbuf();
    for (const CommandOption& option : command_options()) {
        const std::string name = std::string("--") + option.name;
        EXPECT_TRUE(man_page.count(name)) << name << " is not in the man page's OPTIONS";
        EXPECT_NE(readme.str().find("`" + name), std::string::npos)
            << name << " is not in README.md";
    }
}

}  // namespace
}  // namespace wf
