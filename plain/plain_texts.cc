/*
 * Keeps the wording that only the plain front end uses in one table, which plain_text indexes by
 * the enumerator's value.
 */
#include "plain/plain_texts.h"

#include <array>

namespace wf {

namespace {

// The strings must follow the order of PlainText, and Introduction must stay its last enumerator,
// since it sets the size. A string left out still compiles and leaves an empty one at the end.
const std::array<std::string, static_cast<size_t>(PlainText::Introduction) + 1> kTexts = {
    "Please answer with one of the letters in brackets; Enter alone takes the one in capitals.",
    "Type the number of a part to check or uncheck it (several numbers may be given, separated "
    "by blanks). An empty line accepts the marks.",
    "Number to check or uncheck, or Enter to accept:",
    "There is no part %s in the list.",
    "Drive [%s]:",
    "Directory [%s]:",
    "-- %s: Enter for more, q to skip the rest --",
    "-- End of %s: press Enter --",
    "wrenfold: this terminal cannot place the cursor (TERM=%s); asking in plain text (--plain)",
    "wrenfold: unknown terminal type (TERM=%s); asking in plain text (--plain)",
    "Answer each question with a line. Enter alone takes the answer in brackets; q stands for "
    "the Escape key.",
};

}  // namespace

const std::string& plain_text(PlainText text) { return kTexts[static_cast<size_t>(text)]; }

}  // namespace wf
