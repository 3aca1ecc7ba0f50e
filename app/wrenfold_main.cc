// The wrenfold program: the Linux command line, the drive map, then the script's run.
#include <cstdio>
#include <string>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/fatal_error.h"
#include "script/interpreter.h"
#include "script/program_state.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace {

constexpr int kUsageError = 1;
constexpr int kOldSystem = 1;
constexpr int kLowestSystemVersion = 3;

int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s\n%s\n", message.c_str(), wf::usage_line().c_str());
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    wf::CommandLine command_line;
    std::string error;
    if (wf::parse_command_line(argc, argv, command_line, error) != 0) return usage_error(error);
    if (command_line.show_help) {
        std::fputs(wf::help_text().c_str(), stdout);
        return 0;
    }
    if (command_line.show_version) {
        std::fputs(wf::version_text().c_str(), stdout);
        return 0;
    }
    if (wf::apply_command_line(command_line, error) != 0) return usage_error(error);

    wf::install_signal_handlers();
    wf::init_text_windows();
    wf::choose_script_base_name(wf::program_arguments);
    if (wf::os_version().major < kLowestSystemVersion) wf::fatal_error(kOldSystem);
    wf::choose_colors(false, false);
    wf::interpret_script();
    wf::terminate_program(0);
}
