// Scripts made to attack the installer: destinations that try to leave their drive, lines
// full of quotes and escapes, and thousands of records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/directories.h"
#include "script/fatal_error_testing.h"
#include "script/interpreter.h"
#include "script/questions.h"
#include "tests/support/test_drive.h"

namespace wf {
namespace {

// Runs one module through the interpreter with steps that keep the destinations and the
// welcome lines as the screens would get them; the fatal code, 0 for a normal end.
struct ScriptRun {
    // Stays empty unless the script gets as far as transfer_files, so a run ended by a fatal error
    // counts 0 destinations and 0 files.
    EntryList<DestinationEntry> destinations;
    EntryList<TextLine> hello;
    int code = 0;
};

ScriptRun run_module(const std::string& text) {
    ScriptRun run;
    ScriptSteps steps;
    steps.open_module = [&text](int number) -> LineReader {
        // Module 1 is the whole script; any other number gets an empty LineReader.
        if (number != 1) return {};
        // The position is shared, so the reader still has it after this lambda returns and copies
        // of the reader go on from the same place.
        auto offset = std::make_shared<std::size_t>(0);
        return [&text, offset](std::string& line) {
            if (*offset >= text.size()) return false;
            std::size_t end = text.find('\n', *offset);
            // A piece keeps its newline and holds at most 255 characters. HELLO, with 249 quotes
            // and a newline is 256, so the newline arrives as a piece of its own.
            end = std::min(end == std::string::npos ? text.size() : end + 1, *offset + 255);
            line = text.substr(*offset, end - *offset);
            *offset = end;
            return true;
        };
    };
    steps.show_welcome = [&run](const std::string&, EntryList<TextLine>& hello) {
        run.hello = hello;
    };
    // The real step, so a path that climbed out of C: would leave its directory on the host.
    steps.build_directories = [](EntryList<DestinationEntry>& d) { build_directories(d); };
    // Keeps the list and copies nothing, so the 5,000 FILE names need no source files.
    steps.transfer_files = [&run](EntryList<DestinationEntry>& d, const std::string&) {
        run.destinations = d;
    };
    SilentQuestions front_end;
    RunState state(front_end);
    run.code = fatal_code_of([&] { interpret_script(state, steps); });
    return run;
}

std::vector<std::string> names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(directory))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostileScript, SpecifiedErrorsOrASafeRefusal) {
    std::string many_files = "USER,APP,\"App\",C:\\APP\n";
    for (int i = 0; i < 5000; ++i) many_files += "FILE,APP,F" + std::to_string(i) + ".TXT\n";
    std::string many_hello;
    for (int i = 0; i < 5000; ++i) many_hello += "HELLO,\"line " + std::to_string(i) + "\"\n";
    // Each turn adds five characters, one level down and one up, so the path never rises above the
    // root; 40 turns give 2 + 200 = 202.
    std::string chain = "C:";  // 200 characters that end where they began
    while (chain.size() < 200) chain += "\\A\\..";

    struct Case {
        const char* name;
        std::string text;
        int code;
        std::size_t destinations;
        std::size_t files;
        // The line of 1,000 characters expects 0 although its first piece starts with HELLO: code
        // 29 ends the run before show_welcome.
        std::size_t hello;
    };
    const Case cases[] = {
        {"C:\\..\\.. leaves the drive", "USER,APP,\"App\",C:\\..\\..\n", 7, 0, 0, 0},
        {"a chain that climbs out", "USER,APP,\"App\",C:\\A\\..\\..\\B\n", 7, 0, 0, 0},
        {"a long chain that stays", "USER,APP,\"App\"," + chain + "\n", 0, 1, 0, 0},
        {"a path of backslashes", "USER,APP,\"App\",C:" + std::string(236, '\\') + "\n", 0, 1, 0,
         0},
        {"a line of quotes", "HELLO," + std::string(249, '"') + "\n", 0, 0, 0, 1},
        {"fields of quotes", "USER," + std::string(120, '"') + "," + std::string(120, '"') + "\n",
         3, 0, 0, 0},
        {"a line of separators", "USER" + std::string(250, ',') + "\n", 3, 0, 0, 0},
        // The reader hands over 255 characters at a time; the rest is no command.
        {"a line of 1,000 characters", "HELLO,\"" + std::string(1000, 'x') + "\"\n", 29, 0, 0, 0},
        {"5,000 files", many_files, 0, 1, 5000, 0},
        {"5,000 welcome lines", many_hello, 0, 0, 0, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new drive for each case, made before the script runs, keeps one case's directories out
        // of the next.
        TestDrive drive;
        // The joined text is a temporary that the reader only refers to; it lasts until run_module
        // returns.
        const ScriptRun run = run_module(c.text + "END\n");
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.destinations.records.size(), c.destinations);
        EXPECT_EQ(run.hello.records.size(), c.hello);
        std::size_t files = 0;
        for (const DestinationEntry& d : run.destinations) {
            // The 202-character chain and the 236 backslashes must both come out within this
            // bound.
            EXPECT_LE(d.path.size(), 79u);
            files += d.files.records.size();
        }
        EXPECT_EQ(files, c.files);
        for (const TextLine& line : run.hello) EXPECT_LE(line.text.size(), 76u);
        // A directory made one level above C: would show up here as an extra name.
        EXPECT_EQ(names_in(drive.root().parent_path()),
                  (std::vector<std::string>{"disk", "drive_c"}));
    }
}

}  // namespace
}  // namespace wf
