// wrenfold-unzip run as a user runs it, in a directory, with its status and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/host_files.h"

namespace wf::testing {

struct ToolRun {
    int status;
    std::string out;
};

// Runs `wrenfold-unzip ARGUMENTS` in `directory` with no terminal; standard output and error
// together in `out` unless `redirect` says otherwise (a shell redirection of the tool's).
inline ToolRun run_unzip(const std::filesystem::path& directory, const std::string& arguments,
                         const std::string& redirect = ">out.txt 2>&1") {
    const std::string command = "cd '" + directory.string() + "' && " + WF_UNZIP_BINARY + " " +
                                arguments + " </dev/null " + redirect;
    const int status = std::system(command.c_str());
    std::string out;
    if (std::filesystem::exists(directory / "out.txt")) {
        out = read_host_file(directory / "out.txt");
        std::filesystem::remove(directory / "out.txt");
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace wf::testing
