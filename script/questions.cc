#include "script/questions.h"

#include "platform/process.h"
#include "script/run_state.h"

namespace wf {

RunState::RunState(Questions& front_end) : questions(front_end), events(front_end) {}

void SilentQuestions::show_wrong_disk() {
    constexpr int kStatusNoDisk = 2;
    terminate_program(kStatusNoDisk);
}

void SilentQuestions::show_fatal_error(const FatalError& error, const std::string&) {
    terminate_program(status_of(error.code));
}

}  // namespace wf
