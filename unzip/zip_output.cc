#include "unzip/zip_output.h"

#include <cstdarg>
#include <cstdio>

namespace wf {

std::string format_text(const char* format, ...) {
    // Most messages fit a line's buffer: formatted once; a longer one again at its length.
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
        text.assign(line, static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(arguments);
    return text;
}

}  // namespace wf
