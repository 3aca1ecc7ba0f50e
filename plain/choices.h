// The plain-text front end's answers to the key waits, the bar menus and the Escape key: an
// Enter for "press a key", a letter (or the item's word) for a menu item, and "q" or the end of
// the input for Escape, which is confirmed before it ends the installation as on the screen.
#pragma once

#include <string>
#include <vector>

#include "plain/console.h"

namespace wf {

// "You have pressed the Escape key ... - otherwise" and "Press a key to continue...": true when
// the answer is Escape again (at the end of the input it always is).
bool plain_confirm_escape(PlainConsole& console);

// The end after a confirmed Escape: exit status 6.
[[noreturn]] void plain_abort_installation();

// Waits for a line after the prompt (a catalogue text such as "Press a key to continue...").
// Escape is confirmed and, confirmed, ends the installation; false after a declined Escape.
bool plain_wait_or_abort(PlainConsole& console, const std::string& prompt);

// Waits for a line after the prompt; Escape is an answer like any other.
void plain_wait(PlainConsole& console, const std::string& prompt);

// One item of a bar menu: its catalogue text (" Yes ") and the tag it returns.
struct PlainChoiceItem {
    int message;
    int tag;
};

// What Escape does at a menu.
enum class PlainEscape {
    AskAgain,  // the question comes again; at the end of the input Escape is confirmed instead
    Confirm,   // confirm_escape: confirmed ends the installation, declined asks again
    Answer,    // Escape is returned as tag 0
};

// The prompt of a menu: the question, the item words when they are not just yes and no, and the
// quick characters in brackets with the default one in capitals ("Overwrite? [y/N]").
std::string plain_choice_prompt(const std::string& question,
                                const std::vector<PlainChoiceItem>& items, int default_tag);

// The tag an answer chooses: an empty answer the default, else the item whose quick character
// (the letter after the text's leading blank) or whole word it is, without regard to case; 0
// when it is none of them.
int plain_choice_of(const std::string& answer, const std::vector<PlainChoiceItem>& items,
                    int default_tag);

// Asks until an item is chosen and returns its tag (0 only for Escape with PlainEscape::Answer).
int plain_choose(PlainConsole& console, const std::string& question,
                 const std::vector<PlainChoiceItem>& items, int default_tag, PlainEscape escape);

// A catalogue text as one line: line breaks made blanks, the blanks at its ends removed.
std::string plain_line_of(const std::string& text);

}  // namespace wf
