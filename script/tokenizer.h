// Splits script, language-file and command lines into fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wf {

// Reads one token of line from position into token, keeping at most capacity - 1 characters
// (the rest of an over-long token is consumed and dropped). A NUL byte or the end of the view
// ends the line. Returns 0 when a token (possibly empty) was read, with position after it and
// after the separator that ended it; returns 1, touching neither token nor position, when the
// position already stood at the end of the line.
int next_token(std::string& token, int capacity, std::string_view line, uint16_t& position);

// Told of every token that next_token cut to its capacity (the kept text and the capacity);
// the script checker reports these. Returns the previous observer; nullptr for none.
using TokenCutObserver = void (*)(const std::string& kept, int capacity);
TokenCutObserver set_token_cut_observer(TokenCutObserver observer);

}  // namespace wf
