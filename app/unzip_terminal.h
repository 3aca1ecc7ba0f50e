// Where wrenfold-unzip's lines go: the engine's lines to standard output (to standard error
// when the members' data goes to standard output), names shown as UTF-8 and never as control
// codes, -t's lines saying what it does, -q keeping only the problems; the overwrite question
// with yes and no to all, the password question without echo, and the data sink of -p.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "app/unzip_options.h"
#include "unzip/extraction_state.h"
#include "unzip/zip_output.h"

namespace wf {

// A name or line for the terminal: code page 437 bytes as their UTF-8 glyphs (or UTF-8 text as
// it is, when `utf8`), control characters as '?'.
std::string printable(const std::string& text, bool utf8 = false);

class TerminalOutput : public ZipOutput {
  public:
    TerminalOutput(const UnzipOptions& options, FILE* lines);

    void print(const std::string& text) override;
    void print_error(const std::string& text) override;
    int ask_overwrite(OverwritePolicy policy, const std::string& path) override;
    std::string read_answer(std::size_t capacity) override;

    // The password for an encrypted member: the one given, or asked once on a terminal.
    std::string password(const std::string& name);

    bool printed() const { return printed_; }
    // Existing files kept because there was no terminal to ask.
    unsigned kept_unasked() const { return kept_unasked_; }

  private:
    // What is shown of a text: a label put in front of the rest of it (views of constants and
    // of the engine's text, no copy), both empty when nothing is.
    struct Shown {
        std::string_view label;
        std::string_view rest;
    };
    void put(std::string_view label, std::string_view rest = {});
    // The engine's text with -t's and -q's changes.
    Shown shown(const std::string& text);

    const UnzipOptions& options_;
    FILE* lines_;
    bool interactive_;
    bool printed_ = false;
    bool in_member_line_ = false;  // a member's line was begun and not yet ended
    bool replace_all_ = false;     // the answer "all" was given
    bool keep_all_ = false;        // the answer "none" was given
    bool password_asked_ = false;
    std::string password_;
    std::string line_;  // the line being written, its buffer kept from line to line
    unsigned kept_unasked_ = 0;
};

// Standard output as the members' data sink.
class StandardOutputSink : public OutputSink {
  public:
    std::size_t write(const uint8_t* data, std::size_t count) override;
};

}  // namespace wf
