// Where the ZIP engine's lines go and how it asks its two questions. The installer writes into
// its active window; the command-line tool writes to the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wf {

// What the engine does with an output file that is already there (the values are those of the
// installer's transfer modes, which map to them one to one).
enum class OverwritePolicy : uint16_t {
    Replace = 0,     // replaced without a question
    AskIfNewer = 1,  // replaced, after a question when the existing file is newer
    Ask = 2,         // replaced only after a question
    Keep = 3,        // never replaced
};

class ZipOutput {
  public:
    virtual ~ZipOutput() = default;

    // Progress and problem lines, exactly as the engine formats them (line breaks included).
    virtual void print(const std::string& text) = 0;
    // Texts that belong on the standard error stream (inflate trees, a directory not made).
    virtual void print_error(const std::string& text) = 0;
    // The overwrite question for an existing file: 1 replace, 0 keep.
    virtual int ask_overwrite(OverwritePolicy policy, const std::string& path) = 0;
    // One answer line of at most `capacity` characters, after the write-error question.
    virtual std::string read_answer(std::size_t capacity) = 0;
    // Called as a member's data goes out, piece by piece, with the bytes out so far and the
    // member's stated size, and once more when it is whole: during a long member the installer
    // shows the line that names it and how far it is. Nothing by default.
    virtual void data_progress(uint64_t done, uint64_t total) {
        (void)done;
        (void)total;
    }
};

// printf-style formatting into a string, for the engine's fixed texts.
[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);

}  // namespace wf
