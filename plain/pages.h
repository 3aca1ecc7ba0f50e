// Text that the screen shows in windows of its own, as plain lines: the banner and the HELLO
// and GOODBYE pages, and a view file page by page as a pager shows it.
#pragma once

#include <string>

#include "plain/console.h"
#include "script/entries.h"

namespace wf {

// The pages of the lines as the screen makes them, each followed by "Press a key to
// continue..." and a line.
void plain_show_text_pages(PlainConsole& console, const EntryList<TextLine>& lines);

// The banner, when the script gave one, then the hello pages.
void plain_show_welcome(PlainConsole& console, const std::string& banner,
                        const EntryList<TextLine>& hello);

// The file (a DOS path) under its name, a page of the console's rows less one at a time. After
// each page a line goes on, and "q" (or the end of the input) skips the rest. A file that
// cannot be read shows nothing, as the screen's viewer closes at once then.
void plain_view_file(PlainConsole& console, const std::string& name);

}  // namespace wf
