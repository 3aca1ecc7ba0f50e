// The wrenfold program: the platform's start-up from the command line, then the script's run.
#include <cstdio>
#include <optional>

#include "engine/install_log.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/check.h"
#include "script/fatal_error.h"
#include "script/interpreter.h"
#include "script/program_state.h"
#include "script/unattended.h"
#include "ui/screens.h"
#include "ui/window.h"

namespace {

constexpr int kOldSystem = 1;
constexpr int kLowestSystemVersion = 3;

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = wf::start_from_command_line(argc, argv)) return *status;
    if (wf::script_check_requested()) {
        wf::choose_script_base_name(wf::program_arguments);
        return wf::run_script_check(wf::program_arguments.front());
    }
    if (!wf::log_file_option().empty()) {
        if (int error = wf::open_install_log(wf::log_file_option())) {
            std::fprintf(stderr, "wrenfold: %s: %s\n", wf::log_file_option().c_str(),
                         wf::error_text(error).c_str());
            return 1;
        }
        wf::log_installation_start();
    }
    if (wf::unattended_answers())
        wf::start_unattended_screen();
    else
        wf::init_text_windows();
    wf::choose_script_base_name(wf::program_arguments);
    if (wf::os_version().major < kLowestSystemVersion) wf::fatal_error(kOldSystem);
    wf::choose_colors(false, false);
    wf::interpret_script();
    wf::terminate_program(0);
}
