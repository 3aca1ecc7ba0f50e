/*
 * Picks the object that asks the installer's questions, from the command line first and then from
 * what the terminal can do.
 */
#include "app/front_end.h"

#include "app/plain_questions.h"
#include "app/screen_questions.h"
#include "app/unattended.h"
#include "plain/plain_texts.h"
#include "platform/system.h"
#include "script/catalogue.h"
#include "ui/terminal_probe.h"

namespace wf {

std::unique_ptr<Questions> front_end_for(const CommandLine& command_line) {
    // --unattended is tested before --plain, so it wins when both are given, and neither looks at
    // the terminal.
    if (command_line.unattended) return std::make_unique<AnswerQuestions>(command_line.answers);
    const bool run_programs = command_line.answers.run_programs;
    if (command_line.plain) return std::make_unique<PlainQuestions>(std::string{}, run_programs);
    // An unset TERM counts as an empty type.
    const std::string type = environment_variable("TERM").value_or("");
    if (!terminal_places_cursor(type)) {
        // The windows cannot be drawn there; plain lines can be read on any terminal.
        const PlainText notice =
            terminal_type_known(type) ? PlainText::PlainNotice : PlainText::UnknownTerminalNotice;
        return std::make_unique<PlainQuestions>(format_message(plain_text(notice), {type}),
                                                run_programs);
    }
    return std::make_unique<ScreenQuestions>(run_programs);
}

// Repeats the tests of front_end_for without building anything; a change to the choice there has
// to be made here too.
bool uses_full_screen(const CommandLine& command_line) {
    return !command_line.unattended && !command_line.plain &&
           terminal_places_cursor(environment_variable("TERM").value_or(""));
}

}  // namespace wf
