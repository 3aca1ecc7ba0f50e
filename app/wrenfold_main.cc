// The wrenfold program: the start-up from the command line, then the script's check or its run.
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/check.h"
#include "app/command_line.h"
#include "app/dosbox_setup.h"
#include "app/event_stream.h"
#include "app/front_end.h"
#include "app/installer_steps.h"
#include "app/journal_commands.h"
#include "app/launcher.h"
#include "app/program_summary.h"
#include "dos/drive_access.h"
#include "engine/install_log.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/events.h"
#include "script/fatal_error.h"
#include "script/interpreter.h"
#include "script/questions.h"
#include "script/run_state.h"
#include "ui/screens.h"

namespace {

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
    if (command_line.check) return wf::run_script_check(wf::dos_program_arguments(command_line));
    if (int status = wf::start_run_journal(command_line)) return status;
    if (!command_line.log_file.empty()) {
        if (int error = wf::open_install_log(command_line.log_file)) {
            std::fprintf(stderr, "wrenfold: %s: %s\n", command_line.log_file.c_str(),
                         wf::error_text(error).c_str());
            return 1;
        }
        wf::log_installation_start();
    }
    wf::tell_dosbox_note(command_line.dosbox_note, wf::uses_full_screen(command_line));
    const std::unique_ptr<wf::Questions> front_end = wf::front_end_for(command_line);
    // The front end shows the events first; the log and the --events stream record them.
    wf::EventFanOut events;
    events.add(*front_end);
    wf::TransferLogEvents transfer_log;
    events.add(transfer_log);
    wf::EventStream event_stream;
    if (!command_line.events_file.empty()) {
        if (int error = event_stream.open(command_line.events_file, wf::disk_list_text())) {
            std::fprintf(stderr, "wrenfold: --events %s: %s\n", command_line.events_file.c_str(),
                         wf::error_text(error).c_str());
            return 1;
        }
        events.add(event_stream);
    }
    wf::RunState run(*front_end, events);
    run.program_arguments = wf::dos_program_arguments(command_line);
    run.script_base_name = wf::script_base_name_from(run.program_arguments);
    const wf::FatalErrorRun fatal_error_run(run);
    front_end->start();
    // Another installation holds a drive this run must write: the front end says so and waits,
    // or ends the run.
    wf::set_drive_busy_handler([&run](int drive, bool waiting) {
        run.questions.show_drive_busy(static_cast<char>('A' + drive), waiting);
    });
    wf::install_memory_exhaustion_handler(report_memory_exhausted);
    if (wf::os_version().major < kLowestSystemVersion) wf::fatal_error(wf::FatalCode::OldSystem);
    wf::choose_colors(false, false);
    wf::interpret_script(command_line, run);
    wf::tell_dosbox_note(wf::write_run_launcher(command_line), wf::uses_full_screen(command_line));
    wf::terminate_program(wf::summarise_programs(command_line.unattended));
}
