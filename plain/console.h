// The plain-text front end's line input and output: the installer's questions as lines of text
// on one stream, the answers read as lines from another. No cursor movement, no colour, no box
// drawing, so that a screen reader, a braille display, a serial console or a dumb terminal can
// follow it. Texts are code page 437 inside the installer; they leave and enter in the locale's
// character encoding (the C library's multibyte conversion, LC_CTYPE as the caller set it).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// One answer. A line holding only "q" or "Q" (or only the Escape character), and the end of the
// input, stand for the Escape key.
struct PlainReply {
    bool escape = false;
    std::string text;  // code page 437, without the line end and the blanks around it
};

// Longest answer line kept; the rest of a longer line is read and dropped.
inline constexpr std::size_t kPlainAnswerLimit = 255;

class PlainConsole {
  public:
    // input_echoed: the input is a terminal that shows what is typed (otherwise each answer is
    // written out after its question); width: the column at which said text is wrapped (at
    // least 20); page_rows: lines in a page of the pager (at least 2).
    PlainConsole(std::FILE* input, std::FILE* output, bool input_echoed, int width, int page_rows);

    // Writes code page 437 text as lines, wrapped at blanks; each '\n' starts a new line.
    void say(std::string_view text);
    // Writes the text as one line as it stands, for lines whose layout is their own.
    void say_unwrapped(std::string_view text);
    void blank_line();
    // Writes text with no line end (the transfer lines come in pieces).
    void write_raw(std::string_view text);

    // Writes the prompt and a blank on a line of its own, then reads one answer; an empty
    // prompt reads the answer to the line that write_raw left open. Once the input has ended,
    // every question gets Escape at once.
    PlainReply ask(std::string_view prompt);
    bool input_ended() const { return input_ended_; }

    int width() const { return width_; }
    int page_rows() const { return page_rows_; }

  private:
    bool read_line(std::string& line);

    std::FILE* input_;
    std::FILE* output_;
    bool input_echoed_;
    int width_;
    int page_rows_;
    bool input_ended_ = false;
    bool line_open_ = false;  // write_raw left a line without its end
};

// The lines the text takes when broken at blanks to at most width columns (a word longer than
// that stands on a line of its own); '\n' breaks a line, and the blanks where a line was
// broken are dropped.
std::vector<std::string> wrap_text(std::string_view text, int width);

}  // namespace wf
