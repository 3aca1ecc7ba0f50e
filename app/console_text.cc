/*
 * Converts code page 437 text to UTF-8 byte by byte and passes it through show_control_characters
 * before writing; host text skips both steps.
 */
#include "app/console_text.h"

#include "platform/code_page.h"

namespace wf {

bool write_console_text(std::FILE* stream, const std::string& text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x80)
            out += c;
        else
            out += cp437_to_utf8(std::string(1, c));
    }
    const bool written = std::fputs(show_control_characters(out).c_str(), stream) >= 0;
    // The flush stands first so that it runs even when the write failed.
    return std::fflush(stream) == 0 && written;
}

bool write_console_line(std::FILE* stream, const std::string& text) {
    return write_console_text(stream, !text.empty() && text.back() == '\n' ? text : text + "\n");
}

bool write_host_line(std::FILE* stream, const std::string& text) {
    const bool written = std::fputs((text + "\n").c_str(), stream) >= 0;
    return std::fflush(stream) == 0 && written;
}

}  // namespace wf
