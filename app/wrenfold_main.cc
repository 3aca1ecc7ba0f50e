// The wrenfold program: the start-up from the command line, then the script's check or its run.
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/check.h"
#include "app/command_line.h"
#include "app/front_end.h"
#include "app/installer_steps.h"
#include "app/journal_commands.h"
#include "engine/install_log.h"
#include "platform/drive_access.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/fatal_error.h"
#include "script/program_state.h"
#include "script/questions.h"
#include "ui/screens.h"

namespace {

// Another installation holds a drive this run must write: the front end says so and waits, or
// ends the run.
void report_busy_drive(int drive, bool waiting) {
    wf::questions().show_drive_busy(static_cast<char>('A' + drive), waiting);
}

[[noreturn]] void report_memory_exhausted() { wf::fatal_error(wf::FatalCode::NoMemory); }
constexpr int kLowestSystemVersion = 3;

}  // namespace

int main(int argc, char** argv) {
    // The character type only, for answers on the command line and typed text; messages and
    // number formats stay those of the C locale.
    std::setlocale(LC_CTYPE, "");
    wf::CommandLine command_line;
    if (std::optional<int> status = wf::start_from_command_line(argc, argv, command_line))
        return *status;
    if (command_line.check) {
        wf::choose_script_base_name(wf::program_arguments);
        return wf::run_script_check(wf::program_arguments.front());
    }
    if (int status = wf::start_run_journal(command_line)) return status;
    if (!command_line.log_file.empty()) {
        if (int error = wf::open_install_log(command_line.log_file)) {
            std::fprintf(stderr, "wrenfold: %s: %s\n", command_line.log_file.c_str(),
                         wf::error_text(error).c_str());
            return 1;
        }
        wf::log_installation_start();
    }
    const std::unique_ptr<wf::Questions> front_end = wf::front_end_for(command_line);
    wf::set_questions(front_end.get());
    front_end->start();
    wf::set_drive_busy_handler(report_busy_drive);
    wf::install_memory_exhaustion_handler(report_memory_exhausted);
    wf::choose_script_base_name(wf::program_arguments);
    if (wf::os_version().major < kLowestSystemVersion) wf::fatal_error(wf::FatalCode::OldSystem);
    wf::choose_colors(false, false);
    wf::interpret_script(command_line);
    wf::terminate_program(0);
}
