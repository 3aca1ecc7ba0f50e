// What the Config.sys and Autoexec.bat updates share: walking their lines and the text helpers
// for the words of the system files (letters a to z without regard to case).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace wf {

// Calls visit for every line of text (read in text mode, so lines end in "\n"), with the line
// without its line end and whether it had one. Whole lines, however long: a long line is never
// split into pieces that a rewrite could pull apart.
void for_each_line(std::string_view text,
                   const std::function<void(std::string_view line, bool line_end)>& visit);

// Appends line to text, after a line end if text's last line has none (so the added line
// never joins the last line of the old file).
void append_as_new_line(std::string& text, std::string_view line);

bool is_space_char(char c);  // blank, tab, and the other white-space codes
bool starts_with_nocase(std::string_view text, size_t position, std::string_view word);

}  // namespace wf
