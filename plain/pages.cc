/*
 * Writes prepared text pages and whole files to the console, stopping for a line after each page.
 * The welcome passes its pages on to plain_show_text_pages, while the file pager steps through a
 * FileWindow and counts rows itself.
 */
#include "plain/pages.h"

#include "dos/files.h"
#include "plain/choices.h"
#include "plain/plain_texts.h"
#include "script/catalogue.h"
#include "ui/screens.h"
#include "viewer/file_window.h"

namespace wf {

namespace {}  // namespace

void plain_show_text_pages(PlainConsole& console, const EntryList<TextLine>& lines) {
    for (const std::vector<const std::string*>& page : split_text_pages(lines)) {
        console.blank_line();
        for (const std::string* line : page) console.say_unwrapped(*line);
        // The answer is dropped, so Escape does not skip the remaining pages.
        plain_wait(console, message_text(kMsgPressKey));
    }
}

void plain_show_welcome(PlainConsole& console, const std::string& banner,
                        const EntryList<TextLine>& hello) {
    if (!banner.empty()) {
        console.blank_line();
        console.say_unwrapped(banner);
    }
    plain_show_text_pages(console, hello);
}

void plain_view_file(PlainConsole& console, const std::string& name) {
    File file;
    if (file.open(name, FileMode::Read, Translation::Binary) != 0) return;
    const long size = file.length();
    FileWindow window;
    if (size < 0 || !window.start(file, size, kMinimumViewBuffer)) return;
    console.blank_line();
    console.say_unwrapped(name);
    console.blank_line();
    // One row is kept for the pager's prompt: 5 page rows give 4 lines of text.
    const int page_lines = console.page_rows() - 1;
    std::string text;
    int on_page = 0;
    for (int64_t line = 0; line >= 0; line = window.next_line(line)) {
        // Checked before a row is written, so the prompt for more comes only when another row
        // exists: 8 rows at 4 a page ask once, then show the end line.
        if (on_page == page_lines) {
            if (console.ask(format_message(plain_text(PlainText::PagerMore), {name})).escape)
                return;
            on_page = 0;
        }
        window.row_text(line, text);
        console.say_unwrapped(text);
        ++on_page;
    }
    console.ask(format_message(plain_text(PlainText::PagerEnd), {name}));
}

}  // namespace wf
