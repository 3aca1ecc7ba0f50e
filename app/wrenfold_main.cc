// The wrenfold program: the platform's start-up from the command line, then the script's run.
#include <optional>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/system.h"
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
