/*
 * Writes wrapped text to one stream and reads answers from another, converting between code page
 * 437 and the locale's encoding on the way. Output passes through write_raw, which records in
 * line_open_ whether the last line still lacks its end; say_unwrapped and ask consult that flag to
 * begin on a fresh line. Once read_line reports the end of the input, input_ended_ stays set and
 * later questions get Escape without another read.
 */
#include "plain/console.h"

#include <algorithm>

#include "platform/code_page.h"

namespace wf {

namespace {

constexpr char kEscapeCharacter = '\x1B';

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

void append_wrapped_paragraph(std::vector<std::string>& lines, std::string_view text,
                              size_t width) {
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        // The 1 is the joining blank: at width 7 "one two" just fits, while adding "three" would
        // need 13. An empty line takes any word, so one that is too long stays whole.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end;
    }
    // Pushed even when empty, so an empty paragraph keeps its line and wrap_text returns at least
    // one, which ask needs for lines.back().
    lines.push_back(line);
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, int width) {
    std::vector<std::string> lines;
    // Raised to 1 before the cast, since a negative width would become a huge unsigned one.
    const size_t columns = static_cast<size_t>(std::max(width, 1));
    for (;;) {
        const size_t end = text.find('\n');
        append_wrapped_paragraph(lines, text.substr(0, end), columns);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

PlainConsole::PlainConsole(std::FILE* input, std::FILE* output, bool input_echoed, int width,
                           int page_rows)
    : input_(input),
      output_(output),
      input_echoed_(input_echoed),
      width_(std::max(width, 20)),
      page_rows_(std::max(page_rows, 2)) {}

void PlainConsole::write_raw(std::string_view text) {
    if (text.empty()) return;
    std::fputs(cp437_to_locale(text).c_str(), output_);
    std::fflush(output_);
    line_open_ = text.back() != '\n';
}

void PlainConsole::say_unwrapped(std::string_view text) {
    if (line_open_) write_raw("\n");
    write_raw(std::string(text) + "\n");
}

void PlainConsole::say(std::string_view text) {
    for (const std::string& line : wrap_text(text, width_)) say_unwrapped(line);
}

void PlainConsole::blank_line() { say_unwrapped(""); }

bool PlainConsole::read_line(std::string& line) {
    line.clear();
    int c = 0;
    // Characters past the limit are still consumed, or they would turn up as the next answer. c is
    // an int so that EOF differs from every byte value.
    while ((c = std::fgetc(input_)) != EOF && c != '\n')
        if (line.size() < kPlainAnswerLimit) line += static_cast<char>(c);
    // A last line without a line end still counts as an answer; the end is reported by the next
    // call.
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

PlainReply PlainConsole::ask(std::string_view prompt) {
    // An empty prompt answers what the open line already asks.
    if (!prompt.empty()) {
        // A long question is wrapped as said text is; the answer follows its last line.
        const std::vector<std::string> lines = wrap_text(prompt, width_);
        for (size_t i = 0; i + 1 < lines.size(); ++i) say_unwrapped(lines[i]);
        if (line_open_) write_raw("\n");
        write_raw(lines.back() + " ");
    }
    PlainReply reply;
    std::string line;
    if (input_ended_ || !read_line(line)) {
        input_ended_ = true;
        reply.escape = true;
        // The answer's line end never came: the next text starts a line of its own.
        write_raw("\n");
        return reply;
    }
    reply.text = locale_to_cp437(trimmed(line));
    // A terminal echoes the answer; from a pipe it is written out, so that the dialogue reads
    // the same.
    if (!input_echoed_) write_raw(reply.text + "\n");
    // The Enter that a terminal echoes has already ended the line, but write_raw did not see it.
    // Without this the next text would be preceded by a stray empty line.
    line_open_ = false;
    reply.escape =
        reply.text == "q" || reply.text == "Q" || reply.text == std::string(1, kEscapeCharacter);
    return reply;
}

}  // namespace wf
