// The installer's own texts, by index, and their replacement from the language file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "script/message_ids.h"

namespace wf {

inline constexpr int kMessageCount = 110;
inline constexpr int kReplaceableMessages = 104;  // the language file reaches 0 to 103

// The current text of a message; an index outside 0 to 109 gives an empty text.
const std::string& message_text(int index);

// The most characters the language file may put into a message (0 for 104 to 109).
int message_room(int index);

// Reads one line of at most 255 characters (a longer line comes in pieces) into line, line
// end included; returns false at the end of the file.
using LineReader = std::function<bool(std::string& line)>;

// Replaces messages 0 upward with the counted lines of the language file.
void load_language_file(const LineReader& read_line);

// ONERROR: the line's next field (at most 149 characters) replaces message 79. False when the
// field is missing (the interpreter's fatal error 3).
bool handle_onerror(std::string_view line, uint16_t position);

// One value for a conversion of a message format.
using MessageArg = std::variant<std::string, long>;

// Fills a message format with its values. Formats come from the language file, so they are
// never handed to printf: only %s, %c, %d and %ld (with an optional 0 flag and a width up to
// 20) take the next value, %% gives %, and anything else stays as written. A value of the wrong
// kind is shown as it is; a conversion without a value is left out.
std::string format_message(const std::string& format, const std::vector<MessageArg>& args);

// Puts every message back to its built-in text (tests, and a fresh run in one process).
void reset_message_catalogue();

}  // namespace wf
