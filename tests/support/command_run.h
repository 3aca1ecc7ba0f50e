// Test support: a shell command run to its end, with what it wrote to standard output.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace wf {

struct CommandRun {
    int status = -1;  // the exit status; -1 when the command did not run or did not exit
    std::string out;
};

inline CommandRun run_host_command(const std::string& command) {
    CommandRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    std::size_t count;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        run.out.append(buffer.data(), count);
    const int status = pclose(pipe.release());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace wf
