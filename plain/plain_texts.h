// The few texts only the plain-text front end shows: how to answer where the screen has keys
// instead (the spacebar, the cursor keys). Everything else it says comes from the message
// catalogue, so that a language file translates it; these stay English, as the ZIP engine's
// own lines do, because the catalogue's numbering is fixed.
#pragma once

#include <string>

namespace wf {

enum class PlainText {
    ChooseAnItem,           // an answer that is no item of a menu
    OptionsHelp,            // in place of the spacebar help of the check list
    OptionsPrompt,          // the check list's question
    NoSuchPart,             // a number that is no part of the list (%s: the answer)
    DrivePrompt,            // the drive field (%s: the current letter)
    DirectoryPrompt,        // the directory field (%s: the current directory)
    PagerMore,              // between pages of a view file (%s: the file name)
    PagerEnd,               // after its last page (%s: the file name)
    PlainNotice,            // the choice of this front end for a terminal without cursor addressing
    UnknownTerminalNotice,  // the same for a TERM that terminfo does not know, or none
    Introduction,           // once at the start: how to answer, and q for Escape
};

// The text, with "%s" where the caller puts a value (format_message fills it).
const std::string& plain_text(PlainText text);

}  // namespace wf
