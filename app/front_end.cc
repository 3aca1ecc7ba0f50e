#include "app/front_end.h"

#include "app/screen_questions.h"
#include "app/unattended.h"

namespace wf {

std::unique_ptr<Questions> front_end_for(const CommandLine& command_line) {
    if (command_line.unattended) return std::make_unique<AnswerQuestions>(command_line.answers);
    return std::make_unique<ScreenQuestions>();
}

}  // namespace wf
