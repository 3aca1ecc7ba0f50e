// Code page 437, the PC's character set, and its Unicode equivalents. The control codes below
// 32 and 127 are the PC's glyphs (0x07 is the bullet, 0x18 to 0x1B the arrows), as the text
// screen shows them.
#pragma once

#include <cstdint>
#include <string>

namespace wf {

char32_t cp437_to_unicode(uint8_t character);

// The code page 437 byte that shows the character, or -1 when it has none.
int unicode_to_cp437(char32_t character);

// The text as UTF-8, one glyph per byte.
std::string cp437_to_utf8(const std::string& text);

}  // namespace wf
