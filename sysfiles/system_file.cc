#include "sysfiles/system_file.h"

#include "ui/text.h"

namespace wf {

void for_each_line(std::string_view text,
                   const std::function<void(std::string_view line, bool line_end)>& visit) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        bool line_end = end != std::string_view::npos;
        if (!line_end) end = text.size();
        visit(text.substr(start, end - start), line_end);
        start = end + 1;
    }
}

void append_as_new_line(std::string& text, std::string_view line) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line;
}

bool is_space_char(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool starts_with_nocase(std::string_view text, size_t position, std::string_view word) {
    if (position > text.size() || text.size() - position < word.size()) return false;
    return find_text_nocase(text.substr(position, word.size()), word) == 0;
}

}  // namespace wf
