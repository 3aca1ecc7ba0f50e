// Small text routines that every subsystem above platform/ shares (the script's words, the
// windows' texts, the system files' lines). Case is ignored for the letters a to z only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wf {

// Position of the first occurrence of needle in text, or std::string::npos.
size_t find_text_nocase(std::string_view text, std::string_view needle);

// Whether the two texts are the same without regard to case.
bool equals_nocase(std::string_view a, std::string_view b);

// Inserts insertion into text before position (clamped to the end).
void insert_text(std::string& text, size_t position, std::string_view insertion);

// Replaces the first occurrence of find with replacement; returns the position of the
// replacement, or std::string::npos (text unchanged) when find does not occur.
size_t replace_text_nocase(std::string& text, std::string_view find, std::string_view replacement);

// Removes trailing characters of code below 33 (blanks, tabs, line ends, control codes).
void trim_trailing_blanks(std::string& text);

// Capital of a code page 437 character, as the DOS upper-case table gives it: 'a'..'z' and the
// national letters above 127 (an umlaut keeps its dots, an accented vowel becomes its plain
// capital); every other character unchanged. Used where names are upper-cased.
char upper_case_char(char character);

// 'a'..'z' to 'A'..'Z' only; what comparisons without regard to case use.
char upper_case_ascii(char character);

}  // namespace wf
