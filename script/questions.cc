/*
 * Ties a run to the front end that serves it: fatal errors travel through a plain function
 * pointer, so the code that raises them needs no Questions definition, and the silent front end
 * ends the process with a status code.
 */
#include "script/questions.h"

#include "platform/process.h"
#include "script/run_state.h"

namespace wf {

namespace {

void show_on_front_end(const RunState& run, const FatalError& error,
                       const std::string& system_error) {
    run.questions.show_fatal_error(error, system_error);
}

}  // namespace

RunState::RunState(Questions& front_end) : RunState(front_end, front_end) {}

RunState::RunState(Questions& front_end, InstallEvents& listeners)
    : questions(front_end), events(listeners), show_fatal_error(show_on_front_end) {}

void SilentQuestions::show_wrong_disk() {
    constexpr int kStatusNoDisk = 2;
    terminate_program(kStatusNoDisk);
}

void SilentQuestions::show_fatal_error(const FatalError& error, const std::string&) {
    terminate_program(status_of(error.code));
}

}  // namespace wf
