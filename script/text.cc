#include "script/text.h"

#include <algorithm>

namespace wf {

namespace {

// Capitals of the code page 437 characters 0x80 to 0xA5; the rest of the upper half has none.
constexpr unsigned char kNationalCapitals[] = {
    0x80, 0x9A, 0x90, 'A',  0x8E, 'A',  0x8F, 0x80,  // 80-87: Ç ü é â ä à å ç
    'E',  'E',  'E',  'I',  'I',  'I',  0x8E, 0x8F,  // 88-8F: ê ë è ï î ì Ä Å
    0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',   // 90-97: É æ Æ ô ö ò û ù
    'Y',  0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 98-9F: ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    'A',  'I',  'O',  'U',  0xA5, 0xA5,              // A0-A5: á í ó ú ñ Ñ
};

}  // namespace

char upper_case_ascii(char character) {
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                                : character;
}

char upper_case_char(char character) {
    const auto code = static_cast<unsigned char>(character);
    if (code >= 0x80 && code < 0x80 + sizeof kNationalCapitals)
        return static_cast<char>(kNationalCapitals[code - 0x80]);
    return upper_case_ascii(character);
}

size_t find_text_nocase(std::string_view text, std::string_view needle) {
    auto same = [](char a, char b) { return upper_case_ascii(a) == upper_case_ascii(b); };
    auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(), same);
    if (found == text.end() && !needle.empty()) return std::string::npos;
    return static_cast<size_t>(found - text.begin());
}

bool equals_nocase(std::string_view a, std::string_view b) {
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

void trim_trailing_blanks(std::string& text) {
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) < 33) --end;
    text.resize(end);
}

}  // namespace wf
