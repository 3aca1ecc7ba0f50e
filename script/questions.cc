/*
 * Keeps the front end of the process, with a silent one to fall back on.
 */
#include "script/questions.h"

#include "platform/process.h"

namespace wf {

void SilentQuestions::show_wrong_disk() {
    constexpr int kStatusNoDisk = 2;
    terminate_program(kStatusNoDisk);
}

void SilentQuestions::show_fatal_error(FatalCode code, const std::string&) {
    terminate_program(status_of(code));
}

namespace {

SilentQuestions silent;
Questions* chosen = nullptr;

}  // namespace

Questions& questions() { return chosen ? *chosen : silent; }

// The pointer is borrowed, so the caller keeps the object alive while it is chosen.
Questions* set_questions(Questions* front_end) {
    Questions* previous = chosen;
    chosen = front_end;
    return previous;
}

}  // namespace wf
