/*
 * Works on single bytes: searches and comparisons fold a to z through upper_case_ascii, while
 * upper_case_char alone goes to the code page table.
 */
#include "script/text.h"

#include <algorithm>

#include "platform/code_page.h"

namespace wf {

char upper_case_ascii(char character) {
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                                : character;
}

char upper_case_char(char character) { return cp437_upper_case(character); }

size_t find_text_nocase(std::string_view text, std::string_view needle) {
    auto same = [](char a, char b) { return upper_case_ascii(a) == upper_case_ascii(b); };
    auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(), same);
    // An empty needle in an empty text also yields the end, and must give 0, not npos.
    if (found == text.end() && !needle.empty()) return std::string::npos;
    return static_cast<size_t>(found - text.begin());
}

bool equals_nocase(std::string_view a, std::string_view b) {
    // At equal lengths a match can only start at 0, and two empty texts match there too.
    return a.size() == b.size() && find_text_nocase(a, b) == 0;
}

void insert_text(std::string& text, size_t position, std::string_view insertion) {
    text.insert(std::min(position, text.size()), insertion);
}

size_t replace_text_nocase(std::string& text, std::string_view find, std::string_view replacement) {
    size_t position = find_text_nocase(text, find);
    if (position != std::string::npos) text.replace(position, find.size(), replacement);
    return position;
}

// The cast keeps characters above 127, negative where char is signed, from counting as blanks.
void trim_trailing_blanks(std::string& text) {
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) < 33) --end;
    text.resize(end);
}

}  // namespace wf
